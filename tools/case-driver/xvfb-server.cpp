// xvfb-server.cpp: starting and stopping an Xvfb of one's own (xvfb-server.h).
#include "tools/case-driver/xvfb-server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

namespace qel::cases {

XvfbServer::~XvfbServer() { stop(); }

// Xvfb writes the display's number on the descriptor -displayfd names once it listens.
bool XvfbServer::start() {
  int pipe_ends[2];
  if (::pipe(pipe_ends) != 0) return false;
  pid_ = ::fork();
  if (pid_ == 0) {
    ::close(pipe_ends[0]);
    ::prctl(PR_SET_PDEATHSIG, SIGTERM);  // it goes with its owner, however the owner ends
    const int quiet = ::open("/dev/null", O_WRONLY);  // it tells of the displays it passes over
    ::dup2(quiet, STDOUT_FILENO);
    ::dup2(quiet, STDERR_FILENO);
    const std::string fd = std::to_string(pipe_ends[1]);
    // -noreset: a server that resets when its last client leaves refuses connections meanwhile,
    // so a client starting just as a probe closes its connection (a window manager) would fail.
    ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
    ::_exit(127);
  }
  ::close(pipe_ends[1]);
  std::string number;
  pollfd wait_for{pipe_ends[0], POLLIN, 0};
  char c = 0;
  while (::poll(&wait_for, 1, 60000) > 0 && ::read(pipe_ends[0], &c, 1) == 1 && c != '\n') number += c;
  ::close(pipe_ends[0]);
  if (!number.empty()) display_ = ":" + number;
  return !number.empty();
}

namespace {

// Reaps the process once it ended; false when it still runs after the limit.
bool ended_within(pid_t pid, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  while (::waitpid(pid, nullptr, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return true;
}

}  // namespace

// A terminating signal that lands between the server's check for one and its next wait is only
// seen when that wait ends, at the server's next timer, minutes away: a busy machine makes that
// window easy to hit. So the signal is repeated until the server ends, and a server still alive
// after a minute is killed.
void XvfbServer::stop() {
  if (pid_ <= 0) return;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(1);
  bool ended = false;
  while (!ended && std::chrono::steady_clock::now() < deadline) {
    ::kill(pid_, SIGTERM);
    ended = ended_within(pid_, std::chrono::milliseconds(250));
  }
  if (!ended) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  pid_ = -1;
}

}  // namespace qel::cases
