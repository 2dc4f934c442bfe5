// Draw renderer benchmarks against the same cairo calls made from C++, in the same run:
// - 100,000 solid boxes (fill, then stroke) and 100,000 two-point lines on a 1000x1000 image
//   (target 1.3x each);
// - 10,000 `push [translate 1x1 box 0x0 5x5]`, against cairo_save, the transform, the box and
//   cairo_restore (target 1.5x);
// - one box on an existing 4000x3000 image whose premultiplied copy is current (target 2x), and
//   a new 4000x3000 image drawn with one box and then read at one pixel, both conversions of its
//   pixels included (target 4x), each against one cairo_paint of a 4000x3000 surface.
// The Qel side draws a block loaded once, as the back ends' draw-image does.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <string>

#include "bench/qel-programs.h"
#include "datatypes/series/image-store.h"
#include "datatypes/series/image.h"
#include "gui/draw/render-draw-block.h"

namespace qel {
namespace {

constexpr int kSide = 1000;
constexpr int kFigures = 100000;
constexpr int kPushes = 10000;
constexpr int kLargeWidth = 4000, kLargeHeight = 3000;

// The corners of figure n: small, spread over the image.
int corner_x(int n) { return (n * 37) % (kSide - 20); }
int corner_y(int n) { return (n * 91) % (kSide - 20); }

std::string figures_block(const char* command) {
  std::string text = "[pen 0.0.255 fill-pen 255.0.0";
  for (int n = 0; n < kFigures; ++n)
    text += std::string(" ") + command + " " + std::to_string(corner_x(n)) + "x" + std::to_string(corner_y(n)) + " " +
            std::to_string(corner_x(n) + 10) + "x" + std::to_string(corner_y(n) + 10);
  return text + "]";
}

std::string pushes_block() {
  std::string text = "[pen 0.0.255 fill-pen 255.0.0";
  for (int n = 0; n < kPushes; ++n) text += " push [translate 1x1 box 0x0 5x5]";
  return text + "]";
}

// A runtime with the draw dialect's words, a white image of the size and the block loaded.
struct QelScene {
  Cell image;
  Cell block;
  QelScene(int width, int height, const std::string& text) {
    bench_support::start_bench_runtime(false);
    image_box(image, image_from_rgb_data(width, height, {}, {}, ImageColour{255, 255, 255, 255}));
    root_slot_append(image);
    block = bench_support::load_rooted(text);
  }
};

// A white surface of the size, drawn with a fresh pass's settings.
struct CairoScene {
  cairo_surface_t* surface;
  cairo_t* cr;
  CairoScene(int width, int height) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_line_width(cr, 1);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
  }
  ~CairoScene() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  void box(double x, double y, double w, double h) {
    cairo_rectangle(cr, x, y, w, h);
    cairo_set_source_rgba(cr, 1, 0, 0, 1);
    cairo_fill_preserve(cr);
    cairo_set_source_rgba(cr, 0, 0, 1, 1);
    cairo_stroke_preserve(cr);
    cairo_new_path(cr);
  }
};

void draw_qel(benchmark::State& state, const std::string& text, int width, int height) {
  QelScene scene(width, height, text);
  for (auto _ : state) draw_image(scene.image, scene.block);
}

void boxes_qel(benchmark::State& state) { draw_qel(state, figures_block("box"), kSide, kSide); }
void lines_qel(benchmark::State& state) { draw_qel(state, figures_block("line"), kSide, kSide); }
void pushes_qel(benchmark::State& state) { draw_qel(state, pushes_block(), kSide, kSide); }

void boxes_cairo(benchmark::State& state) {
  CairoScene scene(kSide, kSide);
  for (auto _ : state)
    for (int n = 0; n < kFigures; ++n) scene.box(corner_x(n), corner_y(n), 10, 10);
}

void lines_cairo(benchmark::State& state) {
  CairoScene scene(kSide, kSide);
  for (auto _ : state)
    for (int n = 0; n < kFigures; ++n) {
      cairo_move_to(scene.cr, corner_x(n), corner_y(n));
      cairo_line_to(scene.cr, corner_x(n) + 10, corner_y(n) + 10);
      cairo_set_source_rgba(scene.cr, 0, 0, 1, 1);
      cairo_stroke_preserve(scene.cr);
      cairo_new_path(scene.cr);
    }
}

void pushes_cairo(benchmark::State& state) {
  CairoScene scene(kSide, kSide);
  for (auto _ : state)
    for (int n = 0; n < kPushes; ++n) {
      cairo_save(scene.cr);
      cairo_translate(scene.cr, 1, 1);
      scene.box(0, 0, 5, 5);
      cairo_restore(scene.cr);
    }
}

// One box on the large image: its premultiplied copy is current after the first drawing.
void large_box_qel(benchmark::State& state) { draw_qel(state, "[box 10x10 20x20]", kLargeWidth, kLargeHeight); }

// A new white image drawn with one box, then one pixel read back.
void new_image_qel(benchmark::State& state) {
  QelScene scene(1, 1, "[box 10x10 20x20]");
  for (auto _ : state) {
    Cell image;
    image_box(image, image_from_rgb_data(kLargeWidth, kLargeHeight, {}, {}, ImageColour{255, 255, 255, 255}));
    draw_image(image, scene.block);
    benchmark::DoNotOptimize(image_get_pixel(image.w2, 0));
    image_release_bitmaps(image.w2);
  }
}

void paint_cairo(benchmark::State& state) {
  CairoScene scene(kLargeWidth, kLargeHeight);
  for (auto _ : state) {
    cairo_set_source_rgba(scene.cr, 0, 0, 1, 1);
    cairo_paint(scene.cr);
    cairo_surface_flush(scene.surface);
  }
}

BENCHMARK(boxes_qel)->Name("boxes/qel")->Unit(benchmark::kMillisecond);
BENCHMARK(boxes_cairo)->Name("boxes/cairo")->Unit(benchmark::kMillisecond);
BENCHMARK(lines_qel)->Name("lines/qel")->Unit(benchmark::kMillisecond);
BENCHMARK(lines_cairo)->Name("lines/cairo")->Unit(benchmark::kMillisecond);
BENCHMARK(pushes_qel)->Name("pushes/qel")->Unit(benchmark::kMillisecond);
BENCHMARK(pushes_cairo)->Name("pushes/cairo")->Unit(benchmark::kMillisecond);
BENCHMARK(large_box_qel)->Name("large-image-box/qel")->Unit(benchmark::kMillisecond);
BENCHMARK(paint_cairo)->Name("large-image-box/cairo-paint")->Unit(benchmark::kMillisecond);
BENCHMARK(new_image_qel)->Name("new-image-box-read/qel")->Unit(benchmark::kMillisecond);
BENCHMARK(paint_cairo)->Name("new-image-box-read/cairo-paint")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qel
