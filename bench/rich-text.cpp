// Rich-text benchmarks, in the same run as pango driven directly:
// - 1,000 layouts and draws of an 80-character line with 3 style runs (`text` of a rich-text
//   face in a draw block), against pango_layout_set_text, pango_layout_set_attributes and
//   pango_cairo_show_layout on one layout (target 1.2x);
// - caret queries on a 10,000-character text (the caret's place at a position, the caret at a
//   point), near its start, its middle and its end, against pango_layout_index_to_pos and
//   pango_layout_xy_to_index at the same places (target 1.5x, flat in the position).
#include <benchmark/benchmark.h>
#include <pango/pangocairo.h>

#include <string>

#include "bench/qel-programs.h"
#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/integer.h"
#include "gui/text/text-metrics.h"
#include "runtime/contexts.h"

namespace qel {
namespace {

// Each iteration of the styled-line benchmarks draws the line this many times, on both sides, so
// one reported time covers 1,000 draws.
constexpr int kDraws = 1000;
constexpr int kLongText = 10000;

// 80 characters.
const std::string kLine = "The quick brown fox jumps over the lazy dog, then naps in the warm afternoon sun.";

// The 27-byte phrase is repeated 371 times (10,017 bytes), then cut to exactly 10,000, possibly
// mid-word; the text is ASCII, so Qel positions and pango byte indexes count the same characters.
std::string long_text() {
  std::string text;
  while (text.size() < size_t(kLongText)) text += "lorem ipsum dolor sit amet ";
  text.resize(kLongText);
  return text;
}

// pango as the text layout sets it up.
PangoContext* peer_context() {
  // The 1x1 surface and its cairo context serve only to create the pango context; nothing is drawn
  // on them.
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
  PangoContext* context = pango_cairo_create_context(cairo_create(surface));
  // 96 dpi is the resolution peer_layout's point-to-pixel sum assumes.
  pango_cairo_context_set_resolution(context, 96);
  cairo_font_options_t* options = cairo_font_options_create();
  // Grey antialiasing with hinting off, for outlines and for metrics, so glyph advances are not
  // snapped to whole pixels.
  cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
  cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
  cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
  pango_cairo_context_set_font_options(context, options);
  cairo_font_options_destroy(options);
  return context;
}

PangoLayout* peer_layout(PangoContext* context, int width) {
  PangoLayout* layout = pango_layout_new(context);
  PangoFontDescription* font = pango_font_description_from_string("DejaVu Sans");
  // 10 points at 96 dpi is 10 * 96 / 72 = 13.33 pixels, times PANGO_SCALE (1024 units a pixel),
  // about 13,653 units.
  pango_font_description_set_absolute_size(font, 10 * 96 / 72.0 * PANGO_SCALE);
  pango_layout_set_font_description(layout, font);
  pango_font_description_free(font);
  // The width is given in pixels and converted to pango units; word-char wrapping breaks between
  // words, and inside a word only when it is wider than the line.
  pango_layout_set_width(layout, width * PANGO_SCALE);
  pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
  return layout;
}

void styled_lines_qel(benchmark::State& state) {
  // The set-up builds the face and a block of 1,000 `text 0x0 rt` commands once; each iteration
  // then draws the whole block into the 800x20 image with one draw-image call, with the library
  // built.
  bench_support::run_qel_program(
      state,
      "rt: make face! [type: 'rich-text size: 800x20 text: \"" + kLine +
          "\" data: [1x10 bold 20x10 255.0.0 40x10 italic] tabs: none line-spacing: none handles: none] "
          "img: make image! 800x20 cmds: copy [] loop " +
          std::to_string(kDraws) + " [append cmds reduce ['text 0x0 rt]]",
      "system/view/platform/draw-image img cmds", true);
}

void styled_lines_pango(benchmark::State& state) {
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 20);
  cairo_t* cr = cairo_create(surface);
  PangoLayout* layout = peer_layout(peer_context(), 801);
  PangoAttrList* styles = pango_attr_list_new();
  // Each attribute gets its byte range and is handed to the list, which owns it from then on.
  auto add = [&](PangoAttribute* attribute, unsigned start, unsigned end) {
    attribute->start_index = start;
    attribute->end_index = end;
    pango_attr_list_insert(styles, attribute);
  };
  // These ranges match the Qel data's start-x-length pairs taken from 1-based to 0-based: 1x10
  // becomes bytes 0 to 10, 20x10 becomes 19 to 29, 40x10 becomes 39 to 49.
  add(pango_attr_weight_new(PANGO_WEIGHT_BOLD), 0, 10);
  // Pango colour channels run from 0 to 65535, so this is full red, as 255.0.0 is on the Qel side.
  add(pango_attr_foreground_new(65535, 0, 0), 19, 29);
  add(pango_attr_style_new(PANGO_STYLE_ITALIC), 39, 49);
  for (auto _ : state)
    for (int n = 0; n < kDraws; ++n) {
      // Setting the text again drops the layout's computed lines, so each draw pays for shaping
      // and layout as well as for rendering.
      pango_layout_set_text(layout, kLine.data(), int(kLine.size()));
      pango_layout_set_attributes(layout, styles);
      cairo_set_source_rgb(cr, 0, 0, 0);
      cairo_move_to(cr, 0, 0);
      pango_cairo_show_layout(cr, layout);
    }
  // Flushed after the timing loop, so it adds nothing to the measured time.
  cairo_surface_flush(surface);
}

// The caret queries' places: near the start, in the middle and near the end of the text.
int query_position(int place) { return place * (kLongText - 1) / 2 + 1; }

void carets_qel(benchmark::State& state, int place) {
  bench_support::start_bench_runtime(true);
  const Cell setup = bench_support::load_rooted(
      "rt: make face! [type: 'rich-text size: 400x2000 text: \"" + long_text() +
      "\" data: [] tabs: none line-spacing: none handles: none]");
  if (!bench_support::evaluate(setup)) state.SkipWithError("set-up failed");
  const Cell face = *word_value_cell(word_from_c_string("rt"));
  Cell position;
  integer_make_at(position, query_position(place));
  // The caret's point at the position is found once, untimed; the point query below uses it moved
  // one pixel right and down.
  const Cell caret = text_box_metrics(face, position, 0);
  Cell point;
  point2D_make_at(point, point_coordinate(caret, 0) + 1, point_coordinate(caret, 1) + 1);
  for (auto _ : state) {
    benchmark::DoNotOptimize(text_box_metrics(face, position, 0));
    benchmark::DoNotOptimize(text_box_metrics(face, point, 1));
  }
}

void carets_pango(benchmark::State& state, int place) {
  PangoLayout* layout = peer_layout(peer_context(), 401);
  const std::string text = long_text();
  pango_layout_set_text(layout, text.data(), int(text.size()));
  PangoRectangle caret;
  // Qel positions are 1-based and pango indexes 0-based byte offsets: place 1 gives position 4999
  // * 1 + 1 = 5000, so index 4999.
  pango_layout_index_to_pos(layout, query_position(place) - 1, &caret);
  for (auto _ : state) {
    PangoRectangle at;
    pango_layout_index_to_pos(layout, query_position(place) - 1, &at);
    int index = 0, trailing = 0;
    // PANGO_SCALE is one pixel in pango units, the same one-pixel offset the Qel side adds to its
    // caret.
    pango_layout_xy_to_index(layout, caret.x + PANGO_SCALE, caret.y + PANGO_SCALE, &index, &trailing);
    benchmark::DoNotOptimize(at);
    benchmark::DoNotOptimize(index);
  }
}

BENCHMARK(styled_lines_qel)->Name("styled-lines/qel")->Unit(benchmark::kMillisecond);
BENCHMARK(styled_lines_pango)->Name("styled-lines/pango")->Unit(benchmark::kMillisecond);
// Registers six benchmarks, carets-start, -middle and -end for each side, passing the place index
// 0, 1 or 2 to the function.
const bool carets_registered = [] {
  const char* const places[] = {"start", "middle", "end"};
  for (int place = 0; place < 3; ++place) {
    const std::string name = std::string("carets-") + places[place];
    benchmark::RegisterBenchmark((name + "/qel").c_str(), carets_qel, place)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((name + "/pango").c_str(), carets_pango, place)->Unit(benchmark::kMicrosecond);
  }
  return true;
}();

}  // namespace
}  // namespace qel
