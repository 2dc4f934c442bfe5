// native-test.cpp: native!, action! and op! values: the start-up's values, make, reflect, form,
// mold and compare, and the entry table.
#include "eval-fixture.h"

#include "evaluator/argument-fetch.h"
#include "evaluator/function.h"
#include "evaluator/native-table.h"
#include "evaluator/native.h"
#include "evaluator/native-specs.h"
#include "evaluator/spec-table.h"

namespace qel::testing {
namespace {

class NativeTest : public EvalTest {
 protected:
  // Whether the spec says what the function does, and what each parameter and refinement is: a
  // non-empty doc string first and after each of them (after its type block when it has one).
  static ::testing::AssertionResult documents_itself(const Cell& spec) {
    // The spec block is read from its position w1 up to the buffer length of w2, so the doc checks
    // below never read past the block's last cell.
    const uint32_t end = series_buffer_length(spec.w2);
    // A doc counts only if the cell is in range, is a string! and has text; an empty string fails
    // the check.
    auto doc_at = [&](uint32_t i) {
      return i < end && cell_type(*block_cell_at(spec, i)) == Type::string && !text_of(*block_cell_at(spec, i)).empty();
    };
    // The function's own description must be the first cell at the spec's position, before any
    // parameter.
    if (!doc_at(spec.w1)) return ::testing::AssertionFailure() << "no doc string of its own";
    for (uint32_t i = spec.w1 + 1; i < end; ++i) {
      const Type type = cell_type(*block_cell_at(spec, i));
      // Only words, lit-words, get-words and refinements name parameters; strings and type blocks
      // are skipped here because they are checked as part of the item before them.
      if (type != Type::word && type != Type::lit_word && type != Type::get_word && type != Type::refinement) continue;
      // For `a [integer!] "doc"`, with `a` at i the block sits at i+1 and the doc at i+2; for
      // `/all "doc"` the doc is at i+1.
      const uint32_t doc = i + 1 < end && cell_type(*block_cell_at(spec, i + 1)) == Type::block ? i + 2 : i + 1;
      if (!doc_at(doc)) return ::testing::AssertionFailure() << "no doc string after item " << i - spec.w1;
    }
    return ::testing::AssertionSuccess();
  }
};

TEST_F(NativeTest, StartUpDefinesNativesWithEntriesActionsOperatorsAndTypesets) {
  for (const char* name : {"func", "function", "does", "has", "exit", "return", "if", "do", "catch", "parse", "call",
                           "browse"})
    EXPECT_EQ(cell_type(value_of(name)), Type::native) << name;
  uint32_t actions = 0;
  // Slots without a word are skipped, so the count of 59 covers only named actions; each one's
  // value must be an action! whose w1 is its own slot.
  for (uint32_t slot = 1; slot <= kActionSlots; ++slot) {
    if (!action_slot_has_word(slot)) continue;
    const Cell value = value_of(action_text::item(action_spec(act_of_slot(slot)).text, 0));
    EXPECT_EQ(cell_type(value), Type::action);
    EXPECT_EQ(value.w1, slot);
    ++actions;
  }
  EXPECT_EQ(actions, 59u);
  for (const char* name : {"+", "-", "*", "/", "%", "**", "and", "or", "xor"})
    EXPECT_EQ(cell_type(value_of(name)), Type::op) << name;
  // number! is compared by its mold against a typeset built from the three numeric types.
  EXPECT_EQ(mold(value_of("number!")), mold(run("make typeset! [integer! float! percent!]").value));
  EXPECT_EQ(cell_type(value_of("integer!")), Type::datatype);
  EXPECT_EQ(cell_type(value_of("any-type!")), Type::typeset);
}

TEST_F(NativeTest, EveryNativeSpecReads) {
  // Each of the 107 specs reads and describes its parameters (the ones without entries too).
  for (const NativeSpec& spec : kNativeSpecs) {
    const Cell block = spec_block_from_text(spec.spec);
    // The block is appended to the root slots before the native is built from it, so a collection
    // during the build still reaches it.
    root_slot_append(block);
    // Each spec is built as a native of slot 1 with entry 0, so only the reading of the spec is
    // tested, whether or not the native has an entry.
    const Cell value = native_value_build(Type::native, 1, block, 0);
    EXPECT_LE(arg_description(value).refinement_count, 10u) << spec.name;
  }
  EXPECT_EQ(arg_description(value_of("func")).fixed_count, 2u);
  EXPECT_EQ(arg_description(value_of("find")).refinement_count, 11u);
}

TEST_F(NativeTest, EveryNativeAndActionDocumentsItselfItsArgumentsAndRefinements) {
  for (uint32_t slot = 1; slot <= kNamedNatives; ++slot) {
    if (!native_entry(slot)) continue;
    EXPECT_TRUE(documents_itself(function_spec_block(canonical_value(Type::native, slot)))) << kNativeSpecs[slot - 1].name;
  }
  for (uint32_t slot = 1; slot <= kActionSlots; ++slot) {
    if (!action_slot_has_word(slot)) continue;
    EXPECT_TRUE(documents_itself(function_spec_block(canonical_value(Type::action, slot))))
        << action_text::item(action_spec(act_of_slot(slot)).text, 0);
  }
}

// An action's spec shows the datatypes that implement it, but a call is judged as before: the
// action table refuses a value of another datatype once every argument is fetched, with the
// same error; make and to still take a datatype! naming the type.
TEST_F(NativeTest, TheTypesAnActionShowsDoNotCheckItsCalls) {
  // The third item of append's spec is the type block of its first parameter, listing the
  // datatypes that implement append.
  EXPECT_EQ(eval_mold("third reflect :append 'spec"), "[any-block! string! file! url! bitset! vector! binary! tag! email! port!]");
  // x becoming 1 shows that the second argument was evaluated before the call was refused.
  expect_molds({
      {"x: 0 try [append 1 (x: 1 2)] x", "1"},
      {"x: 0 try [negate (x: 1 \"a\")] x", "1"},
      {"make integer! \"12\"", "12"},
      {"to string! 12", "\"12\""},
  });
  expect_errors({{"append 1 2", "script/expect-arg", {"append", "integer!", "series"}},
                 {"length? 1", "script/expect-arg", {"length?", "integer!", "series"}}});
}

TEST_F(NativeTest, ReflectFormMoldAndOperators) {
  // The body of a native, action or op molds as its slot: add and + share slot 11, and slot 16
  // makes a native that behaves like does, so e returns 7. Operators run left to right with no
  // precedence: (7 - 2) * 3 is 15.
  expect_molds({
      {"reflect :add 'body", "11"},
      {"reflect :func 'body", "14"},
      {"reflect :+ 'body", "11"},
      {"second reflect :negate 'spec", "number"},
      {"reflect make op! func [a b] [a - b] 'body", "[a - b]"},
      {"tens: make op! func [a b] [a * 10 + b] 1 tens 2", "12"},
      {"make op! func [a 'b] [b] 1", "1"},
      {"7 - 2 * 3", "15"},
      {"7 % 4 + 1", "4"},
      {"2 ** 3", "8"},
      {"true and false", "false"},
      {"true xor false", "true"},
      {"5 or 2", "7"},
      {"d: make native! [[\"doc\" code [block!]] 16] e: d [7] e", "7"},
  });
  EXPECT_EQ(form(value_of("add")), "?action?");
  EXPECT_EQ(form(value_of("func")), "?native?");
  EXPECT_EQ(form(value_of("+")), "?op?");
  EXPECT_TRUE(mold(value_of("+")).starts_with("make op! [\"Returns the sum of two values\" value1 ["))
      << mold(value_of("+"));
  EXPECT_EQ(mold(run("make op! func [a b] [a]").value), "make op! func [a b] [a]");
  EXPECT_EQ(mold(run("make native! [[body] 16]").value), "make native! [body]");
  // Reflecting an action's words is refused with internal/not-done.
  EXPECT_ERROR(run("reflect :add 'words"), "internal", "not-done");
}

TEST_F(NativeTest, MakeRefusesSlotsWithoutAnEntryAndLayoutsUnlikeTheCanonicalSpec) {
  // Slots 0, 1, 108 and 121 have no entry. The rest have the wrong layout: no spec, a get-word for
  // a word, an extra refinement, a missing /extern, a third item, or spec and slot swapped. An op
  // needs exactly two parameters, the first not a lit-word, and no refinements.
  expect_molds({
      {"make native! [[] 121]", "error script/bad-make-arg"},
      {"make native! [[] 108]", "error script/bad-make-arg"},
      {"make native! [[] 1]", "error script/bad-make-arg"},
      {"make native! [[] 0]", "error script/bad-make-arg"},
      {"make action! [[value] 7]", "error script/bad-make-arg"},
      {"make action! [[] 63]", "error script/bad-make-arg"},
      {"make native! [[] 16]", "error script/bad-make-arg"},
      {"make native! [[:body] 16]", "error script/bad-make-arg"},
      {"make native! [[body /extra] 16]", "error script/bad-make-arg"},
      {"make native! [[spec body] 15]", "error script/bad-make-arg"},
      {"make native! [[body] 16 1]", "error script/bad-make-arg"},
      {"make native! [16 [body]]", "error script/bad-make-arg"},
      {"make op! func [a b c] [a]", "error script/bad-op-spec"},
      {"make op! func ['a b] [a]", "error script/bad-op-spec"},
      {"make op! func [a] [a]", "error script/bad-op-spec"},
      {"make op! func [a b /x] [a]", "error script/bad-op-spec"},
      {"make op! 5", "error script/invalid-type"},
  });
  // A different spec of the right layout keeps the given spec for reflection.
  EXPECT_EQ(eval_mold("reflect make native! [[spec [block!] body [any-type!] /extern] 15] 'spec"),
            "[spec [block!] body [any-type!] /extern]");
  // Slot 11 is add's, so an action made on it with any two-parameter spec adds: 1 + 2 gives 3.
  EXPECT_EQ(eval_mold("a: make action! [[x y] 11] a 1 2"), "3");
}

TEST_F(NativeTest, ValuesOfOneSlotCompareEqual) {
  // A native made on slot 16 equals does, the value in that slot, even though it is built anew.
  const Cell made = run("make native! [[body] 16]").value;
  EXPECT_TRUE(compare_values(value_of("does"), made, kCompareEqual));
  EXPECT_FALSE(compare_values(value_of("does"), value_of("func"), kCompareEqual));
  EXPECT_TRUE(compare_values(value_of("does"), value_of("func"), kCompareNotEqual));
  // In a sort compare, does (slot 16) comes after func (slot 14), so the answer is 1.
  EXPECT_EQ(dispatch_compare(value_of("does"), value_of("func"), kCompareSort), 1);
  EXPECT_FALSE(compare_values(value_of("does"), value_of("add"), kCompareEqual));
}

TEST_F(NativeTest, AnOpOverAFunctionKeepsTheFunction) {
  const Cell function = run("g: func [a b] [a]").value;
  const Cell op = op_make_value(function);
  EXPECT_EQ(cell_type(op), Type::op);
  // Bits 16 to 23 of the op's header hold the type of the value it wraps, here function!.
  EXPECT_EQ(static_cast<Type>((op.header >> 16) & 0xFF), Type::function);
  // The op-self cell stored with the function keeps the function's w3, which ties the op to that
  // same function.
  EXPECT_EQ(function_more_cell(function, kMoreOpSelf)->w3, function.w3);
}

}  // namespace
}  // namespace qel::testing
