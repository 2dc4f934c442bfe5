// console-keys.cpp: the GUI console's terminal driven in-process, each row in the same run as its
// peer:
// - key to frame, on an Xvfb of the benchmark's own: from a key put on the X server (XTest) to the
//   end of the console face's paint, 10,000 lines in the buffer, against a GtkTextView holding
//   the same lines (the end of its draw after the key) (target: median 2x, reported as the time);
// - a paste of a 10,000-line block ("[" first, "]" last), entered one read per line by the
//   console's loop, against Python's code.InteractiveConsole().push of the same lines, its output
//   into a string (target 1x).
#include <Python.h>
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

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
#include "evaluator/system-values.h"
#include "runtime/gc-root.h"
#include "runtime/services.h"
#include "tests/console/console-start.h"

// Last: Xlib's macros (Status, None, Bool) would rename the runtime's names.
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace qel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kLines = 10000;
constexpr int kKeys = 100;

// The console as its launch starts it, less its settings and print hooks, with kLines lines of
// output; `t` is its terminal.
const std::string kConsole = std::string(testing::kStartConsole) + R"qel(
start-console/at 640x400 10x10
ctx: gui-console-ctx
repeat i 10000 [t/vprint rejoin ["output line " i] true]
loop 50 [do-events/no-wait wait 0.01]
)qel";

bool start_console() {
  bench_support::gtk_display();
  bench_support::start_bench_runtime(true);
  services().init_event_datatype();
  return bench_support::evaluate(bench_support::load_rooted(kConsole));
}

// --- key to frame --------------------------------------------------------------------------------

// When each key was put on the server, and the end of the first frame after it.
struct Frames {
  std::vector<Clock::time_point> sent = std::vector<Clock::time_point>(kKeys);
  std::atomic<int> sent_count{0};
  std::vector<Clock::time_point> seen;
};
Frames* measuring = nullptr;

// Puts the keys on the server one by one, 20 ms apart (a frame comes between), from a connection
// of its own.
void send_keys(Frames& frames) {
  Display* connection = XOpenDisplay(bench_support::gtk_display().display().c_str());
  const KeyCode key = XKeysymToKeycode(connection, XK_a);
  for (int k = 0; k < kKeys; ++k) {
    frames.sent[k] = Clock::now();
    frames.sent_count = k + 1;
    XTestFakeKeyEvent(connection, key, True, 0);
    XTestFakeKeyEvent(connection, key, False, 0);
    XFlush(connection);
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  XCloseDisplay(connection);
}

// A frame ended: the first after a key counts for it (frames outside a measure count for none).
// Whether every key has its frame.
bool frame_ended() {
  if (!measuring) return false;
  if (static_cast<int>(measuring->seen.size()) < measuring->sent_count) measuring->seen.push_back(Clock::now());
  return measuring->seen.size() >= size_t(kKeys);
}

// The median as the iteration's time, the 99th percentile as a counter, in microseconds.
void report(benchmark::State& state, const Frames& frames) {
  std::vector<double> micros;
  for (size_t k = 0; k < frames.seen.size(); ++k)
    micros.push_back(std::chrono::duration<double, std::micro>(frames.seen[k] - frames.sent[k]).count());
  if (micros.size() < size_t(kKeys)) {
    state.SkipWithError("frames were lost");
    return;
  }
  std::sort(micros.begin(), micros.end());
  state.SetIterationTime(micros[micros.size() / 2] / 1e6);
  state.counters["p99_us"] = micros[micros.size() * 99 / 100];
}

RoutineResult frame_seen(std::span<const RoutineArgument>) { return {frame_ended() ? 1 : 0, 0}; }

// The console reads a line while the keys come; each paint ends a frame; the last ends the read.
void key_to_frame_qel(benchmark::State& state) {
  if (!start_console()) state.SkipWithError("set-up failed");
  register_routine_once("bench-frame-seen", frame_seen);
  GcRoot<Cell> spec(spec_block_from_text("return: [logic!]"));
  const Cell routine = routine_value_build(*spec, make_cell(Type::none), *find_routine("bench-frame-seen"),
                                           routine_return_code(*spec), false);
  global_set_value(symbol_intern_cstring("frame-seen"), routine);
  bench_support::evaluate(bench_support::load_rooted(
      "ctx/console/actors/on-drawing: func [f e] [t/paint if all [t/ask? frame-seen] [t/exit-ask-loop]]"));
  const Cell timed = bench_support::load_rooted("t/ask {>> } none false");
  for (auto _ : state) {
    Frames frames;
    measuring = &frames;
    std::thread keys(send_keys, std::ref(frames));
    bench_support::evaluate(timed);
    keys.join();
    measuring = nullptr;
    report(state, frames);
  }
}

gboolean gtk_frame_seen(GtkWidget*, cairo_t*, gpointer) {
  if (frame_ended()) gtk_main_quit();
  return FALSE;
}

// The same lines in a GtkTextView that has the keyboard.
void key_to_frame_gtk(benchmark::State& state) {
  bench_support::gtk_display();
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 400);
  gtk_window_move(GTK_WINDOW(window), 10, 10);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  GtkWidget* view = gtk_text_view_new();
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(view), GTK_WRAP_CHAR);
  gtk_text_view_set_monospace(GTK_TEXT_VIEW(view), TRUE);
  std::string text;
  for (int k = 1; k <= kLines; ++k) text += "output line " + std::to_string(k) + "\n";
  text += ">> ";
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  gtk_text_buffer_set_text(buffer, text.c_str(), -1);
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  gtk_container_add(GTK_CONTAINER(window), scrolled);
  g_signal_connect_after(view, "draw", G_CALLBACK(gtk_frame_seen), nullptr);
  gtk_widget_show_all(window);
  gtk_window_present(GTK_WINDOW(window));
  gtk_widget_grab_focus(view);
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_buffer_place_cursor(buffer, &end);
  gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(view), gtk_text_buffer_get_insert(buffer), 0, FALSE, 0, 0);
  for (int k = 0; k < 50; ++k) {
    bench_support::drain_main_loop();
    g_usleep(10000);
  }
  for (auto _ : state) {
    Frames frames;
    measuring = &frames;
    std::thread keys(send_keys, std::ref(frames));
    gtk_main();
    keys.join();
    measuring = nullptr;
    report(state, frames);
  }
  gtk_widget_destroy(window);
}

