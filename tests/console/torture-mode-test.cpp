// torture-mode-test.cpp: the collector's torture mode in a whole program, under a limit on the
// address space: the ranges of the frames each collection moves away are given back after their
// quarantine, or at once where the limit leaves no room for them, so a script runs to its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "tests/console/console-run.h"
#include "tests/sanitizers.h"

namespace qel {
namespace {

// 400,000 texts (about 20 MB of frames) held over some hundred collections, under a limit of 300 MB:
// sixteen collections' ranges in quarantine would not fit beside the stack and the node table, so
// the quarantine gives way where the system refuses a move's range.
TEST(TortureMode, AScriptRunsToItsEndUnderAnAddressSpaceLimit) {
  if (QEL_ADDRESS_SANITIZER) GTEST_SKIP() << "no address-space limit under the address sanitizer";
  if (std::getenv("QEL_GC_TORTURE")) GTEST_SKIP() << "the child runs under the torture mode either way";
  Script script(
      "Qel []\n"
      "held: copy/deep append/dup copy [] \"text\" 400000\n"
      "loop 100 [x: copy \"more\"]\n"
      "print [length? held last held]\n");
  cases::TemporaryDirectory home;
  cases::EnvironmentChanges environment = cases::console_test_environment(80, home);
  environment.emplace_back("QEL_GC_TORTURE", "1");
  cases::ChildResult result = cases::run_child(
      {{"/bin/sh", "-c", "ulimit -v 300000 && exec \"$0\" \"$1\"", QEL_BINARY, script.path}, "", environment});
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_EQ(result.output, "400000 text\n");
  EXPECT_EQ(result.errors, "");
}

}  // namespace
}  // namespace qel
