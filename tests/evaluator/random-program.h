// random-program.h: what the random-program tests share: a seeded choice, expressions and blocks
// made of the operands, operators and statements of each test's grammar, and the outcome of a run
// in each of the evaluator's modes.
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "datatypes/scalars/integer.h"
#include "eval-fixture.h"
#include "evaluator/error.h"
#include "runtime/call-trace.h"
#include "runtime/shortcuts.h"

namespace qel::testing {

class RandomProgram {
 public:
  explicit RandomProgram(uint32_t seed) : random_(seed) {}
  virtual ~RandomProgram() = default;

 protected:
  int pick(int n) { return static_cast<int>(random_() % static_cast<uint32_t>(n)); }

  virtual std::string operand(int depth) = 0;
  virtual std::string op() = 0;
  virtual std::string statement(int depth) = 0;

  // An operand and up to two operators, each with its right operand.
  std::string expression(int depth) {
    std::string text = operand(depth);
    for (int n = pick(3); n > 0; --n) text += " " + op() + " " + operand(depth);
    return text;
  }

  // One to `most` statements.
  std::string block(int depth, int most) {
    std::string text;
    for (int n = 1 + pick(most); n > 0; --n) text += " " + statement(depth);
    return text;
  }

 private:
  std::mt19937 random_;
};

// How the evaluator runs a program: compiled code (with the shortcuts), the shortcuts and plans
// without compiled code, or the general evaluator alone.
enum class Mode { compiled, planned, general };

class RandomProgramTest : public EvalTest {
 protected:
  void TearDown() override {
    shortcuts_enabled = true;
    compiling_enabled = true;
    EvalTest::TearDown();
  }

  // What a run gave, as text: the molded value; or the error with its arguments, the expression
  // it was made in, the call it names as Where and the calls of the stack; or another exit.
  static std::string outcome_of(const std::string& program, Mode mode) {
    shortcuts_enabled = mode != Mode::general;
    compiling_enabled = mode == Mode::compiled;
    Cell* top = value_stack.top;
    const Cell block = load(program);
    const uint32_t depth = call_stack_depth();
    std::string text;
    const Caught caught = trap_errors([&]() -> Status {
      QEL_TRY(eval_block(block, false));
      text = mold(*stack_last_value());
      return {};
    });
    if (caught.taken == kThrowError) {
      const Cell error = *stack_last_value();
      text = "error " + error_name(last_built.id);
      // A runaway recursion stops where the first of the value stack and the machine stack runs
      // out; the machine stack's share of a level differs between the modes (and more under the
      // address checker), so the place it stops is not part of the outcome.
      if (text != "error internal/stack-overflow") {
        for (const Cell& arg : last_built.args) text += " " + mold(arg);
        text += " near " + mold(last_built.near) + " where " + mold(error_field(error, ErrorField::where));
        const Cell& stack = error_field(error, ErrorField::stack);
        if (cell_type(stack) == Type::integer) {
          Cell calls = *block_push_new(8);
          stack_collect_calls(2, calls, static_cast<uint32_t>(integer_value(stack)));
          text += " calls " + mold(calls);
        }
      }
    } else if (caught.taken || !caught.passed.ok()) {
      text = "exit " + std::to_string(caught.taken ? caught.taken : caught.passed.code());
    }
    EXPECT_EQ(call_stack_depth(), depth) << "frames left on the call stack";
    value_stack.top = top;
    shortcuts_enabled = true;
    compiling_enabled = true;
    return text;
  }

  // Runs `count` programs of a maker in every mode, expecting one outcome of each; answers how
  // many ended in an error, or -1 when one differed.
  template <class Maker>
  static int errors_of_same_outcomes(Maker& maker, int count) {
    int errors = 0;
    for (int i = 0; i < count; ++i) {
      const std::string program = maker.program();
      const std::string compiled = outcome_of(program, Mode::compiled);
      const std::string planned = outcome_of(program, Mode::planned);
      const std::string general = outcome_of(program, Mode::general);
      EXPECT_EQ(compiled, planned) << program;
      EXPECT_EQ(compiled, general) << program;
      if (compiled != planned || compiled != general) return -1;
      errors += compiled.starts_with("error");
    }
    return errors;
  }
};

}  // namespace qel::testing
