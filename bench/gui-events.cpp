// GTK event benchmarks, on an Xvfb of the benchmark's own, each in the same run as its peer:
// - 1,000 synchronous send-events of `over` to a base whose on-over does nothing (all-over, so
//   each is raised), against 1,000 direct calls of system/view/awake with the same event (target
//   1.25x);
// - the latency from a key put on the X server (XTest) to the on-key actor of a focused base,
//   against a key-press handler on a window GTK makes by itself (target: median 1.5x, reported as
//   the time; the 99th percentile 2x, reported as the counter p99_us).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "bench/gtk-display.h"
#include "bench/qel-programs.h"
#include "evaluator/routine.h"
#include "evaluator/spec-table.h"
#include "runtime/gc-root.h"
#include "runtime/services.h"
#include "tools/case-driver/xvfb-server.h"

// Last: Xlib's macros (Status, None, Bool) would rename the runtime's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace qel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kOvers = 1000;
constexpr int kKeys = 200;

cases::XvfbServer& display() { return bench_support::gtk_display(); }

// A runtime with the library and the GUI (event! registered), its window shown.
bool start_gui_runtime(std::string_view setup) {
  display();
  bench_support::start_bench_runtime(true);
  services().init_event_datatype();
  return bench_support::evaluate(bench_support::load_rooted(setup));
}

const std::string kOverSetup =
    "b: make face! [type: 'base size: 100x60 flags: [all-over] actors: make object! [on-over: func [f e] []]] "
    "w: make face! [type: 'window offset: 10x10 size: 300x200 pane: reduce [b]] view/no-wait w "
    "ev: make event! [type: 'over face: b offset: 5x5]";

void over_events(benchmark::State& state, const char* program) {
  if (!start_gui_runtime(kOverSetup)) state.SkipWithError("set-up failed");
  const Cell timed = bench_support::load_rooted(program);
  for (auto _ : state)
    if (!bench_support::evaluate(timed)) state.SkipWithError("program failed");
}

void over_qel(benchmark::State& state) {
  over_events(state, ("loop " + std::to_string(kOvers) + " [send-event ev]").c_str());
}
void over_awake(benchmark::State& state) {
  over_events(state, ("loop " + std::to_string(kOvers) + " [system/view/awake ev]").c_str());
}

// --- key latency -----------------------------------------------------------------------------------

// When each key was put on the server, and when its handler ran.
struct Latencies {
  std::vector<Clock::time_point> sent = std::vector<Clock::time_point>(kKeys);
  std::vector<Clock::time_point> seen;
};
Latencies* measuring = nullptr;

// Puts the keys on the server one by one, 5 ms apart, from a connection of its own.
void send_keys(Latencies& latencies) {
  Display* connection = XOpenDisplay(display().display().c_str());
  const KeyCode key = XKeysymToKeycode(connection, XK_a);
  for (int k = 0; k < kKeys; ++k) {
    latencies.sent[k] = Clock::now();
    XTestFakeKeyEvent(connection, key, True, 0);
    XTestFakeKeyEvent(connection, key, False, 0);
    XFlush(connection);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  XCloseDisplay(connection);
}

// The median as the iteration's time, the 99th percentile as a counter, in microseconds.
void report(benchmark::State& state, const Latencies& latencies) {
  std::vector<double> micros;
  for (size_t k = 0; k < latencies.seen.size() && k < latencies.sent.size(); ++k)
    micros.push_back(std::chrono::duration<double, std::micro>(latencies.seen[k] - latencies.sent[k]).count());
  if (micros.size() < size_t(kKeys)) {
    state.SkipWithError("keys were lost");
    return;
  }
  std::sort(micros.begin(), micros.end());
  state.SetIterationTime(micros[micros.size() / 2] / 1e6);
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

// The on-key actor's routine: the key's moment; true once every key came.
RoutineResult key_seen(std::span<const RoutineArgument>) {
  measuring->seen.push_back(Clock::now());
  return {measuring->seen.size() >= size_t(kKeys) ? 1 : 0, 0};
}

void key_latency_qel(benchmark::State& state) {
  if (!start_gui_runtime("b: make face! [type: 'base size: 100x60] "
                         "w: make face! [type: 'window offset: 10x10 size: 300x200 pane: reduce [b] selected: b] "
                         "view/no-wait w loop 50 [do-events/no-wait wait 0.01]"))
    state.SkipWithError("set-up failed");
  register_routine_once("bench-key-seen", key_seen);
  GcRoot<Cell> spec(spec_block_from_text("return: [logic!]"));
  const Cell routine = routine_value_build(*spec, make_cell(Type::none), *find_routine("bench-key-seen"),
                                           routine_return_code(*spec), false);
  global_set_value(symbol_intern_cstring("key-seen"), routine);
  const Cell setup = bench_support::load_rooted("b/actors: make object! [on-key: func [f e] [if key-seen [stop-events]]]");
  const Cell timed = bench_support::load_rooted("do-events");
  bench_support::evaluate(setup);
  for (auto _ : state) {
    Latencies latencies;
    measuring = &latencies;
    std::thread keys(send_keys, std::ref(latencies));
    bench_support::evaluate(timed);
    keys.join();
    report(state, latencies);
  }
}

gboolean gtk_key_seen(GtkWidget*, GdkEventKey*, gpointer) {
  measuring->seen.push_back(Clock::now());
  if (measuring->seen.size() >= size_t(kKeys)) gtk_main_quit();
  return TRUE;
}

void key_latency_gtk(benchmark::State& state) {
  display();
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
  gtk_window_move(GTK_WINDOW(window), 10, 10);
  g_signal_connect(window, "key-press-event", G_CALLBACK(gtk_key_seen), nullptr);
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  for (int k = 0; k < 50; ++k) {
    while (g_main_context_iteration(nullptr, FALSE)) {
    }
    g_usleep(10000);
  }
  for (auto _ : state) {
    Latencies latencies;
    measuring = &latencies;
    std::thread keys(send_keys, std::ref(latencies));
    gtk_main();
    keys.join();
    report(state, latencies);
  }
  gtk_widget_destroy(window);
}

BENCHMARK(over_qel)->Name("over/qel")->Unit(benchmark::kMillisecond);
BENCHMARK(over_awake)->Name("over/awake")->Unit(benchmark::kMillisecond);
BENCHMARK(key_latency_qel)->Name("key-latency/qel")->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(key_latency_gtk)->Name("key-latency/gtk")->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qel
