// line-editing-test.cpp: the console on a pseudo-terminal reads its lines through the line
// editor, and gives the terminal back as it found it to every command and at its end.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "tools/case-driver/child-process.h"

namespace qel {
namespace {

using cases::LiveChild;
using cases::TemporaryDirectory;

LiveChild console_on_terminal(const TemporaryDirectory& home) {
  cases::EnvironmentChanges environment = cases::console_test_environment(80, home);
  environment.push_back({"TERM", "xterm"});
  return LiveChild({{QEL_BINARY, "--cli"}, environment, true});
}

TEST(LineEditing, ALineRecalledWithUpIsEditedAndEnteredAgain) {
  TemporaryDirectory home;
  LiveChild qel = console_on_terminal(home);
  ASSERT_TRUE(qel.answer(">> ", "\"abc\"")) << qel.output();
  ASSERT_TRUE(qel.await("== \"abc\"\r\n>> ")) << qel.output();
  qel.type("\x1B[A");
  ASSERT_TRUE(qel.await("\"abc\"")) << qel.output();  // the recalled line shows
  qel.type("\x1B[D\x7FXY\r");
  EXPECT_TRUE(qel.await("== \"abXY\"\r\n>> ")) << qel.output();
  // A command runs with the terminal's own line reading and echo.
  qel.type("o: copy {} call/wait/shell/output {stty -a </dev/tty} o print o\r");
  EXPECT_TRUE(qel.await(" icanon ")) << qel.output();
  EXPECT_TRUE(qel.await(" echo ")) << qel.output();
  qel.type("q\r");
  EXPECT_EQ(qel.finish(), 0) << qel.output();
  EXPECT_TRUE(qel.terminal_echoes());
}

// Up, as many times as given, shows the history entry as `shown`; Enter runs it again, which
// ends in `result` and the next question.
void recall_and_run(LiveChild& qel, int ups, std::string_view shown, std::string_view result) {
  std::string keys;
  for (int up = 0; up < ups; ++up) keys += "\x1B[A";
  qel.type(keys);
  ASSERT_TRUE(qel.await(shown)) << qel.output();
  qel.type("\r");
  EXPECT_TRUE(qel.await(std::string(result) + "\r\n>> ")) << qel.output();
}

// A command typed over several lines is one history entry, an escaped one's lines too: Up
// recalls it whole on the one row (its line breaks as ^J) and Enter runs it again. The history
// file keeps such entries for the next run, beside the one-line entries an older file holds.
TEST(LineEditing, ACommandOfSeveralLinesIsOneHistoryEntry) {
  TemporaryDirectory home;
  const std::string folder = home.path() + "/.cache/qel/Qel-Console";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/console-cfg.qel") << "Qel [] history: [\"older entry\"]\n";
  LiveChild first = console_on_terminal(home);
  ASSERT_TRUE(first.answer(">> ", "s: {line1")) << first.output();
  ASSERT_TRUE(first.answer("{    ", "line2}")) << first.output();
  ASSERT_TRUE(first.await("== \"line1^/line2\"\r\n>> ")) << first.output();
  recall_and_run(first, 1, "s: {line1^Jline2}", "== \"line1^/line2\"");
  first.type("x: [\r");
  ASSERT_TRUE(first.answer("[    ", "1")) << first.output();
  ASSERT_TRUE(first.await("[    ")) << first.output();
  first.type("\x1B");
  ASSERT_TRUE(first.answer("(escape)\r\n>> ", "q")) << first.output();
  EXPECT_EQ(first.finish(), 0) << first.output();

  LiveChild next = console_on_terminal(home);
  ASSERT_TRUE(next.answer(">> ", "next system/console/history")) << next.output();
  ASSERT_TRUE(next.await("== [\"q\" \"x: [^/1\" \"s: {line1^/line2}\" \"older entry\"]\r\n>> ")) << next.output();
  recall_and_run(next, 4, "s: {line1^Jline2}", "== \"line1^/line2\"");
  next.type("q\r");
  EXPECT_EQ(next.finish(), 0) << next.output();
}

// Ctrl+Z while a line is read: the terminal has the user's settings while the process is
// stopped, the editor's when it continues, and the question and the input show again. (The
// test's process group has no shell to stop it for, so it continues at once.)
TEST(LineEditing, AfterCtrlZTheLineIsShownAgainAndStillEdited) {
  TemporaryDirectory home;
  LiveChild qel = console_on_terminal(home);
  ASSERT_TRUE(qel.await(">> ")) << qel.output();
  qel.type("\"ab");
  ASSERT_TRUE(qel.await("\"ab")) << qel.output();
  qel.send_signal(SIGTSTP);
  ASSERT_TRUE(qel.await("\r>> \r\x1B[3C\"ab")) << qel.output();
  EXPECT_FALSE(qel.terminal_echoes());
  qel.type("c\"\r");
  EXPECT_TRUE(qel.await("== \"abc\"\r\n>> ")) << qel.output();
  qel.type("q\r");
  EXPECT_EQ(qel.finish(), 0) << qel.output();
}

// The editing keys on the terminal: each row is typed as one line and its result read back.
TEST(LineEditing, WordLineAndSearchKeys) {
  TemporaryDirectory home;
  LiveChild qel = console_on_terminal(home);
  struct Row {
    const char* keys;
    const char* shown;
  } rows[] = {
      {"zzz\x15\"u\"\r", "== \"u\""},                                  // Ctrl+U
      {"\"keep\" drop\x17\r", "== \"keep\""},                           // Ctrl+W
      {"\"bc\"\x1B" "ba\r", "== \"abc\""},                              // Alt+B
      {"\"ab\"\x01\x1B" "fc\r", "== \"abc\""},                          // Alt+F
      {"\"bc\"\x1B[1;5Da\r", "== \"abc\""},                              // Ctrl+Left
      {"\"ab\"\x01\x1B[1;5Cc\r", "== \"abc\""},                         // Ctrl+Right
      {"\"abXc\"\x1B[D\x1B[D\x1B[D\x1B[3~\r", "== \"abc\""},              // Delete
      {"\"abXc\"\x1B[D\x1B[D\x1B[D\x04\r", "== \"abc\""},                // Ctrl+D
      {"\x0C", "\x1B[H\x1B[2J\r>> "},                                    // Ctrl+L
      {"\"after\"\r", "== \"after\""},
      {"\x12kee", "(reverse-i-search)`kee': \"keep\""},                // Ctrl+R
      {"\r", "== \"keep\""},
  };
  ASSERT_TRUE(qel.await(">> ")) << qel.output();
  // Between lines the terminal is the commands' again, whose line discipline would take keys
  // typed ahead (Ctrl+R reprints, Ctrl+U kills): each row waits for the next question.
  for (const Row& row : rows) {
    qel.type(row.keys);
    ASSERT_TRUE(qel.await(row.shown)) << row.keys << "\n" << qel.output();
    if (std::string_view(row.keys).ends_with('\r')) {
      ASSERT_TRUE(qel.await(">> ")) << qel.output();
    }
  }
  // A hidden read neither searches nor completes: the keys add nothing.
  qel.type("ask/hide \"K: \"\r");
  ASSERT_TRUE(qel.await("K: ")) << qel.output();
  qel.type("s\x12" "e\t\r");
  EXPECT_TRUE(qel.await("== \"se\"\r\n>> ")) << qel.output();
  EXPECT_EQ(qel.output().find("(reverse-i-search)`e"), std::string::npos) << qel.output();
  qel.type("q\r");
  EXPECT_EQ(qel.finish(), 0) << qel.output();
}

// Tab completes words, paths and files through the console's completion; when several match,
// their list takes the input's row and the question and the completed input follow.
TEST(LineEditing, TabCompletesWordsPathsAndFiles) {
  TemporaryDirectory home;
  std::ofstream(home.path() + "/zz-alpha.txt") << "";
  LiveChild qel = console_on_terminal(home);
  ASSERT_TRUE(qel.await(">> ")) << qel.output();
  qel.type("type? system/vi\t\r");
  ASSERT_TRUE(qel.await("== object!")) << qel.output();
  qel.type("x: mold %" + home.path() + "/zz-al\t\r");
  ASSERT_TRUE(qel.await("== \"%" + home.path() + "/zz-alpha.txt\"")) << qel.output();
  qel.type("pri\t");
  ASSERT_TRUE(qel.await("\x1B[Kprin print\r\n\r>> ")) << qel.output();
  ASSERT_TRUE(qel.await("prin")) << qel.output();
  qel.type("t 5\r");
  EXPECT_TRUE(qel.await("5\r\n>> ")) << qel.output();
  qel.type("q\r");
  EXPECT_EQ(qel.finish(), 0) << qel.output();
}

}  // namespace
}  // namespace qel
