// gtk-memory-test.cpp: faces nothing refers to any more are let go: layouts made and dropped,
// and windows opened and closed, round after round, leave the process's resident memory where
// it stood after the second round, on GTK and on the headless back end alike.
#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>
#include <string>

#include "tests/gui/gtk-display.h"
#include "tests/sanitizers.h"

namespace qel::testing {
namespace {

// The resident memory (kB, from /proc) gained from the end of the second round to the end of
// the last, each round collected before it is read, for rounds of layouts and of windows.
// The collector's own figures do not serve: what was kept lay outside its heap.
const char* const kRounds = R"qel(
resident: func [/local status] [
	status: find read %/proc/self/status "VmRSS:"
	to integer! trim copy/part skip status 6 find status "kB"
]
growth: func [rounds [integer!] body [block!] /local second] [
	repeat round rounds [do body recycle if round = 2 [second: resident]]
	resident - second
]
print [
	growth rounds [loop layouts [layout [button field text-list]]]
	growth rounds [loop windows [view/no-wait layout [button field text-list] unview]]
]
)qel";

// Under the torture mode every safe point collects, so a face costs a second: fewer rounds of
// fewer faces, each kind still made and dropped.
std::string counts() {
  return std::getenv("QEL_GC_TORTURE") ? "rounds: 3 layouts: 1 windows: 1\n" : "rounds: 10 layouts: 200 windows: 50\n";
}

class FaceMemory : public ::testing::TestWithParam<const char*> {};

TEST_P(FaceMemory, DroppedLayoutsAndClosedWindowsKeepNothing) {
#if QEL_ADDRESS_SANITIZER
  GTEST_SKIP() << "the address sanitizer keeps freed memory back and doubles what is resident";
#endif
  cases::EnvironmentChanges back_end;
  if (std::string(GetParam()) == "headless") back_end.emplace_back("QEL_VIEW", "headless");
  const cases::ChildResult result = run_gtk_script(counts() + kRounds, back_end, long_script_limit());
  ASSERT_EQ(result.errors, "");
  ASSERT_EQ(result.exit_status, 0);
  std::istringstream grown(result.output);
  int64_t layouts = -1, windows = -1;
  ASSERT_TRUE(grown >> layouts >> windows) << result.output;
  EXPECT_LT(layouts, 2048) << "kB kept by dropped layouts";
  EXPECT_LT(windows, 2048) << "kB kept by closed windows";
}

INSTANTIATE_TEST_SUITE_P(BackEnds, FaceMemory, ::testing::Values("gtk", "headless"));

}  // namespace
}  // namespace qel::testing
