// collector.cpp: one collection cycle in its order, the root tables, the enable and active
// flags, requests, safe points and the torture switch.
#include "runtime/collector.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "runtime/collector-phases.h"
#include "runtime/extref.h"
#include "runtime/extres.h"
#include "runtime/gc-root.h"
#include "runtime/interrupt.h"
#include "runtime/memory.h"
#include "runtime/memory-reserve.h"
#include "runtime/node-table.h"
#include "runtime/quit.h"
#include "runtime/root-block.h"
#include "runtime/services.h"

namespace qel {

uint32_t collector_cycle_count = 0;

alignas(std::atomic_ref<uint32_t>::required_alignment) uint32_t gc_pending = 0;
std::atomic<bool> gc_active{false};

namespace {

constexpr size_t kCallbackLimit = 100;

// Callbacks in registration order. Removal writes null (the table never shrinks); once the
// cursor is at the end, an addition takes the first null entry, and with none it is error 98.
struct CallbackTable {
  RootCallback entries[kCallbackLimit];
  size_t cursor;

  void add(RootCallback callback) {
    if (cursor < kCallbackLimit) {
      entries[cursor++] = callback;
      return;
    }
    for (RootCallback& entry : entries)
      if (!entry) {
        entry = callback;
        return;
      }
    fatal_assertion();
  }

  void remove(RootCallback callback) {
    for (size_t i = 0; i < cursor; ++i)
      if (entries[i] == callback) {
        entries[i] = nullptr;
        return;
      }
  }

  // Calls each, marking everything it reached before the next.
  void run() const {
    for (size_t i = 0; i < cursor; ++i)
      if (entries[i]) {
        entries[i]();
        mark_stack_drain();
      }
  }
};

CallbackTable roots;
CallbackTable post_marks;

bool enabled = false;
bool requested = false;
// The next collection is a major one (recycle asked for it).
bool major_requested = false;
bool torture = false;
// While set, the torture mode waits (see collector_switch_torture).
bool torture_suspended = false;

// Set by safepoint_signal; taken (and the hook run) by the next safe point.
std::atomic<bool> signalled{false};
std::vector<void (*)()> signal_hooks;

// A signal that lands between the load and the store below is not lost for good: the next
// refresh sees its flag again.
bool torturing() { return torture && !torture_suspended; }

void refresh_pending() { gc_pending = (requested || torturing() || signalled.load(std::memory_order_relaxed)) ? 1 : 0; }

bool may_collect() { return enabled && gc_hold_depth == 0 && !gc_active.load(); }

// Marks one fixed root and everything it leads to.
void mark_fixed_root(NodeId block) {
  collector_mark_block(block);
  mark_stack_drain();
}

// The roots, all explicit: the root block, the registered callbacks (the stacks, the symbol
// table, the global context ...), the lexer's state, the extref block, the guards.
void mark_roots() {
  mark_fixed_root(root_block());
  roots.run();
  services().lexer_mark();
  mark_stack_drain();
  mark_fixed_root(extref_block());
  gc_roots_mark();
  mark_stack_drain();
}

// Whether the cycle about to run is a major one: asked for, the first, memory run out (the
// reserve given up or short: what keeps it out may be old), the old generation grown past its
// share since the last major one (what died in it is found only then), or every other one in
// the torture mode, which so runs both kinds at its safe points.
bool major_due() {
  if (major_requested || collector_cycle_count == 0 || !memory_reserve_held() || memory_reserve_short()) return true;
  return torturing() ? collector_cycle_count % 2 == 0 : memory_major_due();
}

// One cycle.
void collect() {
  memory_window_close();
  node_window_close();
  gc_active.store(true);
  const bool major = major_due();
  mark_bits_prepare(major);
  mark_roots();
  mark_moved_nodes();
  post_marks.run();
  mark_bits_count_old_as_marked();
  extres_sweep();
  if (torturing())
    evacuate_frames();
  else
    compact_frames();
  big_series_release_unmarked();
  heap_buffers_release_unmarked();
  node_free_unmarked(mark_bits);
  mark_bits_promote();
  watch_candidates();
  node_frames_release_empty(collector_cycle_count + 1);
  memory_cycle_done(major);
  ++collector_cycle_count;
  requested = major_requested = false;
  refresh_pending();
  gc_active.store(false);
  memory_window_open();
}

}  // namespace

void collector_init() {
  collector_cycle_count = 0;
  requested = major_requested = false;  // a fresh heap has nothing to collect yet
  mark_bits_reset();
  memory_window_open();  // past the budget, the next allocation asks again
  const char* setting = std::getenv("QEL_GC_TORTURE");
  collector_set_torture(setting && (std::string_view(setting) == "1" || std::string_view(setting) == "boot"));
}

bool collector_torture_at_boot() {
  const char* setting = std::getenv("QEL_GC_TORTURE");
  return setting && std::string_view(setting) == "boot";
}

void collector_enable(bool on) { enabled = on; }
bool collector_enabled() { return enabled; }
uint32_t collector_node_compactions() { return 0; }

void collector_request() {
  requested = true;
  refresh_pending();
}

bool collector_requested() { return requested; }

void gc_safepoint_collect() {
  if (signalled.exchange(false)) {
    refresh_pending();
    for (void (*hook)() : signal_hooks) hook();
    halt_if_interrupted();  // last: Ctrl+C's halt may unwind from here
  }
  if ((requested || torturing()) && may_collect()) collect();
}

void safepoint_add_signal_hook(void (*hook)()) {
  if (std::find(signal_hooks.begin(), signal_hooks.end(), hook) == signal_hooks.end()) signal_hooks.push_back(hook);
}

void safepoint_remove_signal_hook(void (*hook)()) { std::erase(signal_hooks, hook); }

void safepoint_signal() {
  signalled.store(true);
  std::atomic_ref<uint32_t>(gc_pending).store(1, std::memory_order_relaxed);
}

bool collect_now() {
  major_requested = true;
  if (!may_collect()) {
    collector_request();
    return false;
  }
  collect();
  return true;
}

void collector_add_root(RootCallback callback) { roots.add(callback); }
void collector_remove_root(RootCallback callback) { roots.remove(callback); }
void collector_add_post_mark(RootCallback callback) { post_marks.add(callback); }
void collector_remove_post_mark(RootCallback callback) { post_marks.remove(callback); }

void collector_set_torture(bool on) {
  torture = on;
  refresh_pending();
}

bool collector_torture() { return torture; }

bool collector_switch_torture(bool on) {
  const bool was = !torture_suspended;
  torture_suspended = !on;
  refresh_pending();
  return was;
}

}  // namespace qel
