// Painting benchmarks, on an Xvfb of the benchmark's own, each in the same run as its peer:
// - repainting a 400x400 base whose draw block holds 1,000 commands (redraw paints at once),
//   against `draw` of the same block onto a 400x400 image (target 1.2x);
// - to-image of an 800x600 window holding faces, against gtk_widget_draw of the same window onto
//   an image surface directly (target 1.5x);
// - a test camera's 320x240 frame handed to the GUI thread and delivered as an image (the rows
//   widened, the words taken over), against a memcpy of the frame's words (target 2x).
#include <benchmark/benchmark.h>
#include <gtk/gtk.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/gtk-display.h"
#include "bench/qel-programs.h"
#include "datatypes/series/image-store.h"
#include "gui/backend-gtk/camera/frame-handoff.h"
#include "runtime/collector.h"
#include "runtime/services.h"

namespace qel {
namespace {

// A runtime with the library and the GUI, the set-up evaluated.
void start(benchmark::State& state, const std::string& setup) {
  bench_support::gtk_display();
  bench_support::start_bench_runtime(true);
  services().init_event_datatype();
  if (!bench_support::evaluate(bench_support::load_rooted(setup))) state.SkipWithError("set-up failed");
}

void run(benchmark::State& state, const std::string& setup, const std::string& program) {
  start(state, setup);
  const Cell timed = bench_support::load_rooted(program);
  for (auto _ : state) {
    if (!bench_support::evaluate(timed)) state.SkipWithError("program failed");
    // A collection due runs where a program's next expression would run it, so the images
    // made are collected as in a program, and that cost is timed.
    gc_safepoint();
  }
}

// 1,000 commands: boxes and lines across the face.
const std::string kBlock =
    "block: copy [] repeat k 500 [append block reduce ['fill-pen 0.0.255 'box as-pair k // 380 k // 390 as-pair k // 380 + 20 k // 390 + 10]] ";

void repaint_base(benchmark::State& state) {
  run(state,
      kBlock + "b: make face! [type: 'base size: 400x400 draw: block] "
               "w: make face! [type: 'window offset: 10x10 size: 400x400 pane: reduce [b]] view/no-wait w "
               "loop 50 [do-events/no-wait wait 0.01]",
      "system/view/platform/redraw b");
}

void draw_image(benchmark::State& state) { run(state, kBlock + "i: make image! 400x400", "draw i block"); }

const std::string kWindow =
    "w: make face! [type: 'window text: \"Bench\" offset: 10x10 size: 800x600 color: 200.200.200 pane: collect ["
    "repeat k 20 [keep make face! [type: 'base offset: as-pair k * 35 k * 25 size: 30x20 color: 0.0.255 "
    "draw: [pen off fill-pen red box 0x0 10x10]]]]] view/no-wait w loop 50 [do-events/no-wait wait 0.01] ";

void window_to_image(benchmark::State& state) { run(state, kWindow, "to-image w"); }

// The peer: the same window drawn by GTK onto an image surface of its size.
void window_drawn_by_gtk(benchmark::State& state) {
  start(state, kWindow);
  GList* windows = gtk_window_list_toplevels();
  GtkWidget* window = nullptr;
  for (GList* item = windows; item; item = item->next)
    if (gtk_window_get_title(GTK_WINDOW(item->data)) && std::string(gtk_window_get_title(GTK_WINDOW(item->data))) == "Bench")
      window = GTK_WIDGET(item->data);
  g_list_free(windows);
  if (!window) return state.SkipWithError("no window");
  for (auto _ : state) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, gtk_widget_get_allocated_width(window),
                                                          gtk_widget_get_allocated_height(window));
    cairo_t* cr = cairo_create(surface);
    gtk_widget_draw(window, cr);
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
}

// A 320x240 BGR24 frame at a stride past 4 x width, as the test camera makes them.
constexpr int32_t kWidth = 320, kHeight = 240, kStride = 4 * kWidth + 12;

void camera_frame_delivered(benchmark::State& state) {
  bench_support::start_bench_runtime(false);
  std::vector<uint8_t> frame(size_t(kStride) * kHeight, 128);
  FrameHandoff handoff(kWidth, kHeight);
  for (auto _ : state) {
    handoff.want();
    handoff.offer(frame, kStride);
    if (!handoff.withdraw()) state.SkipWithError("no frame");
    benchmark::DoNotOptimize(image_from_pixel_words(kWidth, kHeight, handoff.take()));
    gc_safepoint();  // as the event loop's next actor reaches one
  }
}

void frame_memcpy(benchmark::State& state) {
  std::vector<uint32_t> from(size_t(kWidth) * kHeight, 1), into(from.size());
  for (auto _ : state) {
    std::memcpy(into.data(), from.data(), from.size() * 4);
    benchmark::DoNotOptimize(into.data());
  }
}

BENCHMARK(repaint_base)->Unit(benchmark::kMillisecond);
BENCHMARK(draw_image)->Unit(benchmark::kMillisecond);
BENCHMARK(window_to_image)->Unit(benchmark::kMillisecond);
BENCHMARK(window_drawn_by_gtk)->Unit(benchmark::kMillisecond);
BENCHMARK(camera_frame_delivered)->Unit(benchmark::kMicrosecond);
BENCHMARK(frame_memcpy)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qel
