// event-loop.h: the event loop over the module's passes of GLib's main context, its counters, and
// the throw barrier of every call from GTK into the language.
//
// Loops nest: `view` and `do-events` start a waiting loop inside a handler of an outer one. A
// quit, asked by exit-event-loop or by a window that closes, ends the innermost waiting loop
// after the current dispatch. Quits do not add up: like the OS's quit message, a second one
// asked before a loop took the first changes nothing, and one asked while no waiting loop runs
// is dropped (else the next `view` would end at once). The counters make one closed window end
// exactly the loops that were started for it: `loop-depth` counts the waiting loops started
// less the windows closed with their loop (it is never lowered when a loop ends: make-event
// compares it around each handler); `loops-to-quit` the loops such closes still have to end.
//
// The throw barrier: no exit of the language unwinds a GLib frame. A call from GTK that ends in
// one (Ctrl+C's halt, or an error raised outside a handler's own trap) keeps it and returns to
// GTK; further calls into the language are dropped until the pass of the main context returns
// to the core, where the kept exit goes on.
#pragma once

#include <cstdint>

#include "gui/backend-gtk/gtk-module.h"

namespace qel {

class EventLoop {
 public:
  void attach(GtkModule* module) { module_ = module; }

  // do-event-loop: with no_wait passes that do not wait, until one reaches the language or
  // nothing is pending; else passes until a quit comes. Whether anything was dispatched.
  bool run(bool no_wait);
  // One pass that does not wait, for a caller that waits with a deadline of its own. Whether
  // anything ran.
  bool dispatch_once() { return pass(false); }
  // `wait`: passes until the seconds have passed (sources dispatched as they come: timers tick,
  // windows paint, input reaches the faces), then the passes over what is pending. Not a
  // waiting loop: quits are left to the loops they are for.
  void run_for(double seconds);
  // exit-event-loop: a quit for the innermost waiting loop.
  void post_quit();
  // A window whose loop waited for it closed (destroy-view with empty?).
  void window_closed();
  int32_t depth() const { return loop_depth_; }
  // A call from GTK reached the language (an event, a paint, a widget's signal ...).
  void language_reached() { ++language_calls_; }

  // The barrier's side: whether an exit is kept (calls into the language are dropped then), and
  // keeping one.
  bool exit_kept() const { return kept_exit_ != 0; }
  void keep_exit(uint32_t code);
  // Where the module returned control to the core: a kept exit goes on from here, and so does a
  // halt asked while the pass waited.
  void resume_kept_exit();

 private:
  bool pass(bool may_block);
  // The no-wait run: GTK's own traffic (maps, property changes, whatever still comes for windows
  // destroyed since) reaches no handler, so it does not count as the event taken. Taking only one
  // dispatch of it a run left it to pile up in the display's queue, holding every closed window's
  // GDK windows, in a program that opens and closes windows without ever waiting.
  bool pass_to_language();
  // A pass that waits at most the milliseconds for a source.
  void pass_within(uint32_t milliseconds);
  // Passes that do not wait, while something is pending, for a second at most (wait's closing
  // passes).
  void dispatch_pending();

  GtkModule* module_ = nullptr;
  int32_t loop_depth_ = 0;
  int32_t loops_to_quit_ = 0;
  int32_t waiting_ = 0;  // waiting loops running now
  bool quit_pending_ = false;
  uint32_t kept_exit_ = 0;
  uint64_t language_calls_ = 0;  // the calls from GTK that reached the language so far
};

}  // namespace qel
