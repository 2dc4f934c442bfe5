// block! sort: the default order, /part, /skip, /all, /compare by offset and by function, and
// what a /compare function may do: fail, keep its records, reach a safe point, cut the series.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "block-fixture.h"
#include "runtime/collector.h"
#include "runtime/error-raise.h"
#include "runtime/gc-root.h"

namespace qel::testing {
namespace {

// What the /compare function double does with its two arguments.
enum class Behaviour { subtract, divide_by_zero, keep_records, collect, cut_series };
// Chooses what compare_double does on each call. SetUp resets it to subtract, so each test sets
// its own before sorting.
Behaviour behaviour = Behaviour::subtract;
// Filled only under keep_records, two cells per call; kept_molds holds each cell's mold at the
// same index.
std::vector<Cell> kept;       // argument cells the double keeps
std::vector<std::string> kept_molds;
// Read only under cut_series; the test must load it before calling sort.
Cell cut_target;              // the series the double cuts

// Stores n's bits in payload word 2, which key_of reads back with payload_i32(…, 2).
Cell integer_of(int32_t n) { return make_cell(Type::integer, 0, static_cast<uint32_t>(n)); }

// The integer an argument stands for: the argument itself, or the first cell inside it (its
// record's under /all, a nested block's).
int32_t key_of(Cell argument) {
  while (cell_type(argument) == Type::block) argument = *block_cell_at(argument, 0);
  // Under /all an argument is a record such as [1 a], and in the nested test it is a block such as
  // [3]. Each descends to its first cell, giving keys 1 and 3.
  return payload_i32(argument, 2);
}

// Like a function call, the double first pushes its arguments, which roots them.
Cell compare_double(const Cell&, std::span<const Cell> given, uint32_t) {
  // args is taken before the pushes, so it points at the pushed copies. keep_records and the final
  // subtraction read the arguments through it.
  Cell* args = value_stack.top;
  for (const Cell& arg : given) stack_push_value(arg);
  // The destructor pops two cells on every exit from the function, including when raise_error
  // unwinds out of the switch.
  struct Drop {
    ~Drop() { stack_drop(2); }
  } drop;
  switch (behaviour) {
    // Leaves by raising, so the sort sees no result for this comparison.
    case Behaviour::divide_by_zero: raise_error(error_id("math", "zero-divide"));
    case Behaviour::keep_records:
      for (const Cell* arg = args; arg < args + 2; ++arg) {
        kept.push_back(*arg);
        // Molds each argument as the sort passes it, so the test can check which records were
        // compared.
        kept_molds.push_back(BlockTest::text_of(call_action(Act::Mold, std::array{*arg})));
        stack_drop(1);
      }
      break;
    // Lets a collection run while the sort is under way, so the sort's working cells must stay
    // reachable from roots.
    case Behaviour::collect: gc_safepoint(); break;
    // Shortens the series being sorted to one cell while the sort still holds it.
    case Behaviour::cut_series: block_truncate(cut_target, 1); break;
    case Behaviour::subtract: break;
  }
  // Returns the difference of the two keys, e.g. keys 3 and 1 give 2. The rows show the sort
  // putting larger keys first with this result: 1 4 2 3 becomes 4 3 2 1.
  return integer_of(key_of(args[0]) - key_of(args[1]));
}

class BlockSort : public BlockTest {
 protected:
  void SetUp() override {
    BlockTest::SetUp();
    // Routes every function call the sort makes to compare_double, so a function! cell given to
    // /compare runs the double.
    services().eval_function_body = compare_double;
    behaviour = Behaviour::subtract;
    kept.clear();
    kept_molds.clear();
  }
  // A bare function! cell; calling it lands in compare_double through the hook set in SetUp.
  static Cell function() { return make_cell(Type::function); }
  static std::array<Cell, 1> one(const Cell& cell) { return {cell}; }
};

TEST_F(BlockSort, Rows) {
  struct Row {
    const char* block;
    int32_t from;
    std::optional<int32_t> part, skip, compare;
    bool all, reverse, stable, by_function;
    const char* sorted;
  };
  // Traced examples. From index 3 with part -2, sort takes the two cells before index 3 (3 and 2),
  // giving [4 2 3 1]. From 2 with part -9, sort stops at the head and sorts 4 3. With skip 2 and
  // compare 2, records are ordered by their second field (x, y, z). With stable and compare 1, the
  // tied records 2 a/2 c and 1 b/1 d keep their order.
  const Row rows[] = {
      {"3 1.5 2", 0, {}, {}, {}, false, false, false, false, "[1.5 2 3]"},
      {"b 2 a 1", 0, {}, {}, {}, false, false, false, false, "[1 2 a b]"},
      {"4 3 2 1", 0, 2, {}, {}, false, false, false, false, "[3 4 2 1]"},
      {"4 3 2 1", 3, -2, {}, {}, false, false, false, false, "[4 2 3 1]"},
      {"4 3 2 1", 2, -9, {}, {}, false, false, false, false, "[3 4 2 1]"},
      {"1 z 2 y 3 x", 0, {}, 2, 2, false, false, false, false, "[3 x 2 y 1 z]"},
      {"2 b 1 c 1 a", 0, {}, 2, {}, true, false, false, false, "[1 a 1 c 2 b]"},
      {"2 a 1 b 2 c 1 d", 0, {}, 2, 1, false, false, true, false, "[1 b 1 d 2 a 2 c]"},
      {"1 3 2", 0, {}, {}, {}, false, true, false, false, "[3 2 1]"},
      {"1 4 2 3", 0, {}, {}, {}, false, false, false, true, "[4 3 2 1]"},
      {"1 4 2 3", 0, {}, {}, {}, false, true, true, true, "[1 2 3 4]"},
      {"2 x 1 y 3 z", 0, {}, 2, {}, true, false, true, true, "[3 z 2 x 1 y]"},
      {"", 0, {}, {}, {}, false, false, false, false, "[]"},
  };
  for (const Row& row : rows) {
    const std::array part{integer_of(row.part.value_or(0))}, skip{integer_of(row.skip.value_or(0))};
    const std::array compare{row.by_function ? function() : integer_of(row.compare.value_or(0))};
    // Each refinement is {slot, on, argument}: 1 skip, 2 compare, 3 part, 4 all, 5 reverse, 6
    // stable. A missing value still passes 0 with its flag off.
    Cell sorted = call(Act::Sort,
                       {{1, row.skip.has_value(), skip}, {2, row.compare || row.by_function, compare},
                        {3, row.part.has_value(), part}, {4, row.all}, {5, row.reverse}, {6, row.stable}},
                       at_index(load(row.block), row.from));
    // The result is molded from its head, because the row may have sorted from a later position.
    EXPECT_EQ(mold(at_index(sorted, 0)), row.sorted) << row.block;
  }
}

TEST_F(BlockSort, BadRefinementsLeaveTheBlock) {
  struct Row {
    const char* block;
    std::optional<int32_t> skip;
    std::optional<Cell> compare;
    bool all;
    ErrorId error;
  };
  // /all or an integer /compare without /skip is a bad-refines error. A compare offset outside
  // 1..skip (0 or 3 when skip is 2) is out of range. A word is no valid compare argument.
  const Row rows[] = {
      {"1 2 3", 2, {}, false, error_id("script", "invalid-refine-arg")},
      {"1 2", {}, {}, true, error_id("script", "bad-refines")},
      {"1 2", {}, integer_of(1), false, error_id("script", "bad-refines")},
      {"1 2 3 4", 2, integer_of(1), true, error_id("script", "bad-refines")},
      {"1 2 3 4", 2, integer_of(0), false, error_id("script", "out-of-range")},
      {"1 2 3 4", 2, integer_of(3), false, error_id("script", "out-of-range")},
      {"1 2", {}, word_cell("x"), false, error_id("script", "invalid-refine-arg")},
      {"2 1", {}, function(), false, error_id("math", "zero-divide")},
  };
  // Set once for all rows; only the function row calls the double, so only it fails with
  // zero-divide.
  behaviour = Behaviour::divide_by_zero;
  for (const Row& row : rows) {
    Cell block = load(row.block);
    const std::array skip{integer_of(row.skip.value_or(0))};
    const std::array compare{row.compare.value_or(integer_of(0))};
    ErrorId error = error_of([&] {
      call(Act::Sort, {{1, row.skip.has_value(), skip}, {2, row.compare.has_value(), compare}, {4, row.all}}, block);
    });
    EXPECT_EQ(error, row.error) << row.block;
    // Every failure, including one raised by the compare function after the sort has started, must
    // leave the block as loaded.
    EXPECT_EQ(mold(block), std::string("[") + row.block + "]");
  }
}

// Under /all every call finds its two records in the same two blocks, made once for the sort, so
// the sort's memory is its records' however many calls it makes.
TEST_F(BlockSort, TwoRecordBlocksCarryEveryComparison) {
  behaviour = Behaviour::keep_records;
  Cell block = load("3 c 1 a 4 d 2 b");
  // Sort with skip 2, a function /compare and /all, so each call receives two whole two-cell
  // records.
  call(Act::Sort, {{1, true, one(integer_of(2))}, {2, true, one(function())}, {4, true}}, block);
  EXPECT_EQ(mold(block), "[4 d 3 c 2 b 1 a]");
  ASSERT_GE(kept.size(), 4u);
  std::set<NodeId> blocks;
  // An argument's w2 names the block it refers to, so the set counts the distinct blocks passed
  // across all calls.
  for (const Cell& argument : kept) blocks.insert(argument.w2);
  EXPECT_EQ(blocks.size(), 2u);
  EXPECT_NE(kept[0].w2, kept[1].w2);
  const std::set<std::string> records{"[1 a]", "[2 b]", "[3 c]", "[4 d]"};
  // Each call's two molds are records from the block and never the same record twice.
  for (size_t i = 0; i < kept_molds.size(); i += 2) {
    EXPECT_TRUE(records.contains(kept_molds[i]) && records.contains(kept_molds[i + 1])) << kept_molds[i];
    EXPECT_NE(kept_molds[i], kept_molds[i + 1]);
  }
}

TEST_F(BlockSort, AFunctionThatReachesSafePoints) {
  behaviour = Behaviour::collect;
  // GcRoot keeps both blocks reachable across the collections the double triggers at its safe
  // points.
  GcRoot<Cell> block(load("5 3 9 1 7 2 8 4 6 0 11 10"));
  GcRoot<Cell> nested(load("[3] [1] [2]"));
  call(Act::Sort, {{2, true, one(function())}}, *block);
  EXPECT_EQ(mold(*block), "[11 10 9 8 7 6 5 4 3 2 1 0]");
  // With skip 1, /all and stable, each argument is a one-cell record holding [3], [1] or [2].
  // key_of descends twice to reach 3, 1 and 2.
  call(Act::Sort, {{1, true, one(integer_of(1))}, {2, true, one(function())}, {4, true}, {6, true}}, *nested);
  EXPECT_EQ(mold(*nested), "[[3] [2] [1]]");
}

TEST_F(BlockSort, AFunctionThatCutsTheSeriesWins) {
  behaviour = Behaviour::cut_series;
  cut_target = load("3 1 2");
  // The first comparison truncates the series to [3], and the block after the sort keeps that cut
  // instead of the sorted cells.
  call(Act::Sort, {{2, true, one(function())}}, cut_target);
  EXPECT_EQ(mold(cut_target), "[3]");
}

}  // namespace
}  // namespace qel::testing
