// event-loop.cpp: passes, quits and the throw barrier (event-loop.h).
#include "gui/backend-gtk/event-loop.h"

#include <algorithm>
#include <utility>

#include "runtime/console-output.h"
#include "runtime/interrupt.h"
#include "runtime/os-time.h"
#include "runtime/throw.h"

namespace qel {

namespace {

// Passes a run over what is pending makes at most (a no-wait run, wait's closing pass): a source
// that is always ready cannot hold it for ever.
constexpr int kMostPendingPasses = 10000;
// The longest a pass of wait's waits for a source (a day): longer waits take several.
constexpr int64_t kLongestPass = 86400000;
// How long the passes over what is pending go on at most (milliseconds): what was pending is
// handled in the first few, while a source that is ready again whenever a pass ends (a timer or
// a camera whose actor takes longer than its period) would keep them going for ever.
constexpr int64_t kMostPendingTime = 1000;

}  // namespace

bool EventLoop::pass(bool may_block) {
  if (may_block) console_flush();  // what handlers printed shows while the loop waits
  const bool ran = module_->iterate(may_block);
  resume_kept_exit();
  return ran;
}

bool EventLoop::run(bool no_wait) {
  if (no_wait) return pass_to_language();
  ++loop_depth_;
  ++waiting_;
  struct Leave {
    int32_t& waiting;
    ~Leave() { --waiting; }
  } leave{waiting_};
  bool ran = false;
  while (!quit_pending_) ran = pass(true) || ran;
  quit_pending_ = false;
  // A window closed with the loops started for it: each ended loop passes the quit on.
  if (loops_to_quit_ > 0 && --loops_to_quit_ > 0) quit_pending_ = waiting_ > 1;
  return ran;
}

bool EventLoop::pass_to_language() {
  const uint64_t before = language_calls_;
  bool ran = false;
  for (int passes = 0; passes < kMostPendingPasses && language_calls_ == before && pass(false); ++passes)
    ran = true;
  return ran;
}

void EventLoop::pass_within(uint32_t milliseconds) {
  console_flush();
  module_->iterate_within(milliseconds);
  resume_kept_exit();
}

void EventLoop::run_for(double seconds) {
  const int64_t deadline = os_wait_deadline(seconds);
  for (int64_t left = deadline - os_monotonic_milliseconds(); left > 0; left = deadline - os_monotonic_milliseconds())
    pass_within(static_cast<uint32_t>(std::min<int64_t>(left, kLongestPass)));
  dispatch_pending();
}

void EventLoop::dispatch_pending() {
  const int64_t deadline = os_monotonic_milliseconds() + kMostPendingTime;
  for (int passes = 0; passes < kMostPendingPasses && pass(false) && os_monotonic_milliseconds() < deadline; ++passes) {
  }
}

void EventLoop::post_quit() {
  if (waiting_ == 0) return;
  quit_pending_ = true;
  module_->wake();
}

void EventLoop::window_closed() {
  ++loops_to_quit_;
  --loop_depth_;
}

void EventLoop::keep_exit(uint32_t code) {
  if (kept_exit_ == 0) kept_exit_ = code;
}

void EventLoop::resume_kept_exit() {
  if (const uint32_t code = std::exchange(kept_exit_, 0)) throw_code(code);
  halt_if_interrupted();
}

}  // namespace qel