// --- paste ---------------------------------------------------------------------------------------

// The pasted text: "comment [" (the block's value is printed by neither side), the numbers,
// "]".
std::string paste_lines() {
  std::string text = "comment [\n";
  for (int k = 1; k <= kLines - 2; ++k) text += std::to_string(k) + "\n";
  return text + "]\n";
}

// The console's loop reads the pasted lines one ask at a time; the loop ends when only the last
// piece is left (it would wait for Enter).
void paste_qel(benchmark::State& state) {
  if (!start_console()) state.SkipWithError("set-up failed");
  bench_support::evaluate(bench_support::load_rooted(R"qel(
paste-ask: func [question [string!] /hide /history blk] [
	unless all [string? t/clipboard find t/clipboard lf] [throw/name none 'pasted]
	t/ask question blk hide
]
run-engine: func spec-of :system/console/run bind body-of :system/console/run context [ask: :paste-ask]
)qel"));
  const Cell timed = bench_support::load_rooted(
      "t/clipboard: copy pasted clear system/console/history catch/name [run-engine/no-banner] 'pasted");
  // a last line that would wait in the input for Enter
  global_set_value(symbol_intern_cstring("pasted"), text_of(paste_lines() + "0"));
  for (auto _ : state)
    if (!bench_support::evaluate(timed)) state.SkipWithError("paste failed");
}

void paste_python(benchmark::State& state) {
  Py_Initialize();
  PyObject* globals = PyDict_New();
  PyDict_SetItemString(globals, "__builtins__", PyEval_GetBuiltins());
  const std::string setup = "import code, io, contextlib\nlines = ['['] + [str(k) + ',' for k in range(1, " +
                            std::to_string(kLines - 1) + ")] + [']']\n";
  PyRun_String(setup.c_str(), Py_file_input, globals, globals);
  PyObject* timed = Py_CompileString(
      "console = code.InteractiveConsole()\n"
      "with contextlib.redirect_stdout(io.StringIO()):\n"
      "    for line in lines: console.push(line)\n",
      "paste", Py_file_input);
  for (auto _ : state) Py_XDECREF(PyEval_EvalCode(timed, globals, globals));
  Py_XDECREF(timed);
  Py_DECREF(globals);
}

BENCHMARK(key_to_frame_qel)->Name("key-to-frame/qel")->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(key_to_frame_gtk)->Name("key-to-frame/gtk-text-view")->UseManualTime()->Iterations(1)->Unit(benchmark::kMicrosecond);
BENCHMARK(paste_qel)->Name("paste-10000-lines/qel")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(paste_python)->Name("paste-10000-lines/python")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qel
