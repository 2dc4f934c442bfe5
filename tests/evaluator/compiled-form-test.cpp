// compiled-form-test.cpp: random programs give the same values, errors, Where and Near lines and
// call stacks with blocks run by their compiled form, by the general evaluator with its
// shortcuts, and by the general evaluator alone; programs rebind, redefine and change the code
// between and during runs.
#include <string>

#include "random-program.h"

namespace qel::testing {
namespace {

// Programs over a few global words and functions, called again and again from loops so that
// their bodies and the loops' bodies run compiled: calls with refinements and early returns,
// recursion, conditionals with literal branches and parens inside them, any and all over
// expressions that break, raise or call, in-place arithmetic
// that overflows or meets other types, operators redefined, routines called with machine values
// and with cells, callees replaced by other functions, natives, routines or values that are not
// functions, code blocks run by `do` and by loops
// whose cells are changed (their branches' too) between runs and by themselves while they run,
// loops that break and continue, and blocks bound to another context and back.
class ProgramMaker : public RandomProgram {
 public:
  explicit ProgramMaker(uint32_t seed) : RandomProgram(seed) {}

  std::string program() {
    std::string text =
        "a: 1 b: 2 c: 3 d: 4 u: 1 v: 2 w: 3"
        " o: make object! [a: 10 b: 20 p: 1]"
        " h: make object! [p: 0 n: 0 on-change*: func [x old new] [if x = 'p [n: n + 1]]]"
        " pl: make op! :add"
        " k: func [x y] [x + y]"
        " fib: func [n] [either n < 2 [n] [(fib n - 1) + (fib n - 2)]]"
        " r: func [n /by m] [if by [return n * m] either n > 3 [n - 1] [n + 1]]"
        " g: func [n /local t] [t: 0 loop n [t: t + n if t > 5 [break]] t]"
        " deep: func [n] [either n = 0 [0] [1 + deep n - 1]]"
        " m: func [x y] [unless x < y [return x - y] either x = y [x] [if y [y - x]]]"
        " e: [u: u + 1 w: w pl u]"
        " s: [v: v - 1 poke s 4 u]"
        " xb: [u: u - 1 (k u 1)] xp: to paren! [k 1 u] x: compose/deep/only [either u > 2 (xb) [w: w + (xp)]]"
        " y: [a: a + 1 if a > 3 [b: (r a) + b] c: c + (g 2)]";
    for (int n = 4 + pick(10); n > 0; --n) text += " " + statement(2);
    return text + " reduce [a b c d u v w o/p o/a h/p h/n e s x y]";
  }

 private:
  std::string var() { return std::string(1, "abcduvw"[pick(7)]); }

  std::string atom() {
    switch (pick(150)) {
      case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7: case 16: case 17: case 18: case 19: case 20:
      case 21: case 22: case 23: case 24: case 25: case 26: return std::to_string(pick(10) - 3);
      case 8: return pick(2) ? "2147483647" : "-2147483647";
      case 9: return "1.5";
      case 10: return "\"s\"";
      case 11: return "none";
      case 12: case 13: return "o/p";
      case 14: return "o/a";
      case 15: return "zz";  // no value
      default: return var();
    }
  }

  std::string op() override {
    static const char* const ops[] = {"+", "-", "*", "+", "-", "pl"};
    return ops[pick(6)];
  }

  std::string condition(int depth) {
    static const char* const comparisons[] = {"<", ">", "=", "<>"};
    return expression(depth) + " " + comparisons[pick(4)] + " " + operand(0);
  }

  std::string call() {
    switch (pick(11)) {
      case 9: return "shift-left " + operand(0) + " " + std::to_string(pick(4));
      case 10: return "(either integer? " + operand(0) + " [1] [" + operand(0) + "])";
      case 7: return "m " + operand(0) + " " + operand(0);
      case 0: return "k " + operand(0) + " " + operand(0);
      case 1: return "r " + operand(0);
      case 2: return "r/by " + operand(0) + " " + operand(0);
      case 3: return "(g " + std::to_string(pick(4)) + ")";
      case 4: return "(fib " + std::to_string(pick(8)) + ")";
      case 5: return "(deep " + std::to_string(pick(30)) + ")";
      case 6: return "do " + std::string(pick(2) ? "e" : "x");
      default: return "add " + operand(0) + " " + operand(0);
    }
  }

  std::string operand(int depth) override {
    if (depth > 0) {
      switch (pick(9)) {
        case 0: return "(" + expression(depth - 1) + ")";
        case 1: return call();
        case 2: return "(either " + condition(depth - 1) + " [" + expression(depth - 1) + "] [" + atom() + "])";
        case 3: return "(any [" + condition(depth - 1) + " " + (pick(2) ? var() : call()) + "])";
        case 4: return "(all [" + operand(depth - 1) + " " + condition(0) + " " + var() + "])";
        // Unparenthesized: an operator after it takes the block for its left operand.
        case 5: return "any [" + var() + "]";
      }
    }
    return atom();
  }



