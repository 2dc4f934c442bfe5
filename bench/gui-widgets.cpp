// GTK widget benchmarks, on an Xvfb of the benchmark's own, each in the same run as its peer:
// - one update-view batch moving 500 bases, then the pass that lays them out, against the same
//   moves made in C++ on 500 widgets of a GtkFixed and its one allocation pass (target 2x); 500
//   single updates (auto-sync on, the language's change handling included) reported beside them;
// - `view` of a window of 300 widgets (100 buttons, fields and texts), shown and then closed,
//   against the same widgets made, shown and destroyed in C++ (target 1.5x);
// - 100 appends of a line to an area's text, and GTK's pass after them, on an area of 4,000 lines
//   against the same on an empty area (target 1.2x: an append costs what it adds, not what the
//   text holds), with 100 lines inserted at the end of a bare GtkTextView's buffer of 4,000 lines
//   reported beside them. Each iteration takes its lines away again outside the timing.
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <string>
#include <vector>

#include "bench/qel-programs.h"
#include "runtime/services.h"
#include "bench/gtk-display.h"

namespace qel {
namespace {

constexpr int kMoved = 500;
constexpr int kWidgets = 300;

bool start_gui_runtime(const std::string& setup) {
  bench_support::gtk_display();
  bench_support::start_bench_runtime(true);
  services().init_event_datatype();
  return bench_support::evaluate(bench_support::load_rooted(setup));
}

const std::string kBasesSetup =
    "fs: collect [repeat i " + std::to_string(kMoved) + " [keep make face! [type: 'base offset: 0x0 size: 4x4]]] "
    "w: make face! [type: 'window offset: 10x10 size: 800x600 pane: fs] view/no-wait w "
    "settle: does [while [do-events/no-wait] []] settle x: 0";

void run_qel(benchmark::State& state, const std::string& setup, const char* program) {
  if (!start_gui_runtime(setup)) state.SkipWithError("set-up failed");
  const Cell timed = bench_support::load_rooted(program);
  for (auto _ : state)
    if (!bench_support::evaluate(timed)) state.SkipWithError("program failed");
}

// The offsets are set (with auto-sync off) outside the timing: what is timed is the back end's
// batch and the layout pass after it.
void moves_batch(benchmark::State& state) {
  if (!start_gui_runtime(kBasesSetup)) state.SkipWithError("set-up failed");
  const Cell moves = bench_support::load_rooted(
      "x: x + 1 // 100 system/view/auto-sync?: off foreach f fs [f/offset: as-pair x x] system/view/auto-sync?: on");
  const Cell timed = bench_support::load_rooted("system/view/platform/update-view fs settle");
  for (auto _ : state) {
    state.PauseTiming();
    const bool moved = bench_support::evaluate(moves);
    state.ResumeTiming();
    if (!moved || !bench_support::evaluate(timed)) state.SkipWithError("program failed");
  }
}

void moves_single(benchmark::State& state) {
  run_qel(state, kBasesSetup, "x: x + 1 // 100 foreach f fs [f/offset: as-pair x x] settle");
}

void moves_gtk(benchmark::State& state) {
  bench_support::gtk_display();
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 800, 600);
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  std::vector<GtkWidget*> widgets;
  for (int i = 0; i < kMoved; ++i) {
    GtkWidget* widget = gtk_event_box_new();
    gtk_widget_set_size_request(widget, 4, 4);
    gtk_fixed_put(GTK_FIXED(fixed), widget, 0, 0);
    widgets.push_back(widget);
  }
  gtk_widget_show_all(window);
  bench_support::drain_main_loop();
  int x = 0;
  for (auto _ : state) {
    x = (x + 1) % 100;
    for (GtkWidget* widget : widgets) gtk_fixed_move(GTK_FIXED(fixed), widget, x, x);
    bench_support::drain_main_loop();
  }
  gtk_widget_destroy(window);
  bench_support::drain_main_loop();
}

const std::string kWidgetsSetup =
    "make-faces: does [collect [repeat i " + std::to_string(kWidgets / 3) +
    " [ y: i * 5 "
    "keep make face! [type: 'button text: {Go} offset: as-pair 0 y size: 60x23] "
    "keep make face! [type: 'field text: {text} offset: as-pair 70 y size: 80x24] "
    "keep make face! [type: 'text text: {label} offset: as-pair 160 y size: 60x24]]]] "
    "settle: does [while [do-events/no-wait] []]";

void view_qel(benchmark::State& state) {
  run_qel(state, kWidgetsSetup,
          "w: make face! [type: 'window offset: 10x10 size: 300x600 pane: make-faces] view/no-wait w settle "
          "unview/only w settle");
}

void view_gtk(benchmark::State& state) {
  bench_support::gtk_display();
  gtk_init(nullptr, nullptr);
  for (auto _ : state) {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    gtk_window_set_default_size(GTK_WINDOW(window), 300, 600);
    GtkWidget* fixed = gtk_fixed_new();
    gtk_container_add(GTK_CONTAINER(window), fixed);
    for (int i = 1; i <= kWidgets / 3; ++i) {
      GtkWidget* button = gtk_button_new_with_label("Go");
      gtk_widget_set_size_request(button, 60, 23);
      gtk_fixed_put(GTK_FIXED(fixed), button, 0, i * 5);
      GtkWidget* entry = gtk_entry_new();
      gtk_entry_set_text(GTK_ENTRY(entry), "text");
      gtk_widget_set_size_request(entry, 80, 24);
      gtk_fixed_put(GTK_FIXED(fixed), entry, 70, i * 5);
      GtkWidget* box = gtk_event_box_new();
      gtk_container_add(GTK_CONTAINER(box), gtk_label_new("label"));
      gtk_widget_set_size_request(box, 60, 24);
      gtk_fixed_put(GTK_FIXED(fixed), box, 160, i * 5);
    }
    gtk_widget_show_all(window);
    bench_support::drain_main_loop();
    gtk_widget_destroy(window);
    bench_support::drain_main_loop();
  }
}

constexpr int kLogLines = 4000;
constexpr int kAppends = 100;

// An area holding `lines` lines shown, the timed appends and the untimed removal of what they added.
void area_appends(benchmark::State& state, int lines) {
  const std::string setup = "a: make face! [type: 'area offset: 0x0 size: 300x200 text: append/dup copy {} {line^/} " +
                            std::to_string(lines) + "] view/no-wait make face! [type: 'window offset: 10x10 "
                            "size: 300x200 pane: reduce [a]] settle: does [while [do-events/no-wait] []] settle";
  if (!start_gui_runtime(setup)) state.SkipWithError("set-up failed");
  const Cell appends = bench_support::load_rooted("loop " + std::to_string(kAppends) + " [append a/text {tick^/}] settle");
  const Cell removal = bench_support::load_rooted("clear skip a/text " + std::to_string(lines * 5) + " settle");
  for (auto _ : state) {
    if (!bench_support::evaluate(appends)) state.SkipWithError("program failed");
    state.PauseTiming();
    const bool removed = bench_support::evaluate(removal);
    state.ResumeTiming();
    if (!removed) state.SkipWithError("removal failed");
  }
}

void area_appends_long(benchmark::State& state) { area_appends(state, kLogLines); }
void area_appends_empty(benchmark::State& state) { area_appends(state, 0); }

void text_view_appends(benchmark::State& state) {
  bench_support::gtk_display();
  gtk_init(nullptr, nullptr);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 300, 200);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  GtkWidget* view = gtk_text_view_new();
  gtk_container_add(GTK_CONTAINER(scrolled), view);
  gtk_container_add(GTK_CONTAINER(window), scrolled);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(view));
  std::string text;
  for (int i = 0; i < kLogLines; ++i) text += "line\n";
  gtk_text_buffer_set_text(buffer, text.c_str(), -1);
  gtk_widget_show_all(window);
  bench_support::drain_main_loop();
  for (auto _ : state) {
    for (int i = 0; i < kAppends; ++i) {
      GtkTextIter end;
      gtk_text_buffer_get_end_iter(buffer, &end);
      gtk_text_buffer_insert(buffer, &end, "tick\n", -1);
    }
    bench_support::drain_main_loop();
    state.PauseTiming();
    GtkTextIter from, end;
    gtk_text_buffer_get_iter_at_offset(buffer, &from, kLogLines * 5);
    gtk_text_buffer_get_end_iter(buffer, &end);
    gtk_text_buffer_delete(buffer, &from, &end);
    bench_support::drain_main_loop();
    state.ResumeTiming();
  }
  gtk_widget_destroy(window);
  bench_support::drain_main_loop();
}

BENCHMARK(moves_batch)->Name("moves/batch")->Unit(benchmark::kMillisecond);
BENCHMARK(moves_single)->Name("moves/single")->Unit(benchmark::kMillisecond);
BENCHMARK(moves_gtk)->Name("moves/gtk")->Unit(benchmark::kMillisecond);
BENCHMARK(view_qel)->Name("view-300/qel")->Unit(benchmark::kMillisecond);
BENCHMARK(view_gtk)->Name("view-300/gtk")->Unit(benchmark::kMillisecond);
BENCHMARK(area_appends_long)->Name("area-append-100/qel")->Unit(benchmark::kMillisecond);
BENCHMARK(area_appends_empty)->Name("area-append-100/qel-empty-area")->Unit(benchmark::kMillisecond);
BENCHMARK(text_view_appends)->Name("area-append-100/gtk")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qel
