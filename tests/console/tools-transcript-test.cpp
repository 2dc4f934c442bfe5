// tools-transcript-test.cpp: the tools as a console user meets them: the profiler's report, and
// debugger sessions whose commands and answers arrive on standard input.
#include <gtest/gtest.h>

#include <regex>

#include "tools/case-driver/child-process.h"

namespace qel {
namespace {

using cases::ChildResult;
using cases::TemporaryDirectory;

// Runs the program in its command-line mode with `input` as standard input, in a fresh temporary
// home and an 80-column console environment; callers read only the output of the returned result.
ChildResult run_qel(const std::string& input) {
  TemporaryDirectory home;
  return cases::run_child({{QEL_BINARY, "--cli"}, input, cases::console_test_environment(80, home)});
}

// The output of a session: the command line, the answers to its "debug> " prompts, then the
// lines typed after it.
std::string debug_session(const std::string& command, const std::vector<std::string>& answers,
                          const std::string& after = "") {
  // Each answer takes a line of its own, so one is read at each "debug> " prompt. For example,
  // "debug [x: 5]" with {"c"} becomes "debug [x: 5]\nc\n". `after` is appended as it stands, so
  // callers end it with its own newline.
  std::string input = command + "\n";
  for (const std::string& answer : answers) input += answer + "\n";
  return run_qel(input + after).output;
}

// Whether `first` occurs in the text, and `second` after it.
bool in_order(const std::string& text, const std::string& first, const std::string& second) {
  // Searching for `second` from the end of the match of `first` means overlapping text does not
  // count. For example, in_order("abc", "ab", "b") is false: the search for "b" starts at index 2
  // and finds only "c".
  const size_t at = text.find(first);
  return at != std::string::npos && text.find(second, at + first.size()) != std::string::npos;
}

TEST(DebuggerSession, StopsShowTheEventAndTheCodeToRunThenContinue) {
  const std::string output = debug_session("debug [x: 5] print [\"x is\" x]", {"c"});
  EXPECT_TRUE(in_order(output, "-----> EVAL x:\nInput: x: 5\n", "debug> c\n")) << output;
  EXPECT_NE(output.find("debug> c\nx is 5\n"), std::string::npos) << output;
  // Stepping would give the literal 5 a stop of its own; after "c" the run goes on with no further
  // stop.
  EXPECT_EQ(output.find("-----> EVAL 5"), std::string::npos) << "continue stops no more\n" << output;
}

// With no answer left to read, every stop shows and the code runs on, as after empty answers.
TEST(DebuggerSession, TheEndOfInputStepsOn) {
  // With no answers the input is the command line alone, so standard input ends at the first
  // prompt.
  const std::string output = debug_session("debug [x: 5] print [\"x is\" x]", {});
  EXPECT_TRUE(in_order(output, "-----> SET x 5\n", "x is 5\n")) << output;
  EXPECT_EQ(output.find("(halted)"), std::string::npos) << output;
}

TEST(DebuggerSession, EmptyAnswersStepToTheCallOfAnAction) {
  // Six empty answers step from the start of the block to the action's call; the seventh, "c",
  // lets it finish.
  const std::string output = debug_session("debug [append [] 1]", {"", "", "", "", "", "", "c"});
  EXPECT_TRUE(in_order(output, "-----> OPEN append\n", "-----> CALL append (action!)\n")) << output;
}

TEST(DebuggerSession, CommandsChangeWatchesAndSettingsForTheRunOnly) {
  // The watch list is left as [b], and show-stack? is switched on and then off. The line typed
  // afterwards prints that setting once the run is over, and it is expected to be true again.
  std::string output = debug_session("debug [x: 5] print mold system/tools/watching",
                                     {"watch a b", "-watch a", "+s", "-s", "c"},
                                     "print system/tools/options/debug/show-stack?\n");
  EXPECT_NE(output.find("debug> c\n[b]\n"), std::string::npos) << output;
  EXPECT_NE(output.find("\ntrue\n"), std::string::npos) << output;
  output = debug_session("debug [x: 5]", {"help", "frobnicate", ":x", "c"});
  // The help text is expected word for word, including the tab left before the next prompt and the
  // reply to the unknown command.
  EXPECT_NE(output.find("debug> help\n"
                        "\t`help` or `?`: print a list of debugger's commands.\n"
                        "\t`next` or `n` or just ENTER: evaluate next value.\n"
                        "\t`continue` or `c`: exit debugging console but continue evaluation.\n"
                        "\t`quit` or `q`: exit debugger and stop evaluation.\n"
                        "\t`stack` or `s`: display the current calls and expression stack.\n"
                        "\t`parents` or `p`: display the parents call stack.\n"
                        "\t`:word`: outputs the value of `word`. If it is a `function!`, outputs the local context.\n"
                        "\t`:a/b/c`: outputs the value of `a/b/c` path.\n"
                        "\t`watch <word1> <word2>...`: watch one or more words. `w` can be used as shortcut for "
                        "`watch`.\n"
                        "\t`-watch <word1> <word2>...`: stop watching one or more words. `-w` can be used as "
                        "shortcut for `-watch`.\n"
                        "\t`+stack`  or `+s`: outputs expression stack on each new event.\n"
                        "\t`-stack`  or `-s`: do not output expression stack on each new event.\n"
                        "\t`+locals` or `+l`: output local context for each entry in the callstack.\n"
                        "\t`-locals` or `-l`: do not output local context for each entry in the callstack.\n"
                        "\t`+indent` or `+i`: indent the output of the expression stack.\n"
                        "\t`-indent` or `-i`: do not indent the output of the expression stack.\n"
                        "\tdebug> frobnicate\nUnknown command!\ndebug> :x\n"),
            std::string::npos)
      << output;
}

TEST(DebuggerSession, AnAnswerThatDoesNotLoadIsReportedAndAskedAgain) {
  // "[" cannot be loaded: its syntax error is printed, the prompt comes back, and "c" then lets
  // `print x` show 6.
  const std::string output = debug_session("debug [x: 6] print x", {"[", "c"});
  EXPECT_TRUE(in_order(output, "debug> [\n*** Syntax Error: ", "debug> c\n6\n")) << output;
}

TEST(DebuggerSession, LaterStopsFirstAtTheStopMarker) {
  const std::string output = debug_session("debug/later [a: 1 @stop b: 2]", {"c"});
  const size_t first = output.find("----->");
  // The 22 characters from the first stop marker are "-----> EVAL @stop\nInpu" (7 + 5 + 5 + 1 +
  // 4), so the first stop comes at @stop and not at `a: 1`.
  EXPECT_EQ(output.compare(first, 22, "-----> EVAL @stop\nInpu"), 0) << output;
}

TEST(DebuggerSession, AnErrorStopsOnceThenLeavesWithTheSettingsBack) {
  // The first "c" answers the ERROR stop and the second is left over, but the math error is still
  // reported. The debug options are then printed to check that they are back as before.
  const std::string output = debug_session("debug [1 / 0]", {"c", "c"}, "print mold values-of system/tools/options/debug\n");
  EXPECT_TRUE(in_order(output, "-----> ERROR make error! ", "*** Math Error: attempt to divide by zero\n")) << output;
  EXPECT_NE(output.find("[false true false false false]\n"), std::string::npos) << output;
}

// q halts: the command stops and the console takes the next one.
TEST(DebuggerSession, QuitStopsTheCommand) {
  // After "q" the rest of the command line does not run, so "after" never appears, and the console
  // goes on to read "print \"later\"".
  const std::string output = debug_session("debug [x: 1] print \"after\"", {"q"}, "print \"later\"\n");
  EXPECT_EQ(output.find("\nafter\n"), std::string::npos) << output;
  EXPECT_TRUE(in_order(output, "debug> q\n(halted)\n", ">> print \"later\"\nlater\n")) << output;
}

TEST(ProfilerReport, ResultLineThenOneRankedLinePerName) {
  const std::string output = run_qel("g: func [] [1] profile [g g]\nprofile [print \"x\"]\n").output;
  // The name column is padded: "g" is followed by exactly 16 spaces, then the count 2, then a time
  // made of digits, colons and dots.
  EXPECT_TRUE(std::regex_search(output, std::regex("\n== 1 \n\n#1   g {16}\\| 2 {10}\\| [0-9:.]+ *\n"))) << output;
  // "print" is followed by 12 spaces, so both rows pad the name to 17 characters (1 + 16 and 5 +
  // 12).
  EXPECT_TRUE(std::regex_search(output, std::regex("profile \\[print \"x\"\\]\nx\n#1   print {12}\\| 1 {10}\\| "))) << output;
}

}  // namespace
}  // namespace qel
