// completion-test.cpp: completing a file name in a directory the process may not read. A root
// process reads every directory, so as root the console runs without its capabilities, where a
// directory of mode 000 is as closed to it as to anyone else.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "tools/case-driver/child-process.h"

namespace qel {
namespace {

using cases::ChildResult;
using cases::TemporaryDirectory;

constexpr const char* kSetpriv = "/usr/bin/setpriv";

// The console's output for the input, run in the directory; as root without capabilities.
ChildResult console_in(const std::string& directory, const std::string& input) {
  TemporaryDirectory home;
  std::vector<std::string> arguments{QEL_BINARY, "--cli"};
  if (::geteuid() == 0) arguments.insert(arguments.begin(), {kSetpriv, "--bounding-set=-all", "--inh-caps=-all"});
  cases::ChildRun run{arguments, input, cases::console_test_environment(80, home)};
  run.working_directory = directory;
  return cases::run_child(run);
}

TEST(FileCompletion, AnUnreadableDirectoryOffersNothingAndRaisesNothing) {
  if (::geteuid() == 0 && ::access(kSetpriv, X_OK) != 0) GTEST_SKIP() << "no setpriv to drop root's capabilities";
  TemporaryDirectory work;
  const std::string locked = work.path() + "/locked";
  std::filesystem::create_directory(locked);
  std::ofstream(locked + "/a.txt") << "";
  const std::string input =
      "qel-complete-input tail \"%locked/a\" true\n"
      "qel-complete-input tail \"x: %locked/\" false\n";
  ChildResult readable = console_in(work.path(), input);
  EXPECT_NE(readable.output.find("== [\"\"]"), std::string::npos) << readable.output;  // "%locked/a.txt" at its tail
  EXPECT_NE(readable.output.find("== [file \"%locked/a.txt\"]"), std::string::npos) << readable.output;
  ASSERT_EQ(::chmod(locked.c_str(), 0), 0);
  ChildResult closed = console_in(work.path(), input);
  ::chmod(locked.c_str(), 0700);  // so the temporary directory can go
  EXPECT_EQ(closed.exit_status, 0) << closed.errors;
  EXPECT_NE(closed.output.find("== []"), std::string::npos) << closed.output;
  EXPECT_NE(closed.output.find("== [file]"), std::string::npos) << closed.output;
  EXPECT_EQ(closed.output.find("***"), std::string::npos) << closed.output;
}

}  // namespace
}  // namespace qel
