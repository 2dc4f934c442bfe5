// interrupt.cpp: the SIGINT handler, its flag and self-pipe, and what the language thread does
// with a pending request.
#include "runtime/interrupt.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <utility>
#include <vector>

#include "runtime/collector.h"
#include "runtime/halt-exit.h"
#include "runtime/os-time.h"
#include "runtime/quit.h"

namespace qel {

namespace {

// Exit status of a run stopped by a second Ctrl+C: the shell convention 128 + signal.
constexpr int kInterruptedStatus = 128 + SIGINT;

std::atomic<bool> pending{false};
int pipe_ends[2] = {-1, -1};
bool halted = false;  // Ctrl+C's halt stopped the run (interrupt_note_catch_end)
int deferrals = 0;    // HaltDeferral objects alive

// Async-signal-safe: one byte written without blocking, the safe point's wake-up.
void request_halt() {
  const int saved = errno;
  [[maybe_unused]] const ssize_t wrote = ::write(pipe_ends[1], "i", 1);
  errno = saved;
  safepoint_signal();
}

void on_interrupt(int) {
  if (pending.exchange(true)) quit_from_signal(kInterruptedStatus);
  request_halt();
}

void drain_pipe() {
  char bytes[64];
  while (::read(pipe_ends[0], bytes, sizeof bytes) > 0) {
  }
}

}  // namespace

void install_interrupt_handler() {
  if (pipe_ends[0] < 0 && ::pipe2(pipe_ends, O_NONBLOCK | O_CLOEXEC) != 0) pipe_ends[0] = pipe_ends[1] = -1;
  struct sigaction action {};
  action.sa_handler = on_interrupt;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGINT, &action, nullptr);
}

bool interrupt_pending() { return pending.load(std::memory_order_relaxed); }

// The pipe is emptied before the flag is taken: a request that comes between keeps its byte
// (a stale byte wakes a reader for nothing; a lost one would leave it asleep).
bool interrupt_take() {
  drain_pipe();
  return pending.exchange(false);
}

int interrupt_fd() { return pipe_ends[0]; }

HaltDeferral::HaltDeferral() { ++deferrals; }

// A request that came meanwhile asks for a safe point again, which then takes it.
HaltDeferral::~HaltDeferral() {
  if (--deferrals == 0 && interrupt_pending()) safepoint_signal();
}

// With no console catch open the request stays pending and the safe point clear: the catch
// that opens next asks for a safe point again (take_halt), and a read takes it.
void halt_if_interrupted() {
  if (deferrals > 0 || !interrupt_pending() || !halt_target_open()) return;
  interrupt_take();
  unwind_halt();
}

void interrupt_note_catch_end(bool by_halt, bool nested) {
  if (by_halt || nested) halted = by_halt;
}

bool interrupt_halted() { return std::exchange(halted, false); }

void interrupt_pass_halt_on() {
  if (!halted || !halt_target_open() || pending.exchange(true)) return;
  request_halt();
}

void interrupt_ask_halt() {
  if (!pending.exchange(true)) request_halt();
}

int interrupt_watch_fd() {
  if (interrupt_pending() || !halt_target_open()) return -1;
  drain_pipe();  // bytes of requests taken before would end the wait at once
  // a request that came meanwhile lost its byte: the caller's halt_requested sees it
  return interrupt_pending() ? -1 : pipe_ends[0];
}

bool halt_requested() { return interrupt_pending() && halt_target_open(); }

void sleep_unless_halted(double seconds) {
  const int wake = interrupt_watch_fd();
  if (!halt_requested()) os_sleep(seconds, wake);
}

WaitEnd wait_or_halt(std::span<pollfd> watched, int timeout_ms) {
  const int wake = interrupt_watch_fd();
  if (halt_requested()) return WaitEnd::halt;
  std::vector<pollfd> all(watched.begin(), watched.end());
  all.push_back({wake, POLLIN, 0});  // poll passes over a descriptor of -1
  const bool failed = ::poll(all.data(), all.size(), timeout_ms) < 0 && errno != EINTR;
  std::copy_n(all.begin(), watched.size(), watched.begin());
  if (halt_requested()) return WaitEnd::halt;
  return failed ? WaitEnd::failed : WaitEnd::woke;
}

void wait_ready_or_halt(int fd, short events, int timeout_ms) {
  pollfd watched{fd, events, 0};
  WaitEnd end;
  // without a time limit another signal's wake-up waits on
  do end = wait_or_halt({&watched, 1}, timeout_ms);
  while (end == WaitEnd::woke && watched.revents == 0 && timeout_ms < 0);
  if (end == WaitEnd::halt) halt_if_interrupted();
}

}  // namespace qel
