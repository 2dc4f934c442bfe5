// find, select and sort on text, and the linear substring search under them.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "datatypes/series/sort-request.h"
#include "datatypes/series/text-search.h"
#include "runtime/action-lookup.h"
#include "runtime/error-raise.h"
#include "runtime/text/case-map.h"
#include "runtime/text/string-compare.h"
#include "tests/series/string-fixture.h"

namespace qel {
namespace {

using StringFindSort = StringActions;

// Compile-time positions of each refinement in the Find and Sort argument lists; a Refinement
// built from one names that position, whether it is used, and its argument cells.
constexpr size_t kFindCase = refinement_position(Act::Find, "case");
constexpr size_t kFindLast = refinement_position(Act::Find, "last");
constexpr size_t kFindReverse = refinement_position(Act::Find, "reverse");
constexpr size_t kFindTail = refinement_position(Act::Find, "tail");
constexpr size_t kFindSkip = refinement_position(Act::Find, "skip");
constexpr size_t kFindPart = refinement_position(Act::Find, "part");
constexpr size_t kFindMatch = refinement_position(Act::Find, "match");
constexpr size_t kFindAny = refinement_position(Act::Find, "any");
constexpr size_t kSortCase = refinement_position(Act::Sort, "case");
constexpr size_t kSortSkip = refinement_position(Act::Sort, "skip");
constexpr size_t kSortCompare = refinement_position(Act::Sort, "compare");
constexpr size_t kSortAll = refinement_position(Act::Sort, "all");
constexpr size_t kSortReverse = refinement_position(Act::Sort, "reverse");
constexpr size_t kSortStable = refinement_position(Act::Sort, "stable");

// What find answered: the text from the position found, or "none".
std::string found(const Cell& result) { return cell_type(result) == Type::none ? "none" : utf8_of(result); }

TEST_F(StringFindSort, FindRows) {
  // Argument cells for /skip, /part and /compare, pointed to by the rows' refinements, so they
  // must outlive the table.
  Cell two = int_cell(2), zero = int_cell(0), three = int_cell(3);
  // A float cell holding 1.5; its row finds 1.5 in x1.5, so the value is searched for by its text.
  Cell one_and_half = make_cell(Type::float_);
  set_payload_f64(one_and_half, 1.5);
  struct Row {
    Cell series;
    Cell value;
    std::initializer_list<Refinement> refinements;
    const char* expected;
  };
  // Rows show plain find folding case (LL finds llo) and /case not; /reverse searching before the
  // index, so from index 3 of a-b-c the dash at 1 is found; /tail answering past the match; /skip
  // 2 trying only positions 0, 2 and 4; /part limiting the search to that many units from the
  // index; /match requiring the value at the index itself; and an empty series or empty value
  // giving none.
  const Row rows[] = {
      {text_value("Hello"), text_value("LL"), {}, "llo"},
      {text_value("Hello"), text_value("LL"), {{kFindCase}}, "none"},
      {text_value("abc"), char_value('B'), {}, "bc"},
      {text_value("a-b-c"), text_value("-"), {{kFindLast}}, "-c"},
      {at(text_value("a-b-c"), 5), text_value("-"), {{kFindReverse}}, "-c"},
      {at(text_value("a-b-c"), 3), text_value("-"), {{kFindReverse}}, "-b-c"},
      {text_value("key=val"), text_value("="), {{kFindTail}}, "val"},
      {text_value("aXbXcX"), text_value("b"), {{kFindSkip, true, {&two, 1}}}, "bXcX"},
      {text_value("aXbXcX"), text_value("X"), {{kFindSkip, true, {&two, 1}}}, "none"},
      {text_value("x1.5"), one_and_half, {}, "1.5"},
      {text_value("abcabc"), text_value("c"), {{kFindPart, true, {&two, 1}}}, "none"},
      {text_value("abcabc"), text_value("c"), {{kFindPart, true, {&three, 1}}}, "cabc"},
      {text_value("abcabc"), text_value("bc"), {{kFindMatch}}, "none"},
      {text_value("abcabc"), text_value("AB"), {{kFindMatch}, {kFindTail}}, "cabc"},
      {text_value("stra\xC3\x9F" "e"), text_value("\xC3\x9F"), {}, "\xC3\x9F" "e"},
      {text_value("\xC3\xBF!"), text_value("\xC5\xB8"), {}, "\xC3\xBF!"},  // ÿ matches Ÿ folded
      {text_value("a\xE2\x82\xAC" "b"), text_value("\xE2\x82\xAC" "B"), {}, "\xE2\x82\xAC" "b"},
      {text_value(""), text_value("a"), {}, "none"},
      {text_value("abc"), text_value(""), {}, "none"},
      {text_value("ab"), word_value("B"), {}, "b"},
  };
  for (const Row& row : rows) {
    // Values that are not text, such as the float or the word, are traced as other.
    SCOPED_TRACE(utf8_of(row.series) + " / " + (is_text_type(cell_type(row.value)) ? utf8_of(row.value) : "other"));
    EXPECT_EQ(found(act(Act::Find, {row.series, row.value}, row.refinements)), row.expected);
  }
  // select answers the value after the match; the char cell keeps its code point in w2, and
  // nothing after = gives none.
  EXPECT_EQ(act(Act::Select, {text_value("a=1"), text_value("=")}).w2, uint32_t{'1'});
  EXPECT_EQ(cell_type(act(Act::Select, {text_value("a="), text_value("=")})), Type::none);
  // A /skip of 0 is refused as out of range, and /any raises not-done.
  EXPECT_EQ(raised_error([&] { act(Act::Find, {text_value("abc"), text_value("b")}, {{kFindSkip, true, {&zero, 1}}}); }).id,
            error_id("script", "out-of-range"));
  EXPECT_EQ(raised_error([] { act(Act::Find, {text_value("abc"), text_value("b")}, {{kFindAny}}); }).id,
            error_id("internal", "not-done"));
}

// The byte fold agrees with the case map: two bytes fold alike exactly when their upper cases do.
TEST(TextSearch, TheByteFoldFollowsTheCaseMap) {
  // For every byte, fold_latin1 must equal the upper case when that stays within one byte, else
  // the byte itself; ÿ, whose upper case is U+0178, folds to itself.
  for (uint32_t a = 0; a < 256; ++a) {
    uint32_t upper = unicode_case_map(a, Case::upper);
    EXPECT_EQ(fold_latin1(static_cast<uint8_t>(a)), upper <= 0xFF ? upper : a) << a;
  }
}

// Every byte finds the first byte of its case class, in text long enough to fold in blocks.
TEST(TextSearch, EveryByteFindsItsClass) {
  // Each byte b sits at index b, so an unfolded search finds it at b.
  uint8_t all[256];
  for (uint32_t b = 0; b < 256; ++b) all[b] = static_cast<uint8_t>(b);
  UnitText text{all, 256, 1};
  for (uint32_t b = 0; b < 256; ++b) {
    // first is the lowest byte folding like b; a folded search from the start must stop there, as
    // it comes before b or is b.
    int64_t first = 0;
    while (fold_latin1(static_cast<uint8_t>(first)) != fold_latin1(static_cast<uint8_t>(b))) ++first;
    UnitText needle{&all[b], 1, 1};
    EXPECT_EQ(text_find_forward(text, needle, true), first) << b;
    EXPECT_EQ(text_find_forward(text, needle, false), int64_t{b});
  }
}

// The linear search agrees with trying every position, in every pair of units, folded or not.
TEST(TextSearch, AgreesWithTryingEveryPosition) {
  std::mt19937 random(11);
  // Case pairs inside and across Latin-1, a Greek pair, and a code point that needs 4-byte units.
  const uint32_t alphabet[] = {'a', 'A', 'b', 'B', 0xE9, 0xC9, 0xFF, 0x178, 0x3A3, 0x3C3, 0x1F600};
  for (int round = 0; round < 600; ++round) {
    // Text units cycle 1, 2, 4 each round and needle units each three rounds, so all nine pairs
    // recur every nine rounds.
    unsigned text_unit = 1u << (round % 3), needle_unit = 1u << (round / 3 % 3);
    auto letters = [&](size_t n, unsigned unit) {
      std::vector<uint32_t> out;
      while (out.size() < n) {
        // Odd rounds draw only a, A, b and B, so matches are frequent; letters too wide for the
        // unit are drawn again.
        uint32_t c = alphabet[random() % (round % 2 ? 4 : std::size(alphabet))];
        if (unit_for_code_point(c) <= unit) out.push_back(c);
      }
      return out;
    };
    // The text holds 0 to 39 code points and may be empty; the needle holds 1 to 4, so it can be
    // longer than the text.
    std::vector<uint32_t> text = letters(random() % 40, text_unit), needle = letters(1 + random() % 4, needle_unit);
    std::vector<uint8_t> text_units(text.size() * text_unit + 1), needle_units(needle.size() * needle_unit + 1);
    for (size_t i = 0; i < text.size(); ++i) code_point_write(&text_units[i * text_unit], text_unit, text[i]);
    for (size_t i = 0; i < needle.size(); ++i) code_point_write(&needle_units[i * needle_unit], needle_unit, needle[i]);
    UnitText haystack{text_units.data(), text.size(), text_unit}, wanted{needle_units.data(), needle.size(), needle_unit};
    for (bool fold : {false, true}) {
      int64_t expected = -1;
      // Reference answer: the first position where text_matches_at holds, or -1 when none does or
      // the needle is longer than the text.
      for (size_t p = 0; expected < 0 && p + needle.size() <= text.size(); ++p)
        if (text_matches_at(haystack, p, wanted, fold)) expected = static_cast<int64_t>(p);
      ASSERT_EQ(text_find_forward(haystack, wanted, fold), expected) << "round " << round << " fold " << fold;
    }
  }
}

// A prepared scan answers, from every start, what the linear search of the rest answers: 1-byte
// texts long enough for its sixteen-byte steps, needles short and past the scan's limit, and a
// 2-byte text, which the scan hands to the linear search.
TEST(TextSearch, AScanFindsWhatTheLinearSearchFinds) {
  std::mt19937 random(12);
  const uint32_t letters[] = {'a', 'A', 'b', 'B', 0xE9, 0xC9, 0xB5, 0xFF};
  for (int round = 0; round < 300; ++round) {
    // Every tenth round stores the text in 2-byte units carrying the same code points.
    const bool wide = round % 10 == 0;
    // Every seventh round gives a needle 1 to 4 units past kScanNeedleUnits; the others give 1 to
    // 5.
    const size_t needle_length = round % 7 == 0 ? kScanNeedleUnits + 1 + random() % 4 : 1 + random() % 5;
    std::vector<uint8_t> text(random() % 90), needle(needle_length);
    for (uint8_t& b : text) b = static_cast<uint8_t>(letters[random() % (round % 2 ? 4 : std::size(letters))]);
    for (uint8_t& b : needle) b = static_cast<uint8_t>(letters[random() % 4]);
    std::vector<uint16_t> wide_text(text.begin(), text.end());
    const UnitText haystack = wide ? UnitText{reinterpret_cast<const uint8_t*>(wide_text.data()), text.size(), 2}
                                   : UnitText{text.data(), text.size(), 1};
    const UnitText wanted{needle.data(), needle.size(), 1};
    for (bool fold : {false, true}) {
      // The scan is prepared once for needle, unit and fold, then asked from every start up to the
      // end, where the rest is empty.
      const TextScan scan(wanted, haystack.unit, fold);
      for (size_t from = 0; from <= text.size(); ++from) {
        const UnitText rest{haystack.data + from * haystack.unit, text.size() - from, haystack.unit};
        const int64_t found = text_find_forward(rest, wanted, fold);
        // The linear search answers relative to rest, so its hit is shifted by from; -1 stays -1.
        ASSERT_EQ(scan.next(haystack, from), found < 0 ? -1 : found + static_cast<int64_t>(from))
            << "round " << round << " fold " << fold << " from " << from;
      }
    }
  }
}

TEST(TextSearch, LongFoldedSearchesCrossChunks) {
  // Only one place breaks the run of a: xYz at 131070; the needle AXyZ starts on the a before it,
  // at 131069, and matches only when folded, since the text has no upper-case A or X.
  std::string text(200000, 'a');
  text.replace(131070, 3, "xYz");
  UnitText haystack{reinterpret_cast<const uint8_t*>(text.data()), text.size(), 1};
  UnitText needle{reinterpret_cast<const uint8_t*>("AXyZ"), 4, 1};
  EXPECT_EQ(text_find_forward(haystack, needle, true), 131069);
  EXPECT_EQ(text_find_forward(haystack, needle, false), -1);
}

// A folded search looks at small chunks first, each next one larger and overlapping the last by
// the needle less one: a match is found at every place, across each seam, for a short needle and
// for one longer than the first chunk.
TEST(TextSearch, FoldedSearchesFindEveryPlaceAcrossGrowingChunks) {
  // Each needle is X, then q's, then z, and the text is otherwise all a, so the only match is
  // where the needle was placed.
  for (size_t needle_length : {3, 300}) {
    std::string needle(needle_length, 'q');
    needle.front() = 'X';
    needle.back() = 'z';
    std::string folded_needle = needle;
    for (char& c : folded_needle) c = static_cast<char>(c ^ 0x20);  // the other case of each letter
    // The 3-unit needle is tried at every start, the 300-unit one at every seventh, while it still
    // fits in 4000 units.
    for (size_t at = 0; at + needle_length <= 4000; at += needle_length == 3 ? 1 : 7) {
      std::string text(4000, 'a');
      text.replace(at, needle_length, needle);
      UnitText haystack{reinterpret_cast<const uint8_t*>(text.data()), text.size(), 1};
      UnitText wanted{reinterpret_cast<const uint8_t*>(folded_needle.data()), needle_length, 1};
      ASSERT_EQ(text_find_forward(haystack, wanted, true), static_cast<int64_t>(at)) << needle_length << " at " << at;
    }
  }
}

// Rows: plain sort orders by folded code point, so b_A becomes Ab_ since A and B come before _;
// /case orders by raw code, putting upper case first; /stable keeps A before a as given; /skip 2
// sorts records of two by their first unit, /all by the whole record and /compare 2 by the second,
// which leaves b1a2 as it is.
TEST_F(StringFindSort, SortRows) {
  Cell two = int_cell(2);
  struct Row {
    std::string text;
    std::initializer_list<Refinement> refinements;
    const char* expected;
  };
  const Row rows[] = {
      {"b_A", {}, "Ab_"},
      {"\xC3\x96\xC3\xA4", {}, "\xC3\xA4\xC3\x96"},  // Öä
      {"bBaA", {{kSortCase}}, "ABab"},
      {"bAa", {{kSortStable}}, "Aab"},
      {"dbca", {{kSortReverse}}, "dcba"},
      {"b2a1c3", {{kSortSkip, true, {&two, 1}}}, "a1b2c3"},
      {"a2a1", {{kSortSkip, true, {&two, 1}}, {kSortAll}, {kSortStable}}, "a1a2"},
      {"b1a2", {{kSortSkip, true, {&two, 1}}, {kSortCompare, true, {&two, 1}}}, "b1a2"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Cell text = text_value(row.text);
    act(Act::Sort, {text}, row.refinements);
    // The sort changes the text in place; head_text reads it back from the head.
    EXPECT_EQ(head_text(text), row.expected);
  }
  // A text widened by appending sorts as the same text loaded narrow.
  Cell widened = text_value("\xC3\x96");
  // Appending ä to a 1-byte Ö widens the buffer to 2-byte units, as the assertion checks.
  string_append_char(widened.w2, 0xE4);
  ASSERT_EQ(text_unit(widened.w2), 2u);
  act(Act::Sort, {widened});
  EXPECT_EQ(head_text(widened), "\xC3\xA4\xC3\x96");
}

TEST_F(StringFindSort, SortRefusals) {
  Cell two = int_cell(2), zero = int_cell(0), three = int_cell(3), letter = char_value('x');
  struct Row {
    const char* text;
    std::initializer_list<Refinement> refinements;
    ErrorId error;
  };
  // Rows: a /skip of 2 on three units leaves a partial record; /all without /skip, and /compare
  // with an integer but no /skip, are refused; a /compare offset of 3 or 0 falls outside a record
  // of two; a char is no valid /compare argument.
  const Row rows[] = {
      {"abc", {{kSortSkip, true, {&two, 1}}}, error_id("script", "invalid-refine-arg")},
      {"ab", {{kSortAll}}, error_id("script", "bad-refines")},
      {"abcd", {{kSortSkip, true, {&two, 1}}, {kSortCompare, true, {&three, 1}}}, error_id("script", "out-of-range")},
      {"abcd", {{kSortSkip, true, {&two, 1}}, {kSortCompare, true, {&zero, 1}}}, error_id("script", "out-of-range")},
      {"abcd", {{kSortCompare, true, {&two, 1}}}, error_id("script", "bad-refines")},
      {"abcd", {{kSortCompare, true, {&letter, 1}}}, error_id("script", "invalid-refine-arg")},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    Cell text = text_value(row.text);
    EXPECT_EQ(raised_error([&] { act(Act::Sort, {text}, row.refinements); }).id, row.error);
    // A refused sort leaves the text as it was.
    EXPECT_EQ(head_text(text), row.text);
  }
}

// A /compare function, played by a C++ double of the evaluator's call.
Cell (*answer_for)(const Cell& a, const Cell& b);
// Installed as the evaluator hook; it ignores the function cell and the flags and answers for the
// first two arguments.
Cell call_double(const Cell&, std::span<const Cell> args, uint32_t) { return answer_for(args[0], args[1]); }

TEST_F(StringFindSort, SortWithAFunction) {
  services().eval_function_body = call_double;
  // call_double never reads this cell, so a bare function cell serves.
  Cell function = make_cell(Type::function);
  struct Row {
    Cell (*answer)(const Cell& a, const Cell& b);
    const char* expected;
  };
  // A true logic or a positive integer puts a before b: greater? gives descending order, b - a
  // ascending.
  const Row rows[] = {
      {[](const Cell& a, const Cell& b) { return make_cell(Type::logic, a.w2 > b.w2); }, "dcba"},   // greater? a b
      {[](const Cell& a, const Cell& b) { return int_cell(static_cast<int32_t>(b.w2 - a.w2)); }, "abcd"},  // b - a
  };
  for (const Row& row : rows) {
    answer_for = row.answer;
    Cell text = text_value("bdac");
    act(Act::Sort, {text}, {{kSortCompare, true, {&function, 1}}});
    EXPECT_EQ(head_text(text), row.expected);
  }
  // An error raised inside the comparison leaves sort, and the text stays as it was.
  answer_for = [](const Cell&, const Cell&) -> Cell { raise_error(error_id("math", "zero-divide")); };
  Cell text = text_value("ba");
  EXPECT_EQ(raised_error([&] { act(Act::Sort, {text}, {{kSortCompare, true, {&function, 1}}}); }).id,
            error_id("math", "zero-divide"));
  EXPECT_EQ(head_text(text), "ba");
}

// Texts of 1-byte units compare as the same texts in 2-byte units (the general loop): common
// prefixes of every length, Latin-1 letters whose upper case lies outside Latin-1, under the
// ordering, equality and find codes, whole and in match mode.
TEST(TextCompare, NarrowTextsCompareAsWideOnes) {
  const uint32_t alphabet[] = {'a', 'A', 'b', 'B', '1', '_', 0xB5, 0xE4, 0xC4, 0xFF, 0xDF};
  std::mt19937 random(7);
  auto random_text = [&](const CodePoints& prefix) {
    CodePoints text = prefix;
    for (size_t n = random() % 6; n > 0; --n) text.push_back(alphabet[random() % std::size(alphabet)]);
    return text;
  };
  for (int trial = 0; trial < 4000; ++trial) {
    // Both texts share a prefix of 0 to 19 copies of one letter, then add up to five random
    // letters each, so every prefix length is met.
    CodePoints prefix(random() % 20, alphabet[random() % 4]);
    const CodePoints a = random_text(prefix), b = random_text(prefix);
    // The same code points stored as bytes and as 16-bit units.
    const std::vector<uint8_t> narrow_units_a(a.begin(), a.end()), narrow_units_b(b.begin(), b.end());
    const std::vector<uint16_t> wide_units_a(a.begin(), a.end()), wide_units_b(b.begin(), b.end());
    const UnitText narrow_a = text_of(narrow_units_a), narrow_b = text_of(narrow_units_b);
    const UnitText wide_a = text_of(wide_units_a), wide_b = text_of(wide_units_b);
    for (int32_t op : {kCompareSort, kCompareSortCase, kCompareEqual, kCompareStrictEqual, kCompareFind}) {
      for (bool match : {false, true}) {
        // Each pair must give one answer under every code, whole and in match mode.
        EXPECT_EQ(compare_text(narrow_a, narrow_b, op, match), compare_text(wide_a, wide_b, op, match))
            << "trial " << trial << " op " << op << " match " << match;
      }
    }
  }
}

// A block of texts sorts into exactly the order its cells give when each pair is compared through
// its type's compare action, equal texts included, in every unit, from any index, with /case,
// /reverse, /stable and records of two by either cell; a file! among them keeps the general order.
TEST_F(StringFindSort, BlocksOfTextsSortAsTheirCellsCompare) {
  const uint32_t alphabet[] = {'a', 'A', 'b', 'B', 0xE4, 0xC4, 0xFF, 0x178};
  std::mt19937 random(11);
  // A text of 0 to 4 code points, in 2-byte units when any lies above 0xFF and one time in three
  // otherwise; a non-empty one is taken from index 1 one time in four.
  auto random_text = [&] {
    CodePoints text(random() % 5);
    for (uint32_t& c : text) c = alphabet[random() % std::size(alphabet)];
    bool wide = std::any_of(text.begin(), text.end(), [](uint32_t c) { return c > 0xFF; });
    Cell value = code_point_value(text, wide || random() % 3 == 0 ? 2 : 1);
    return text.empty() || random() % 4 ? value : at(value, 1);
  };
  for (int trial = 0; trial < 300; ++trial) {
    // Odd trials sort records of two; those with trial mod 4 equal to 1 compare by the second
    // cell.
    const int32_t size = 1 + trial % 2, key = size == 2 && trial % 4 == 1 ? 2 : 1;
    const bool case_ = random() % 2, reverse = random() % 2, stable = random() % 2, mixed = trial % 10 == 0;
    std::vector<Cell> cells(size * (1 + random() % 40));
    for (Cell& cell : cells) cell = random_text();
    if (mixed) set_value_type_byte(cells[random() % cells.size()], Type::file);
    SCOPED_TRACE(testing::Message() << "trial " << trial);

    std::vector<Cell> expected = cells;
    const int32_t op = case_ ? kCompareSortCase : kCompareSort;
    // The expected order sorts copies with sort_elements, each record keyed by its key cell,
    // through dispatch_compare; /reverse swaps the operands.
    sort_elements(expected.data(), expected.size() / size, size * sizeof(Cell), stable,
                  [&](const std::byte* x, const std::byte* y) {
                    auto a = reinterpret_cast<const Cell*>(x) + key - 1, b = reinterpret_cast<const Cell*>(y) + key - 1;
                    if (reverse) std::swap(a, b);
                    int32_t answer = dispatch_compare(*a, *b, op);
                    // A pair that cannot compare orders by type number instead.
                    return answer == kNotComparable ? static_cast<int32_t>(cell_type(*a)) - static_cast<int32_t>(cell_type(*b))
                                                    : answer;
                  });

    // The block is built on a fresh series of the same cells, then sorted in place with
    // refinements switched on per trial.
    NodeId node = new_cell_series(static_cast<int64_t>(cells.size()));
    for (const Cell& cell : cells) *series_append_fresh_slot(node) = cell;
    const Cell block = make_cell(Type::block, 0, node), size_cell = int_cell(size), key_cell = int_cell(key);
    act(Act::Sort, {block},
        {{kSortCase, case_}, {kSortReverse, reverse}, {kSortStable, stable}, {kSortSkip, size == 2, {&size_cell, 1}},
         {kSortCompare, key == 2, {&key_cell, 1}}});
    for (size_t i = 0; i < expected.size(); ++i) {
      const Cell& got = series_buffer(node)->head_cell()[i];
      // All three words must match, so an equal text from another series or index in this place
      // fails.
      EXPECT_TRUE(got.header == expected[i].header && got.w1 == expected[i].w1 && got.w2 == expected[i].w2)
          << "cell " << i << ": " << utf8_of(got) << " where " << utf8_of(expected[i]) << " belongs";
    }
  }
}

}  // namespace
}  // namespace qel
