// interrupt-waits-test.cpp: Ctrl+C ends the waits that sit away from the interpreter's safe
// points: an HTTP exchange that trickles or never answers, a FIFO opened with nobody at its other
// end, a call whose output a child of its child holds open. Each command halts within a second
// (three allowed on a loaded machine), and the next one starts clean.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <csignal>
#include <fstream>
#include <string>
#include <thread>

#include "tools/case-driver/child-process.h"
#include "tools/case-driver/http-fixture.h"

namespace qel {
namespace {

using namespace std::chrono_literals;
using cases::LiveChild;
using cases::TemporaryDirectory;

// Long enough for a typed command to be in its wait.
constexpr auto kUnderWay = 500ms;
// How long after Ctrl+C the halt may take to show.
constexpr auto kDeadline = 3s;

// A command that waits, and one after it that shows the console went on clean: no halt left over
// for it, and what the halted command's target holds.
struct Row {
  std::string command;
  std::string next;
  std::string next_output;
};

// Types the row's command, presses Ctrl+C once it waits, and expects its halt within the deadline;
// then the next command answers as it should.
void expect_halted(const Row& row, const TemporaryDirectory& home) {
  LiveChild qel({{QEL_BINARY, "--cli"}, cases::console_test_environment(80, home)});
  ASSERT_TRUE(qel.answer(">> ", row.command)) << qel.output();
  std::this_thread::sleep_for(kUnderWay);
  qel.send_signal(SIGINT);
  EXPECT_TRUE(qel.await(row.command + "\n(halted)\n", kDeadline)) << qel.output();
  ASSERT_TRUE(qel.answer(">> ", row.next)) << qel.output();
  EXPECT_TRUE(qel.await(row.next + "\n" + row.next_output + "\n")) << qel.output();
  qel.close_input();
  EXPECT_EQ(qel.finish(), 0) << qel.output();
}

TEST(InterruptWaits, CtrlCEndsAWaitOnTheNetworkAFifoOrAChildsPipe) {
  cases::bypass_proxy_for_fixture();
  cases::HttpFixture server;
  ASSERT_NE(server.port(), 0);
  TemporaryDirectory home;
  const std::string fifo = home.path() + "/fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const std::string background_pid = home.path() + "/background-pid";
  const Row rows[] = {
      {"read " + server.url("/slow"), "print \"after\"", "after"},
      {"read " + server.url("/mute"), "print \"after\"", "after"},
      {"read %" + fifo, "print \"after\"", "after"},
      {"write %" + fifo + " \"x\"", "print \"after\"", "after"},
      {"o: \"\" call/input/output \"cat\" %" + fifo + " o", "print mold o", "\"\""},
      // the shell is gone at once, the child it left holds the output open for half a minute
      {"b: #{} call/output {sleep 30 & echo $! > " + background_pid + "; echo hi} b", "print mold b", "#{}"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.command);
    expect_halted(row, home);
  }
  pid_t left = 0;
  if (std::ifstream(background_pid) >> left && left > 0) ::kill(left, SIGTERM);
}

}  // namespace
}  // namespace qel
