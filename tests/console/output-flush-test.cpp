// output-flush-test.cpp: printed text reaches standard output while the run goes on: on a
// terminal each print at once, through a pipe before a wait sleeps and before a child starts.
#include <gtest/gtest.h>

#include <csignal>
#include <fstream>

#include "tools/case-driver/child-process.h"

namespace qel {
namespace {

using cases::LiveChild;
using cases::TemporaryDirectory;

LiveChild console(const TemporaryDirectory& home, bool terminal) {
  return LiveChild({{QEL_BINARY, "--cli"}, cases::console_test_environment(80, home), terminal});
}

// The commands never end by themselves: what they printed must show while they run.
TEST(OutputFlush, OnATerminalEachPrintShowsWhileTheCommandRuns) {
  TemporaryDirectory home;
  LiveChild qel = console(home, true);
  for (const char* command : {"prin \"busy\" forever []", "print \"busy\" wait 60"}) {
    ASSERT_TRUE(qel.answer(">> ", command)) << qel.output();
    EXPECT_TRUE(qel.await("\r\nbusy")) << command << ": " << qel.output();  // after the echoed line
    qel.type("\x03");
    EXPECT_TRUE(qel.await("(halted)\r\n")) << qel.output();
  }
  qel.type("q\n");
  EXPECT_EQ(qel.finish(), 0) << qel.output();
}

TEST(OutputFlush, ThroughAPipeWhatWasPrintedGoesOutBeforeAWaitOrAChild) {
  TemporaryDirectory home;
  LiveChild qel = console(home, false);
  ASSERT_TRUE(qel.answer(">> ", "print \"busy\" wait 60")) << qel.output();
  EXPECT_TRUE(qel.await("wait 60\nbusy\n")) << qel.output();
  qel.send_signal(SIGINT);
  EXPECT_TRUE(qel.await("(halted)\n")) << qel.output();
  // The child runs until the test makes the file, once the text has come.
  const std::string stop = home.path() + "/stop";
  ASSERT_TRUE(qel.answer(">> ", "prin \"busy\" call/wait {until [ -e " + stop + " ]; do sleep 0.05; done}"))
      << qel.output();
  EXPECT_TRUE(qel.await("done}\nbusy")) << qel.output();
  std::ofstream{stop};
  EXPECT_TRUE(qel.await("== 0\n")) << qel.output();
  qel.close_input();
  EXPECT_EQ(qel.finish(), 0) << qel.output();
}

}  // namespace
}  // namespace qel
