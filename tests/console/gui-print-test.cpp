// gui-print-test.cpp: the GUI console's print hooks: what reaches the terminal's vprint from
// print, prin and the runtime's own messages, with tracing kept off the terminal's code.
#include <string>

#include "runtime/print-hooks.h"
#include "tests/console/terminal-fixture.h"

namespace qel::testing {
namespace {

std::string other_hook;
void capture(const Cell& text, bool newline) {
  other_hook += EvalTest::text_of(text);
  if (newline) other_hook += '\n';
}

class GuiPrintTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    other_hook.clear();
    print_hooks_add(capture, nullptr);
  }
  void TearDown() override {
    print_hooks_remove(capture, nullptr);
    TerminalTest::TearDown();
  }

  // Starts the console with vprint recording what it is handed (in `handed`) before it does
  // its work.
  static void start_recording_console() {
    ASSERT_EQ(qel_mold(R"(handed: copy []
        make-console: :make-gui-console
        make-gui-console: func [/local ctx] [
          ctx: make-console
          real-vprint: :ctx/terminal/vprint
          ctx/terminal/vprint: func [str [string!] lf? [logic!]] [
            append handed reduce [copy str lf?]
            real-vprint str lf?
          ]
          ctx
        ]
        none)"),
              "none");
    start_console();
  }
};

TEST_F(GuiPrintTest, PrintsAndPrinsReachVprintWithTheirLineEnds) {
  start_recording_console();
  EXPECT_EQ(qel_mold(R"(print "héllo" prin "x" handed)"), R"(["h?llo" true "x" false])");
  EXPECT_EQ(qel_mold(R"((pick t/lines (length? t/lines) - 1) = "héllo")"), "true");
  // the other hooks still get every text
  EXPECT_EQ(other_hook, "h?llo\nx");  // its test capture shows no character past ASCII
}

// A runtime message arrives as bytes with its own line end: decoded, ill-formed UTF-8 as
// U+FFFD, handed on as a prin, and its line feed ends its line.
TEST_F(GuiPrintTest, RuntimeMessagesAreDecodedAndEndTheirLine) {
  start_recording_console();
  print_hooks_run_cstr("x\xFFy\n", 4, 0);
  EXPECT_EQ(qel_mold(R"q(reduce [first handed second handed (first handed) = rejoin ["x" #"^(FFFD)" "y^/"]])q"),
            R"(["x?y^/" false true])");
  EXPECT_EQ(qel_mold(R"q(reduce [(pick t/lines (length? t/lines) - 1) = rejoin ["x" #"^(FFFD)" "y"] last t/lines])q"),
            R"([true ""])");
  // the text cell is reused: a second message is no worse off for the first
  print_hooks_run_cstr("ok\n", 3, 0);
  EXPECT_EQ(qel_mold(R"q(reduce [pick t/lines (length? t/lines) - 1 (pick t/lines (length? t/lines) - 2) = rejoin ["x" #"^(FFFD)" "y"]])q"),
            R"(["ok" true])");
}

// Tracing a print traces none of the terminal's code, and tracing is on again after it.
TEST_F(GuiPrintTest, TheTerminalsCodeIsNeverTraced) {
  start_console();
  EXPECT_EQ(qel_mold(R"(calls: copy [] on?: none
      do/trace [print "traced" on?: tracing?] func [e c o v r f] [[call] append calls r]
      reduce [on? to logic! find calls 'print to logic! find calls 'vprint to logic! find calls 'add-line last t/lines])"),
            R"([true true false false "traced"])");
}

// Registering twice adds nothing: each print reaches vprint once.
TEST_F(GuiPrintTest, RegisteringTwiceAddsNothing) {
  start_recording_console();
  EXPECT_EQ(qel_mold(R"(gui-console-ctx/add-gui-print clear handed print "once" handed)"), R"(["once" true])");
}

}  // namespace
}  // namespace qel::testing
