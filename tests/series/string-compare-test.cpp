// Comparing and matching text: every comparison code, plain and match mode, across units.
#include <gtest/gtest.h>

#include "runtime/action-lookup.h"
#include "runtime/symbols.h"
#include "runtime/text/string-compare.h"
#include "tests/series/string-fixture.h"

namespace qel {
namespace {

using StringCompare = StringTest;

// Each row loads a and b in their own unit widths and checks string_compare_core under one code
// and mode; the width never changes the answer, so abc in 1-byte units strict-equals abc in 4-byte
// units.
TEST_F(StringCompare, RowsPerCodeAndMode) {
  struct Row {
    const char* a;
    unsigned unit_a;
    const char* b;
    unsigned unit_b;
    int32_t op;
    // When set, b is matched against the start of a, so abc against ab gives 0 and abc against
    // abcd gives 1.
    bool match;
    // 0 means equal under the code; the ordering codes give the order's sign, so a against B is -1
    // for kCompareLesser, which folds case, and 1 for kCompareSortCase, where a lies above B.
    int32_t expected;
  };
  // Folding maps one code point to one, so Straße against STRASSE is unequal, and the folded order
  // puts b before ä.
  const Row rows[] = {
      {"abc", 1, "ABC", 1, kCompareEqual, false, 0},
      {"abc", 1, "ABC", 1, kCompareNotEqual, false, 0},
      {"abc", 1, "ABC", 1, kCompareStrictEqual, false, 1},
      {"abc", 1, "abc", 4, kCompareStrictEqual, false, 0},
      {"abc", 1, "ABC", 1, kCompareSort, false, 0},
      {"abc", 1, "ABC", 1, kCompareSortCase, false, 1},
      {"abc", 1, "ABC", 2, kCompareFind, false, 0},
      {"ab", 1, "abc", 1, kCompareLesser, false, -1},
      {"ab", 1, "abc", 1, kCompareEqual, false, 1},
      {"abc", 1, "ab", 1, kCompareGreater, false, 1},
      {"a", 1, "B", 1, kCompareLesser, false, -1},
      {"a", 1, "B", 1, kCompareSortCase, false, 1},
      {"", 1, "", 1, kCompareLesser, false, 0},
      {"abc", 1, "", 1, kCompareLesser, false, 1},
      {"", 1, "abc", 1, kCompareLesser, false, -1},
      {"Stra\xC3\x9F" "e", 1, "STRASSE", 1, kCompareEqual, false, 1},
      {"\xC7\x85", 2, "\xC7\x86", 2, kCompareEqual, false, 0},        // U+01C5, U+01C6
      {"\xC3\xA9t\xC3\xA9", 1, "\xC3\x89T\xC3\x89", 2, kCompareEqual, false, 0},
      {"\xC3\xBF", 1, "\xC5\xB8", 2, kCompareLesserOrEqual, false, 0},  // U+00FF folds to U+0178
      {"\xF0\x90\x90\xA8", 4, "\xF0\x90\x90\x80", 4, kCompareEqual, false, 0},  // U+10428, U+10400
      {"b", 1, "\xC3\xA4", 1, kCompareGreaterOrEqual, false, -1},
      {"abc", 1, "ab", 1, kCompareEqual, true, 0},
      {"abc", 1, "AB", 2, kCompareEqual, true, 0},
      {"abc", 1, "AB", 1, kCompareStrictEqual, true, 1},
      {"abc", 1, "", 1, kCompareEqual, true, 0},
      {"abc", 1, "", 1, kCompareFind, true, 1},
      {"abc", 1, "abcd", 1, kCompareEqual, true, 1},
      {"abc", 1, "ax", 1, kCompareFind, true, -1},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::Message() << row.a << " / " << row.b << " op " << row.op << (row.match ? " match" : ""));
    Cell a = text_value(row.a, row.unit_a);
    Cell b = text_value(row.b, row.unit_b);
    EXPECT_EQ(string_compare_core(a, b, row.op, row.match), row.expected);
  }
}

// kCompareSame asks whether two cells are one place, the same series at the same index; an equal
// text in another series gives -1.
TEST_F(StringCompare, SameAnswersForOnePlaceOnly) {
  Cell a = text_value("abc");
  Cell b = a;
  Cell other = text_value("abc");
  EXPECT_EQ(string_compare_core(a, b, kCompareSame, false), 0);
  EXPECT_EQ(string_compare_core(a, other, kCompareSame, false), -1);
  // w1 is the index, so b now points to another place in the same series.
  b.w1 = 1;
  EXPECT_EQ(string_compare_core(a, b, kCompareSame, false), -1);
  a.w1 = 7;  // both past the tail: the same place
  b.w1 = 3;
  EXPECT_EQ(string_compare_core(a, b, kCompareSame, false), 0);
}

// A word is compared through its name text: Hello equals hello when case folds, but not under the
// strict code.
TEST_F(StringCompare, WordsCompareByTheirNames) {
  Cell word = make_cell(Type::word, 0, symbol_intern_cstring("Hello"));
  EXPECT_EQ(string_compare_core(text_value("hello"), word, kCompareEqual, false), 0);
  EXPECT_EQ(string_compare_core(text_value("hello"), word, kCompareStrictEqual, false), 1);
}

// string_match_at tests whether the text from the value's index starts with the pattern; with w1
// at 1 that rest is Abc.
TEST_F(StringCompare, MatchingAtTheIndex) {
  Cell value = text_value("xAbc");
  value.w1 = 1;
  EXPECT_TRUE(string_match_at(value, text_value("ab"), kCompareEqual));
  EXPECT_FALSE(string_match_at(value, text_value("ab"), kCompareStrictEqual));
  EXPECT_TRUE(string_match_at(value, text_value(""), kCompareEqual));
  EXPECT_FALSE(string_match_at(value, text_value("abcd"), kCompareEqual));
  // A char matches as one code point, folded like text unless the code is strict.
  EXPECT_TRUE(string_match_at(value, make_cell(Type::char_, 0, 'a'), kCompareEqual));
  EXPECT_FALSE(string_match_at(value, make_cell(Type::char_, 0, 'a'), kCompareStrictEqual));
  // An integer is not matched, though its number is the code of the A at the index.
  EXPECT_FALSE(string_match_at(value, make_cell(Type::integer, 0, 'A'), kCompareEqual));
  // Index 4 is the tail of xAbc, where no char remains to match.
  value.w1 = 4;
  EXPECT_FALSE(string_match_at(value, make_cell(Type::char_, 0, 'c'), kCompareEqual));
}

}  // namespace
}  // namespace qel
