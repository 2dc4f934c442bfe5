// words-test.cpp: the word family: compare by code across kinds and contexts, form and mold,
// index?, make and to, and the angle reduction.
#include "eval-fixture.h"

#include <cmath>

#include "evaluator/words.h"
#include "runtime/text/string-core.h"

namespace qel::testing {
namespace {

class WordsTest : public EvalTest {};

TEST_F(WordsTest, CompareByCodeAcrossKindsAndContexts) {
  // These are the global a and A, plus the lit-word and set-word forms of a.
  const Cell a = global_word("a");
  const Cell big_a = global_word("A");
  const Cell lit_a = global_word("a", Type::lit_word);
  const Cell set_a = global_word("a", Type::set_word);
  // This word has a's symbol but the context of the function value, at index 0, so it differs from
  // the global a only in its binding.
  const Cell other = make_cell(Type::word, run("func [a] [a]").value.w1, a.w2, 0);  // a in a function
  // An issue made with a's symbol stays unresolved in the global context, so it cannot be mixed
  // with words.
  const Cell issue_a = make_cell(Type::issue, global_context(), a.w2, kUnresolved);
  struct Row {
    Cell x, y;
    int32_t code;
    bool equal;
  };
  // Equal ignores case and kind. Strict-equal needs the same spelling and kind. Same also needs
  // the same binding. PathCase is case-sensitive and lets a word match a lit-word but not a
  // set-word. Path does the same without case.
  const Row rows[] = {
      {a, big_a, kCompareEqual, true},         {a, set_a, kCompareEqual, true},
      {a, big_a, kCompareStrictEqual, false},  {a, lit_a, kCompareStrictEqual, false},
      {a, a, kCompareStrictEqual, true},       {a, other, kCompareSame, false},
      {a, a, kCompareSame, true},              {a, lit_a, kCompareSame, false},
      {a, lit_a, kComparePathCase, true},      {a, big_a, kComparePathCase, false},
      {a, set_a, kComparePathCase, false},     {set_a, set_a, kComparePathCase, true},
      {a, big_a, kComparePath, true},          {lit_a, big_a, kComparePath, true},
      {a, set_a, kComparePath, false},         {set_a, global_word("A", Type::set_word), kComparePath, true},
      {issue_a, issue_a, kCompareEqual, true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(compare_values(row.x, row.y, row.code), row.equal)
        << mold(row.x) << " " << mold(row.y) << " code " << row.code;
  // word_compare answers kNotComparable for an issue and a word, in either order.
  EXPECT_EQ(word_compare(issue_a, a, kCompareEqual), kNotComparable);
  EXPECT_EQ(word_compare(a, issue_a, kCompareEqual), kNotComparable);
  // For an equality test compare_values turns kNotComparable into false, but an ordering of the
  // two raises script/invalid-compare.
  EXPECT_FALSE(compare_values(a, issue_a, kCompareEqual));
  // The error leaves compare_values before it returns, so the value stack's top is saved here and
  // restored after the trap.
  Cell* top = value_stack.top;
  EXPECT_EQ(trap_errors([&] { compare_values(issue_a, a, kCompareLesser); }).taken, kThrowError);
  EXPECT_EQ(last_built.id, error_id("script", "invalid-compare"));
  value_stack.top = top;
  // An ordering returns a signed result: a sorts before b, so it is negative.
  EXPECT_LT(word_compare(a, global_word("b"), kCompareLesser), 0);
}

TEST_F(WordsTest, FormAndMoldWriteTheSpellingWithTheKindsMarks) {
  struct Row {
    Type kind;
    const char* molded;
  };
  const Row rows[] = {{Type::word, "ab"},        {Type::set_word, "ab:"},   {Type::lit_word, "'ab"},
                      {Type::get_word, ":ab"},   {Type::refinement, "/ab"}, {Type::issue, "#ab"}};
  for (const Row& row : rows) {
    const Cell word = global_word("ab", row.kind);
    EXPECT_EQ(mold(word), row.molded);
    EXPECT_EQ(form(word), "ab");
    // The budget comes down by every character written.
    Cell buffer;
    string_make_at(buffer, 8);
    // The mold action starts with a budget of 10 and returns what is left. For "'ab", 3 characters
    // are written, so 7 comes back.
    const int32_t left = lookup_action_for_value<Act::Mold>(word)(word, buffer, false, false, false, true, 10, 0);
    EXPECT_EQ(left, 10 - static_cast<int32_t>(std::strlen(row.molded))) << row.molded;
  }
  // /part 8 stops after eight characters, which is the cut inside the block after "cd:".
  EXPECT_EQ(text_of(run("mold/part [ab: cd: ef:] 8").value), "[ab: cd:");
}

TEST_F(WordsTest, IndexOfAnUnresolvedWordIsNone) {
  // index? is one-based: the global word's slot in w3 plus one.
  EXPECT_EQ(eval_mold("index? 'a"), std::to_string(global_word("a").w3 + 1));
  // A word whose index is kUnresolved has no slot, so index? returns none.
  const Cell unresolved = make_cell(Type::word, global_context(), symbol_intern_cstring("fresh"), kUnresolved);
  EXPECT_EQ(mold(call_action(Act::IndexQ, std::array{unresolved})), "none");
  stack_drop(1);
}

TEST_F(WordsTest, MakeAndToFromEverySourceBuiltHere) {
  expect_molds({
      {"to word! integer!", "integer"},
      {"to set-word! 'ab", "ab:"},
      {"to lit-word! pick [ab:] 1", "'ab"},
      {"make get-word! true", ":true"},
      {"to word! false", "false"},
      {"to refinement! 'x", "/x"},
      {"to issue! 'x", "#x"},
      {"to issue! pick [/x] 1", "#x"},
      {"to issue! integer!", "#integer"},
  });
  // Only words, datatypes, logic values and text convert to a word. An integer or a block is
  // refused as a bad argument.
  EXPECT_ERROR(run("to word! 1"), "script", "bad-to-arg");
  EXPECT_ERROR(run("to word! [a]"), "script", "bad-to-arg");
  // Text is read by the lexer's one-value scan.
  EXPECT_EQ(eval_mold("to word! \"a\""), "a");
  EXPECT_ERROR(run("to word! \"a b\""), "script", "invalid-chars");
  // An issue takes text unchanged, spaces included.
  EXPECT_EQ(eval_mold("to issue! \"x y\""), "#x y");
  // This is the text "ab" at index 1. The issue is built from the series' position onward, so it
  // becomes #b.
  Cell from_index = run("\"ab\"").value;
  from_index.w1 = 1;
  define("b-of-ab", from_index);
  EXPECT_EQ(eval_mold("make issue! b-of-ab"), "#b");
  // An issue made from text is always placed in the global context and left unresolved.
  const Cell issue = run("to issue! \"x y\"").value;
  EXPECT_EQ(issue.w1, global_context());
  EXPECT_EQ(issue.w3, kUnresolved);
}

TEST_F(WordsTest, TextIsScannedSoWhatSpellsNoWordIsRefusedAsSuch) {
  // Text the lexer refuses, or reads as another type, is invalid-chars; the spelling of an issue
  // or refinement that reads as no word cannot be converted. No syntax error either way.
  expect_errors({
      {"to word! \"12a\"", "script/invalid-chars", {}},
      {"make word! \"12a\"", "script/invalid-chars", {}},
      {"to word! \"[\"", "script/invalid-chars", {}},
      {"to word! \"{\"", "script/invalid-chars", {}},
      {"to lit-word! \"1.5e\"", "script/invalid-chars", {}},
      {"to word! \"a:b\"", "script/invalid-chars", {}},
      {"to word! \"1.2.3\"", "script/invalid-chars", {}},
      {"to word! \"1\"", "script/invalid-chars", {}},
      {"to word! \"\"", "script/invalid-chars", {}},
      {"to word! #12", "script/bad-to-arg", {"word!", "#12"}},
      {"to word! to issue! \"[\"", "script/bad-to-arg", {"word!", "#["}},
      {"to set-word! to issue! \"a:b\"", "script/bad-to-arg", {"set-word!", "#a:b"}},
  });
  // The one-value scan drops a word's set, get or lit marks and surrounding spaces, keeping only
  // its spelling. An issue spelled "a:" therefore becomes :a.
  expect_molds({
      {"to word! \"a:\"", "a"},
      {"to set-word! \":a\"", "a:"},
      {"to word! \" 'a \"", "a"},
      {"to get-word! to issue! \"a:\"", ":a"},
  });
}

TEST_F(WordsTest, ConvertingBetweenKindsKeepsTheBinding) {
  // The word gets the function value's context at index 0. Converting it must keep both fields.
  const Cell function = run("g: func [a] [a]").value;
  define("bound", make_cell(Type::word, function.w1, symbol_intern_cstring("a"), 0));
  const Cell set = run("to set-word! bound").value;
  EXPECT_EQ(cell_type(set), Type::set_word);
  EXPECT_EQ(set.w1, function.w1);
  EXPECT_EQ(set.w3, 0u);
}

TEST_F(WordsTest, TheScannerSeamReadsTextIntoWords) {
  // The replacement scanner makes a global word of the text's raw bytes, whatever they are.
  set_word_text_scanner([](const Cell& text, Type) {
    return global_word(std::string(reinterpret_cast<const char*>(series_buffer(text.w2)->head_address()),
                                   series_buffer_length(text.w2)),
                       Type::word);
  });
  EXPECT_EQ(eval_mold("to set-word! \"ab\""), "ab:");
  EXPECT_EQ(eval_mold("to word! pick [/x] 1"), "x");
  // A scanner result that is not a word is refused as invalid-chars.
  set_word_text_scanner([](const Cell&, Type) { return integer_cell(1); });
  EXPECT_ERROR(run("to word! \"1\""), "script", "invalid-chars");
  // The seam is reset to null before the test ends, so the lambda does not stay installed for
  // later tests.
  set_word_text_scanner(nullptr);
}

TEST_F(WordsTest, AnglesReduceByMode) {
  constexpr double kPi = 3.141592653589793;
  // Mode 2 reduces to within ±180 degrees: 270 becomes -90, 450 becomes 90, and -270 becomes 90.
  EXPECT_DOUBLE_EQ(angle_to_radians(270, 2), -90 * kPi / 180);
  EXPECT_DOUBLE_EQ(angle_to_radians(450, 2), 90 * kPi / 180);
  // Mode 0 reduces by half turns: 135 becomes -45 and -135 becomes 45. Mode 1 leaves 135 as it is.
  EXPECT_DOUBLE_EQ(angle_to_radians(135, 0), -45 * kPi / 180);
  EXPECT_DOUBLE_EQ(angle_to_radians(-135, 0), 45 * kPi / 180);
  EXPECT_DOUBLE_EQ(angle_to_radians(135, 1), 135 * kPi / 180);
  EXPECT_DOUBLE_EQ(angle_to_radians(-270, 2), 90 * kPi / 180);
}

}  // namespace
}  // namespace qel::testing
