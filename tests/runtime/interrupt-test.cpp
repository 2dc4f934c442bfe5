// Ctrl+C's request: the flag, the self-pipe, and waits while no console catch would take it.
#include <gtest/gtest.h>

#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <csignal>

#include "runtime/interrupt.h"

namespace qel {
namespace {

bool pipe_readable() {
  pollfd watch{interrupt_fd(), POLLIN, 0};
  return ::poll(&watch, 1, 0) == 1;
}

class Interrupt : public ::testing::Test {
 protected:
  void SetUp() override {
    install_interrupt_handler();
    interrupt_take();
  }
  void TearDown() override {
    interrupt_take();
    ::signal(SIGINT, SIG_DFL);
  }
};

TEST_F(Interrupt, ASignalIsRecordedUntilTaken) {
  EXPECT_FALSE(interrupt_pending());
  EXPECT_FALSE(pipe_readable());
  ::raise(SIGINT);
  EXPECT_TRUE(interrupt_pending());
  EXPECT_TRUE(pipe_readable());
  EXPECT_TRUE(interrupt_take());
  EXPECT_FALSE(interrupt_pending());
  EXPECT_FALSE(pipe_readable());
  EXPECT_FALSE(interrupt_take());
  ::raise(SIGINT);  // once taken, the next one is a new request, not the second of one
  EXPECT_TRUE(interrupt_pending());
}

// With no console catch open nothing would take a halt: a wait runs its course, a request
// pending or not, and answers what its descriptors say.
TEST_F(Interrupt, WithoutAConsoleCatchAWaitRunsItsCourse) {
  using Clock = std::chrono::steady_clock;
  int ends[2];
  ASSERT_EQ(::pipe(ends), 0);
  ::raise(SIGINT);
  EXPECT_EQ(interrupt_watch_fd(), -1);
  EXPECT_FALSE(halt_requested());
  pollfd watched{ends[0], POLLIN, 0};
  const Clock::time_point start = Clock::now();
  EXPECT_EQ(wait_or_halt({&watched, 1}, 50), WaitEnd::woke);
  EXPECT_GE(Clock::now() - start, std::chrono::milliseconds(50));
  EXPECT_EQ(watched.revents, 0);
  ASSERT_EQ(::write(ends[1], "x", 1), 1);
  EXPECT_EQ(wait_or_halt({&watched, 1}, -1), WaitEnd::woke);
  EXPECT_EQ(watched.revents, POLLIN);
  EXPECT_TRUE(interrupt_pending());
  ::close(ends[0]);
  ::close(ends[1]);
}

}  // namespace
}  // namespace qel
