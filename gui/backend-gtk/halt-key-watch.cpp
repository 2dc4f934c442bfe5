// halt-key-watch.cpp: the safe points' look for the halt key, and the thread that asks for them.
#include "gui/backend-gtk/halt-key-watch.h"

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "runtime/collector.h"

namespace qel {

namespace {

constexpr std::chrono::milliseconds kLookEvery{100};

// The thread runs no runtime code: it only signals the safe points, which is safe from any
// thread. It is made at the first watch and never ends, so that no exit of the process waits
// for it: the state it shares is never destroyed either.
class Ticker {
 public:
  void set(bool on) {
    {
      std::lock_guard lock(mutex_);
      on_ = on;
      if (on && !started_) {
        started_ = true;
        std::thread([this] { run(); }).detach();
      }
    }
    changed_.notify_all();
  }

 private:
  void run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(lock, [this] { return on_; });
      if (!changed_.wait_for(lock, kLookEvery, [this] { return !on_; })) safepoint_signal();
    }
  }

  std::mutex mutex_;
  std::condition_variable changed_;
  bool on_ = false;
  bool started_ = false;
};

Ticker& ticker() {
  static Ticker* const shared = new Ticker;
  return *shared;
}

GtkModule* watching = nullptr;

void look_at_safe_point() {
  if (watching) watching->look_for_halt_key();
}

}  // namespace

void watch_halt_key(GtkModule& module, uint32_t window) {
  module.watch_halt_key(window);
  watching = window != 0 ? &module : nullptr;
  if (watching) safepoint_add_signal_hook(look_at_safe_point);
  else safepoint_remove_signal_hook(look_at_safe_point);
  ticker().set(watching != nullptr);
}

}  // namespace qel
