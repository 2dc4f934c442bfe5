// The series model and series!'s actions, on blocks: positions and lengths, navigation, pick and
// poke, remove, reverse, take, copy and move.
#include <gtest/gtest.h>

#include <limits>

#include "block-fixture.h"

namespace qel::testing {
namespace {

using SeriesActions = BlockTest;

// Errors are named by category and id and compared with what error_of reports.
constexpr ErrorId kOutOfRange = error_id("script", "out-of-range");
constexpr ErrorId kInvalidArg = error_id("script", "invalid-arg");
constexpr ErrorId kInvalidRefineArg = error_id("script", "invalid-refine-arg");

// A float cell, passed where an integer count or offset is expected, triggers the argument type
// errors.
Cell float_cell(double x) {
  Cell cell = make_cell(Type::float_);
  set_payload_f64(cell, x);
  return cell;
}

// Clearing from index 1 leaves one value, so index 3 lies past the new tail.
TEST_F(SeriesActions, AnIndexPastAShrunkTailReadsAsLengthZeroAndIsWrittenBack) {
  Cell block = load("a b c d");
  Cell far = at_index(block, 3);
  call(Act::Clear, at_index(block, 1));
  // Past the tail the length reads as 0, and the index then reads as 1, which is the tail.
  EXPECT_EQ(series_length_from_index(far, false), 0);
  EXPECT_EQ(series_index(far), 1);
  EXPECT_EQ(series_length_from_index(far, true), 1);
  Cell length = call(Act::LengthQ, at_index(block, 3));
  EXPECT_EQ(payload_i32(length, 2), 0);
  EXPECT_TRUE(series_at_tail(at_index(block, 3)));
  // series_advance answers true at the tail, and the index stays at 1.
  EXPECT_TRUE(series_advance(far, 1));  // at the tail, and nothing past it
  EXPECT_EQ(series_index(far), 1);
}

// Each row moves from an index in a block of three values. Extreme offsets clamp to 0 or 3 without
// overflowing. skip adds its offset, and at treats 1 as the current position, so at by 1 or 0
// stays and at by -1 steps back one. From 0, at by 3 lands on index 2.
TEST_F(SeriesActions, AtAndSkipClampWithoutOverflow) {
  struct Row {
    Act act;
    int32_t from;
    int32_t offset;
    int32_t index;
  };
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  const Row rows[] = {
      {Act::Skip, 1, kMax, 3}, {Act::Skip, 2, kMin, 0}, {Act::Skip, 1, -kMax, 0}, {Act::Skip, 0, -5, 0},
      {Act::At, 2, kMax, 3},   {Act::At, 1, kMin, 0},   {Act::At, 1, 1, 1},       {Act::At, 1, 0, 1},
      {Act::At, 1, -1, 0},     {Act::At, 0, 3, 2},      {Act::Skip, 3, 1, 3},
  };
  Cell block = load("a b c");
  for (const Row& row : rows) {
    Cell moved = call(row.act, at_index(block, row.from), integer_cell(row.offset));
    EXPECT_EQ(series_index(moved), row.index) << row.from << " by " << row.offset;
  }
}

TEST_F(SeriesActions, NavigationActions) {
  Cell block = load("a b c");
  EXPECT_EQ(series_index(call(Act::Next, at_index(block, 3))), 3);
  EXPECT_EQ(series_index(call(Act::Back, at_index(block, 0))), 0);
  // From index 9, past the tail, back lands one before the tail of 3, at 2.
  EXPECT_EQ(series_index(call(Act::Back, at_index(block, 9))), 2);  // from the tail
  EXPECT_EQ(series_index(call(Act::Tail, block)), 3);
  EXPECT_EQ(series_index(call(Act::Head, at_index(block, 2))), 0);
  // index? is one-based: position 2 answers 3.
  EXPECT_EQ(payload_i32(call(Act::IndexQ, at_index(block, 2)), 2), 3);
  EXPECT_EQ(call(Act::HeadQ, block).w1, 1u);
  EXPECT_EQ(call(Act::TailQ, at_index(block, 3)).w1, 1u);
  EXPECT_EQ(call(Act::TailQ, at_index(block, 2)).w1, 0u);
}

// pick and poke share a position rule. 1 is the current value, negatives count back, and there is
// no position 0. A zero or a count past either end gives none from pick and out-of-range from
// poke, and the block stays unchanged. From 9, past the tail, -1 picks "c".
TEST_F(SeriesActions, PickAndPokePositions) {
  struct Row {
    int32_t from;
    int32_t n;
    const char* picked;  // nullptr: none, and poke is out of range
  };
  const Row rows[] = {
      {0, 1, "a"},  {0, 3, "c"},  {0, 4, nullptr}, {0, 0, nullptr}, {1, -1, "a"},
      {1, -2, nullptr}, {3, -2, "b"}, {2, 1, "c"},  {9, -1, "c"},    {0, std::numeric_limits<int32_t>::min(), nullptr},
  };
  for (const Row& row : rows) {
    Cell block = load("a b c");
    Cell picked = call(Act::Pick, at_index(block, row.from), integer_cell(row.n));
    if (!row.picked) {
      EXPECT_EQ(cell_type(picked), Type::none) << row.from << " " << row.n;
      EXPECT_EQ(error_of([&] { call(Act::Poke, at_index(block, row.from), integer_cell(row.n), word_cell("z")); }),
                kOutOfRange);
      EXPECT_EQ(mold(block), "[a b c]");
      continue;
    }
    // Word cells are compared by their w2 payload.
    EXPECT_EQ(picked.w2, word_cell(row.picked).w2) << row.from << " " << row.n;
    Cell poked = call(Act::Poke, at_index(block, row.from), integer_cell(row.n), word_cell("z"));
    EXPECT_EQ(poked.w2, word_cell("z").w2);
    EXPECT_EQ(call(Act::Pick, at_index(block, row.from), integer_cell(row.n)).w2, word_cell("z").w2);
  }
}

// remove/part 2 from index 1 drops 2 and 3. remove/key drops the key and the value after it. A
// missing key answers none and changes nothing.
TEST_F(SeriesActions, NavigationRows) {
  EXPECT_EQ(mold(call(Act::Skip, load("a b c"), integer_cell(-5))), "[a b c]");
  EXPECT_EQ(mold(call(Act::Pick, call(Act::Tail, load("a b c")), integer_cell(-2))), "b");
  Cell block = load("1 2 3 4");
  call(Act::Remove, {ref<Act::Remove>("part", std::array{integer_cell(2)})}, at_index(block, 1));
  EXPECT_EQ(mold(block), "[1 4]");
  Cell keyed = load("a 1 b 2 c 3");
  call(Act::Remove, {ref<Act::Remove>("key", std::array{word_cell("b")})}, keyed);
  EXPECT_EQ(mold(keyed), "[a 1 c 3]");
  Cell missing = call(Act::Remove, {ref<Act::Remove>("key", std::array{word_cell("q")})}, keyed);
  EXPECT_EQ(cell_type(missing), Type::none);
  EXPECT_EQ(mold(keyed), "[a 1 c 3]");
  Cell records = load("1 2 3 4 5 6");
  // reverse/skip 3 reverses whole records of three values, so the two records swap. A single
  // record stays as it is.
  call(Act::Reverse, {ref<Act::Reverse>("skip", std::array{integer_cell(3)})}, records);
  EXPECT_EQ(mold(records), "[4 5 6 1 2 3]");
  Cell whole = load("1 2 3");
  call(Act::Reverse, {ref<Act::Reverse>("skip", std::array{integer_cell(3)})}, whole);
  EXPECT_EQ(mold(whole), "[1 2 3]");  // one record: unchanged
  Cell plain = load("1 2 3 4 5");
  // reverse/part 3 from index 1 reverses only 2 3 4.
  call(Act::Reverse, {ref<Act::Reverse>("part", std::array{integer_cell(3)})}, at_index(plain, 1));
  EXPECT_EQ(mold(plain), "[1 4 3 2 5]");
}

// Each row must raise its error and leave the block as "[a b c]". reverse/skip 2 fails because
// three values do not make whole records of two.
TEST_F(SeriesActions, BadArgumentsChangeNothing) {
  struct Row {
    const char* what;
    std::function<void(Cell&)> call;
    ErrorId error;
  };
  const Row rows[] = {
      {"poke past the tail", [](Cell& b) { call(Act::Poke, b, integer_cell(4), word_cell("x")); }, kOutOfRange},
      {"reverse/skip 0",
       [](Cell& b) { call(Act::Reverse, {ref<Act::Reverse>("skip", std::array{integer_cell(0)})}, b); }, kOutOfRange},
      {"reverse/skip not dividing",
       [](Cell& b) { call(Act::Reverse, {ref<Act::Reverse>("skip", std::array{integer_cell(2)})}, b); },
       kInvalidRefineArg},
      {"remove/part by a block",
       [](Cell& b) { call(Act::Remove, {ref<Act::Remove>("part", std::array{load("x")})}, b); }, kInvalidRefineArg},
      {"skip by a float", [](Cell& b) { call(Act::Skip, b, float_cell(1.0)); }, kInvalidArg},
      {"copy/part by a float",
       [](Cell& b) { call(Act::Copy, {ref<Act::Copy>("part", std::array{float_cell(1.0)})}, b); }, kInvalidRefineArg},
      {"swap with a non-block", [](Cell& b) { call(Act::Swap, b, integer_cell(1)); }, kInvalidArg},
      {"reflect another field", [](Cell& b) { call(Act::Reflect, b, word_cell("spec")); },
       error_id("internal", "not-done")},
  };
  for (const Row& row : rows) {
    Cell block = load("a b c");
    EXPECT_EQ(error_of([&] { row.call(block); }), row.error) << row.what;
    EXPECT_EQ(mold(block), "[a b c]") << row.what;
  }
}

// Plain take removes the value at the position, and /last removes it from the tail. /part gives a
// block, counts back from the position when negative, and stops at the tail when too large. At the
// tail a plain take answers none.
TEST_F(SeriesActions, TakeRows) {
  struct Row {
    const char* block;
    int32_t from;
    std::optional<int32_t> part;
    bool last;
    const char* taken;
    const char* left;
  };
  const Row rows[] = {
      {"a b c", 0, {}, true, "c", "[a b]"},
      {"a b c", 0, {}, false, "a", "[b c]"},
      {"a b c d", 2, -2, false, "[a b]", "[c d]"},
      {"a b c d", 0, 2, true, "[c d]", "[a b]"},
      {"a b c d", 1, 9, false, "[b c d]", "[a]"},
      {"a b c", 3, {}, false, "none", "[a b c]"},
      // a count of 0 takes nothing, and so does a count back from the head
      {"a b c", 1, 0, false, "[]", "[a b c]"},
      {"a b c", 0, 0, true, "[]", "[a b c]"},
      {"a b c", 0, -1, false, "[]", "[a b c]"},
  };
  for (const Row& row : rows) {
    Cell block = load(row.block);
    std::array part{integer_cell(row.part.value_or(0))};
    Refinements both = {ref<Act::Take>("part", part), ref<Act::Take>("last")};
    Refinements part_only = {ref<Act::Take>("part", part)};
    Refinements last_only = {ref<Act::Take>("last")};
    // The row's part and last fields choose which of the four refinement sets is used.
    Cell taken = call(Act::Take, row.part ? (row.last ? both : part_only) : (row.last ? last_only : Refinements{}),
                      at_index(block, row.from));
    EXPECT_EQ(mold(taken), row.taken) << row.block << " " << row.from;
    EXPECT_EQ(mold(block), row.left) << row.block << " " << row.from;
  }
}

TEST_F(SeriesActions, EveryTakeAnswersASeriesOfItsOwn) {
  // A kept result of take is not overwritten by the next take.
  Cell block = load("[a] [b]");
  Cell first = call(Act::Take, block);
  Cell second = call(Act::Take, block);
  EXPECT_EQ(mold(first), "[a]");
  EXPECT_EQ(mold(second), "[b]");
  Cell words = load("x y z");
  Cell x = call(Act::Take, {ref<Act::Take>("part", std::array{integer_cell(1)})}, words);
  Cell y = call(Act::Take, {ref<Act::Take>("part", std::array{integer_cell(1)})}, words);
  // Different w2 payloads show that the two results are separate series.
  EXPECT_NE(x.w2, y.w2);
  EXPECT_EQ(mold(x), "[x]");
  EXPECT_EQ(mold(y), "[y]");
}

// part may be a count, a pair or another position in the same block. Negative counts reach back
// and clamp at the head. A start past the tail copies nothing. Two positions copy between them in
// either order, so 1 to 3 and 3 to 1 both give "[b c]".
TEST_F(SeriesActions, CopyPartRows) {
  struct Row {
    int32_t from;
    Cell part;
    const char* copied;
  };
  Cell block = load("a b c d e");
  const Row rows[] = {
      {1, integer_cell(-1), "[a]"},   {0, pair_cell(3, 5), "[c d]"}, {0, pair_cell(5, 3), "[]"},
      {1, integer_cell(-9), "[a]"},   {4, integer_cell(9), "[e]"},   {9, integer_cell(2), "[]"},
      {1, at_index(block, 3), "[b c]"}, {3, at_index(block, 1), "[b c]"}, {0, pair_cell(-1, 2), "[a b c]"},
  };
  for (const Row& row : rows) {
    Cell copy = call(Act::Copy, {ref<Act::Copy>("part", std::array{row.part})}, at_index(block, row.from));
    EXPECT_EQ(mold(copy), row.copied) << row.from;
  }
  Cell marked = load("a b");
  // The new-line flag set on the cell header must carry over to the copy.
  marked.header |= kNewLineFlag;
  EXPECT_TRUE(call(Act::Copy, marked).header & kNewLineFlag);
}

TEST_F(SeriesActions, MoveBetweenBlocks) {
  Cell a = load("x y z"), c = load("1 2");
  // move/part 2 takes x and y from a, inserts them at c's head and returns c.
  Cell result = call(Act::Move, {ref<Act::Move>("part", std::array{integer_cell(2)})}, a, c);
  EXPECT_EQ(result.w2, c.w2);
  EXPECT_EQ(mold(c), "[x y 1 2]");
  EXPECT_EQ(mold(a), "[z]");
  call(Act::Move, at_index(a, 1), c);  // a source at its tail moves nothing
  EXPECT_EQ(mold(c), "[x y 1 2]");
  // A target that is not a series raises expect-arg.
  EXPECT_EQ(error_of([&] { call(Act::Move, a, integer_cell(1)); }), error_id("script", "expect-arg"));
}

// Rows are source index, count and target index in "a b c d e". They match removing the span and
// then inserting it at the target index of what remains, clamped to its tail. From 0, moving 3 to
// 4 leaves "d e" and inserts at the tail, 2. A target inside the span, or onto itself, changes
// nothing.
TEST_F(SeriesActions, MoveWithinOneBlock) {
  struct Row {
    int32_t from;
    int32_t count;
    int32_t to;
    const char* after;
  };
  const Row rows[] = {
      {0, 3, 4, "[d e a b c]"},  // fewer units after the target than are moved
      {0, 1, 1, "[b a c d e]"},  // after the unit at the target
      {0, 2, 5, "[c d e a b]"},  // to the tail
      {3, 2, 1, "[a d e b c]"},  // before the source
      {1, 3, 2, "[a b c d e]"},  // a target inside the moved span
      {2, 1, 2, "[a b c d e]"},  // onto itself
      {0, 2, 9, "[c d e a b]"},  // past the tail: the tail
  };
  for (const Row& row : rows) {
    Cell block = load("a b c d e");
    call(Act::Move, {ref<Act::Move>("part", std::array{integer_cell(row.count)})}, at_index(block, row.from),
         at_index(block, row.to));
    EXPECT_EQ(mold(block), row.after) << row.from << " " << row.count << " " << row.to;
  }
}

// random shuffles in place, and sorting a copy shows that all the values are kept. random/only
// picks one value from the position, and at the tail it answers none. random/seed answers unset.
TEST_F(SeriesActions, RandomShufflesAndPicks) {
  Cell block = load("1 2 3 4 5 6 7 8");
  call(Act::Random, block);
  Cell sorted = call(Act::Sort, call(Act::Copy, block));
  EXPECT_EQ(mold(sorted), "[1 2 3 4 5 6 7 8]");
  Cell one = call(Act::Random, {ref<Act::Random>("only")}, at_index(block, 6));
  EXPECT_EQ(cell_type(one), Type::integer);
  EXPECT_EQ(cell_type(call(Act::Random, {ref<Act::Random>("only")}, at_index(block, 8))), Type::none);
  EXPECT_EQ(cell_type(call(Act::Random, {ref<Act::Random>("seed")}, block)), Type::unset);
}

}  // namespace
}  // namespace qel::testing