  // A change to code: a cell of a code block or of a branch inside one, its shape, its binding.
  std::string edit() {
    switch (pick(10)) {
      case 0: return "poke e 3 '" + std::string(pick(2) ? "-" : "*");
      case 1: return "poke e 2 " + atom();
      case 2: return "poke x 2 " + std::string(pick(2) ? "'w" : "5");
      case 3: return "change next xb " + std::string(pick(2) ? "'w" : "[3]");
      case 4: return "append xb [u: u]";
      case 5: return "bind e o";
      case 6: return "bind y o";
      case 7: return "bind e 'a bind y 'a";
      case 8: return "poke y 5 '" + std::string(pick(2) ? "b" : "a");
      default: return pick(2) ? "remove back tail xb" : "poke xp 1 '" + std::string(pick(2) ? "r" : "add");
    }
  }

  // A callee or an operator given another value.
  std::string redefinition() {
    switch (pick(13)) {
      case 11: return "k: :shift-left";
      case 12: return "r: :integer?";
      // Callees that change the code calling them, while it runs.
      case 8: return "k: func [x y] [" + edit() + " x + y]";
      case 9: return "r: func [n /by m] [poke y 3 '" + std::string(pick(2) ? "-" : "pl") + " n]";
      case 10: return "k: func [x y] [bind xb o x * y]";
      case 0: return "k: func [x y] [if x > y [return x] y]";
      case 1: return "k: func [x] [x * 2]";
      case 2: return "k: :multiply";
      case 3: return "k: 5";
      case 4: return "pl: make op! :" + std::string(pick(2) ? "subtract" : "multiply");
      case 5: return "r: func [n /by m] [either by [n - m] [n]]";
      case 6: return "fib: func [n] [either n < 3 [1] [(fib n - 1) + (fib n - 2)]]";
      default: return "k: func [x y] [k: func [x y] [x - y] x * y]";
    }
  }

  std::string statement(int depth) override {
    const std::string counter = "t" + std::to_string(depth);
    switch (pick(depth > 0 ? 20 : 4)) {
      case 0: case 1: return var() + ": " + expression(depth);
      case 2: return var() + ": " + call();
      case 3: return "o/p: " + expression(0);
      case 4: return "loop " + std::to_string(1 + pick(4)) + " [" + block(depth - 1, 3) + "]";
      case 5: return "loop 4 [" + block(depth - 1, 3) + " " + edit() + " do x do e do y]";
      case 6: return "loop 4 [" + block(depth - 1, 3) + " " + redefinition() + " " + call() + "]";
      case 7: return edit();
      case 8: return redefinition();
      case 9: return "loop 2 [do e do x do y do s]";
      case 10: return "if " + condition(depth - 1) + " [" + block(depth - 1, 3) + "]";
      case 16: return "unless " + (pick(2) ? condition(depth - 1) : atom()) + " [" + block(depth - 1, 3) + "]";
      case 11: return "h/p: " + expression(0);
      // Loops long enough to run their compiled bodies turn after turn.
      case 12: return "repeat i 5 [" + block(depth - 1, 3) + " if " + condition(0) + " [continue] " + block(depth - 1, 2) + "]";
      case 13: return counter + ": 0 while [" + counter + " < 5] [" + counter + ": " + counter + " + 1 " + block(depth - 1, 3) +
                      " if " + condition(0) + " [break]]";
      case 14: return "foreach i [1 2 3 4 5] [" + block(depth - 1, 3) + "]";
      // The expressions of any and all: statements, parens, loops that break out of them.
      case 17: return var() + ": any [" + condition(0) + block(depth - 1, 2) + " (" + var() + ")]";
      case 18: return "repeat i 4 [if all [i > 1 " + condition(0) + "] [break] " + var() + ": all [" + block(depth - 1, 2) + "]]";
      default: return var() + ": either " + condition(depth - 1) + " [" + block(depth - 1, 3) + "] [" +
                      block(depth - 1, 3) + "]";
    }
  }
};

using CompiledFormTest = RandomProgramTest;

TEST_F(CompiledFormTest, RandomProgramsGiveTheSameOutcomeCompiledAndNot) {
  // The torture mode moves every buffer at every safe point: a few programs suffice there.
  const int programs = collector_torture() ? 4 : 80;
  for (uint32_t seed : {11u, 12u, 13u}) {
    ProgramMaker maker(seed);
    const int errors = errors_of_same_outcomes(maker, programs);
    ASSERT_GE(errors, 0) << seed;
    // The grammar reaches both ends: values and errors.
    if (programs == 80) {
      EXPECT_GT(errors, 5) << seed;
      EXPECT_LT(errors, 75) << seed;
    }
  }
}

}  // namespace
}  // namespace qel::testing
