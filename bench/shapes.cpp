// Shape benchmarks, in the same run as their peers:
// - a 10,000-point `spline` stroked on a 1000x1000 image, against the same 250,000 cairo_line_to
//   calls (its 25 lines a segment, computed beforehand) and one stroke (target 1.3x);
// - 1,000 shadowed 100x100 boxes, blur 30 against blur 2 (target 1.5x: a shadow's blur costs
//   the same whatever its radius).
// The Qel side draws a block loaded once, as the back ends' draw-image does.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <cmath>
#include <string>
#include <vector>

#include "bench/qel-programs.h"
#include "datatypes/series/image-store.h"
#include "datatypes/series/image.h"
#include "gui/draw/render-draw-block.h"

namespace qel {
namespace {

constexpr int kSide = 1000;
constexpr int kSplinePoints = 10000;
constexpr int kSplineSteps = 25;
constexpr int kShadowedBoxes = 1000;

struct Point {
  double x, y;
};

// The spline's points: a walk over the image.
Point spline_point(int n) { return {double(50 + (n * 37) % 900), double(50 + (n * 53) % 900)}; }

std::string spline_block() {
  std::string text = "[pen 0.0.255 spline";
  for (int n = 0; n < kSplinePoints; ++n) {
    const Point p = spline_point(n);
    text += " " + std::to_string(int(p.x)) + "x" + std::to_string(int(p.y));
  }
  return text + "]";
}

std::string shadows_block(int blur) {
  std::string text = "[pen off fill-pen 255.0.0 shadow 4x4 " + std::to_string(blur) + " 0 0.0.0";
  for (int n = 0; n < kShadowedBoxes; ++n) {
    const int x = (n * 37) % 850, y = (n * 91) % 850;
    text += " box " + std::to_string(x) + "x" + std::to_string(y) + " " + std::to_string(x + 100) + "x" + std::to_string(y + 100);
  }
  return text + "]";
}

// A white image of the size and the block loaded, in a fresh runtime.
struct QelScene {
  Cell image;
  Cell block;
  explicit QelScene(const std::string& text) {
    bench_support::start_bench_runtime(false);
    image_box(image, image_from_rgb_data(kSide, kSide, {}, {}, ImageColour{255, 255, 255, 255}));
    root_slot_append(image);
    block = bench_support::load_rooted(text);
  }
};

void draw_qel(benchmark::State& state, const std::string& text) {
  QelScene scene(text);
  for (auto _ : state) draw_image(scene.image, scene.block);
}

void spline_qel(benchmark::State& state) { draw_qel(state, spline_block()); }

// The same Catmull-Rom points, open at both ends, as cairo_line_to calls.
std::vector<Point> spline_lines() {
  std::vector<Point> p;
  for (int n = 0; n < kSplinePoints; ++n) p.push_back(spline_point(n));
  const int n = kSplinePoints;
  auto at = [&](int k) { return p[std::clamp(k, 0, n - 1)]; };
  std::vector<Point> lines{p[0]};
  for (int k = 0; k + 1 < n; ++k) {
    const Point p0 = at(k - 1), p1 = at(k), p2 = at(k + 1), p3 = at(k + 2);
    for (int step = 1; step <= kSplineSteps; ++step) {
      const double t = double(step) / kSplineSteps;
      auto f = [&](double a, double b, double c, double d) {
        return 0.5 * (2 * b + (c - a) * t + (2 * a - 5 * b + 4 * c - d) * t * t + (3 * (b - c) + d - a) * t * t * t);
      };
      lines.push_back({f(p0.x, p1.x, p2.x, p3.x), f(p0.y, p1.y, p2.y, p3.y)});
    }
  }
  return lines;
}

void spline_cairo(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kSide, kSide);
  cairo_t* cr = cairo_create(surface);
  cairo_set_source_rgb(cr, 1, 1, 1);
  cairo_paint(cr);
  cairo_set_line_width(cr, 1);
  const std::vector<Point> lines = spline_lines();
  for (auto _ : state) {
    cairo_new_path(cr);
    cairo_move_to(cr, lines[0].x, lines[0].y);
    for (size_t k = 1; k < lines.size(); ++k) cairo_line_to(cr, lines[k].x, lines[k].y);
    cairo_set_source_rgba(cr, 0, 0, 1, 1);
    cairo_stroke(cr);
  }
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

void shadows_blur_30(benchmark::State& state) { draw_qel(state, shadows_block(30)); }
void shadows_blur_2(benchmark::State& state) { draw_qel(state, shadows_block(2)); }

BENCHMARK(spline_qel)->Name("spline-10000-points/qel")->Unit(benchmark::kMillisecond);
BENCHMARK(spline_cairo)->Name("spline-10000-points/cairo-line-to")->Unit(benchmark::kMillisecond);
BENCHMARK(shadows_blur_30)->Name("shadowed-boxes/qel")->Unit(benchmark::kMillisecond);
BENCHMARK(shadows_blur_2)->Name("shadowed-boxes/qel-blur-2")->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qel
