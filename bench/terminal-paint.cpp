// terminal-paint.cpp: the GUI console's painting and scrolling, driven in-process on an Xvfb of
// the benchmark's own, each row in the same run as its peer:
// - one paint of the console face showing 60 rows, its buffer full (10,000 lines), drawn onto an
//   image surface, against gtk_widget_draw of a GtkTextView showing the same 60 rows of the same
//   lines in the same font (target: median 2x; 3x with the console's syntax colouring on);
// - a step of `scroll` with page-up, from the end to the top, and the paint of the page it shows:
//   with 10,000 lines against the same with 1,000 (target 1.2x).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "bench/gtk-display.h"
#include "bench/gtk-text-view.h"
#include "bench/qel-programs.h"
#include "datatypes/scalars/integer.h"
#include "gui/backend-gtk/gtk-backend.h"
#include "gui/backend-gtk/gtk-module.h"
#include "runtime/contexts.h"
#include "runtime/services.h"
#include "runtime/symbols.h"
#include "tests/console/console-start.h"

namespace qel {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kRows = 60;
constexpr int kWidth = 640;
constexpr const char* kConsoleFont = "11pt DejaVu Sans Mono";  // the console's, as set below

// The text of line n: a line of code, so that colouring has words, strings and numbers to style.
std::string line_text(int n) { return "print [\"line\" " + std::to_string(n) + " 3.25 'word] ; a comment"; }

// The console's face, its height kRows rows, with `lines` lines printed; `t` is its terminal.
// Redraws asked by the terminal do nothing: the benchmark paints when it measures.
GtkWidget* console_with(int lines) {
  bench_support::gtk_display();
  bench_support::start_bench_runtime(true);
  services().init_event_datatype();
  const std::string setup = std::string(testing::kStartConsole) + R"qel(
system/view/platform/init
system/view/fonts/fixed: "DejaVu Sans Mono"    ; after the view's start, which names its own
start-console/at 640x400 10x10
ctx: gui-console-ctx
size: as-pair )qel" + std::to_string(kWidth) + " " + std::to_string(kRows) + R"qel( * t/line-h
ctx/win/size: ctx/console/size: size
t/resize size
t/adjust-console-size size
repeat i )qel" + std::to_string(lines) + R"qel( [t/vprint rejoin [{print ["line" } i { 3.25 'word] ; a comment}] true]
loop 50 [do-events/no-wait wait 0.01]
system/view/platform/redraw: func [face] [none]
area: ctx/console
)qel";
  if (!bench_support::evaluate(bench_support::load_rooted(setup))) return nullptr;
  const FaceView* area = gtk_face_view(*global_value_cell(symbol_intern_cstring("area")));
  return area ? static_cast<GtkWidget*>(area->content) : nullptr;
}

// A widget drawn onto an image surface of its size; whether anything dark was drawn.
class ImageTarget {
 public:
  explicit ImageTarget(GtkWidget* widget)
      : widget_(widget),
        surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gtk_widget_get_allocated_width(widget),
                                            gtk_widget_get_allocated_height(widget))) {}
  ~ImageTarget() { cairo_surface_destroy(surface_); }
  ImageTarget(const ImageTarget&) = delete;
  ImageTarget& operator=(const ImageTarget&) = delete;

  void draw() {
    cairo_t* cr = cairo_create(surface_);
    gtk_widget_draw(widget_, cr);
    cairo_destroy(cr);
  }
  bool inked() {
    cairo_surface_flush(surface_);
    const unsigned char* data = cairo_image_surface_get_data(surface_);
    const int stride = cairo_image_surface_get_stride(surface_), height = cairo_image_surface_get_height(surface_);
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < std::min(stride / 4, 100); ++x)
        if (data[y * stride + x * 4 + 1] < 128) return true;  // green < 128: text
    return false;
  }
  int height() const { return cairo_image_surface_get_height(surface_); }

 private:
  GtkWidget* widget_;
  cairo_surface_t* surface_;
};

void paint_console(benchmark::State& state, bool colour) {
  GtkWidget* area = console_with(10050);
  if (!area || !bench_support::evaluate(bench_support::load_rooted(
                   std::string("t/color?: ") + (colour ? "true" : "false") + " t/reset-top"))) {
    state.SkipWithError("set-up failed");
    return;
  }
  ImageTarget target(area);
  target.draw();
  if (!target.inked()) state.SkipWithError("nothing was painted");
  for (auto _ : state) target.draw();
  state.counters["rows"] = kRows;
}

void paint_console_plain(benchmark::State& state) { paint_console(state, false); }
void paint_console_coloured(benchmark::State& state) { paint_console(state, true); }

// The text view showing the last kRows rows of the same 10,000 lines.
void paint_text_view(benchmark::State& state) {
  bench_support::gtk_display();
  gtk_init(nullptr, nullptr);
  bench_support::TextViewWindow shown = bench_support::text_view_window(kWidth, 400, kConsoleFont);
  gtk_window_resize(GTK_WINDOW(shown.window), kWidth, kRows * shown.row_height());
  std::string text;
  for (int n = 10050 - 10000 + 1; n <= 10050; ++n) text += line_text(n) + (n < 10050 ? "\n" : "");
  gtk_text_buffer_set_text(shown.buffer(), text.c_str(), -1);
  gtk_text_view_scroll_to_mark(GTK_TEXT_VIEW(shown.view), bench_support::end_mark(shown.buffer()), 0, FALSE, 0, 0);
  for (int k = 0; k < 50; ++k) {
    bench_support::drain_main_loop();
    g_usleep(10000);
  }
  ImageTarget target(shown.view);
  target.draw();
  if (!target.inked()) state.SkipWithError("nothing was painted");
  for (auto _ : state) target.draw();
  state.counters["rows"] = target.height() / shown.row_height();
  gtk_widget_destroy(shown.window);
}

// Page-up steps from the end to the top, each a scroll and a paint: the median step.
void page_up_steps(benchmark::State& state, int lines) {
  GtkWidget* area = console_with(lines);
  const Cell step = bench_support::load_rooted("t/scroll page-up");
  const Cell at_end = bench_support::load_rooted("t/reset-top");
  if (!area || !bench_support::evaluate(bench_support::load_rooted("page-up: make object! [key: 'page-up]"))) {
    state.SkipWithError("set-up failed");
    return;
  }
  const Cell read_position = bench_support::load_rooted("position: ctx/scroller/position");
  const auto position = [&] {
    bench_support::evaluate(read_position);
    return integer_value(*global_value_cell(symbol_intern_cstring("position")));
  };
  ImageTarget target(area);
  for (auto _ : state) {
    bench_support::evaluate(at_end);
    target.draw();
    state.counters["first_position"] = position();
    std::vector<double> steps;
    for (int32_t before = 0, now = position(); now != before;) {
      const Clock::time_point start = Clock::now();
      bench_support::evaluate(step);
      target.draw();
      steps.push_back(std::chrono::duration<double>(Clock::now() - start).count());
      before = now;
      now = position();
    }
    std::sort(steps.begin(), steps.end());
    state.SetIterationTime(steps[steps.size() / 2]);
    state.counters["steps"] = double(steps.size());
  }
}

void page_up_long(benchmark::State& state) { page_up_steps(state, 10000); }
void page_up_short(benchmark::State& state) { page_up_steps(state, 1000); }

BENCHMARK(paint_console_plain)->Name("paint-60-rows/qel")->Unit(benchmark::kMicrosecond);
BENCHMARK(paint_text_view)->Name("paint-60-rows/gtk-text-view")->Unit(benchmark::kMicrosecond);
BENCHMARK(paint_console_coloured)->Name("paint-60-rows-coloured/qel")->Unit(benchmark::kMicrosecond);
BENCHMARK(paint_text_view)->Name("paint-60-rows-coloured/gtk-text-view")->Unit(benchmark::kMicrosecond);
BENCHMARK(page_up_long)->Name("page-up-step/qel")->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);
BENCHMARK(page_up_short)->Name("page-up-step/1000-lines")->UseManualTime()->Iterations(3)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qel
