// draw-renderer-test.cpp: figures and the line style, drawn from draw blocks and compared with
// the same drawing made with cairo directly.
#include <cmath>

#include "tests/gui/draw-fixture.h"

namespace qel::testing {
namespace {

using DrawRendererTest = DrawTest;

void fill_then_stroke(cairo_t* cr, double fill_r, double fill_g, double fill_b, double pen_r, double pen_g, double pen_b) {
  cairo_set_source_rgb(cr, fill_r, fill_g, fill_b);
  cairo_fill_preserve(cr);
  cairo_set_source_rgb(cr, pen_r, pen_g, pen_b);
  cairo_stroke(cr);
}

TEST_F(DrawRendererTest, BoxesFillThenStroke) {
  expect_drawn_as(20, 20, "[pen blue fill-pen yellow line-width 4 box 16x16 4x4]", [](cairo_t* cr) {
    cairo_rectangle(cr, 4, 4, 12, 12);
    cairo_set_line_width(cr, 4);
    fill_then_stroke(cr, 1, 1, 0, 0, 0, 1);
  });
  // A radius rounds the corners, at most to half the shorter side.
  expect_drawn_as(30, 20, "[fill-pen red box 2x2 28x12 40]", [](cairo_t* cr) {
    const double r = 5;
    cairo_arc(cr, 28 - r, 2 + r, r, -M_PI / 2, 0);
    cairo_arc(cr, 28 - r, 12 - r, r, 0, M_PI / 2);
    cairo_arc(cr, 2 + r, 12 - r, r, M_PI / 2, M_PI);
    cairo_arc(cr, 2 + r, 2 + r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
    fill_then_stroke(cr, 1, 0, 0, 0, 0, 0);
  });
}

TEST_F(DrawRendererTest, LinesPolygonsAndEllipses) {
  // Two points: the pen only; three: an open line, filled; polygons close and fill even-odd.
  expect_drawn_as(30, 30, "[fill-pen red line 1x1 20x5 line 2x10 28x10 15x28 polygon 5x5 25x5 5x25 25x25]", [](cairo_t* cr) {
    cairo_move_to(cr, 1, 1);
    cairo_line_to(cr, 20, 5);
    cairo_stroke(cr);
    cairo_move_to(cr, 2, 10);
    cairo_line_to(cr, 28, 10);
    cairo_line_to(cr, 15, 28);
    fill_then_stroke(cr, 1, 0, 0, 0, 0, 0);
    cairo_move_to(cr, 5, 5);
    for (auto [x, y] : {std::pair{25, 5}, {5, 25}, {25, 25}}) cairo_line_to(cr, x, y);
    cairo_close_path(cr);
    fill_then_stroke(cr, 1, 0, 0, 0, 0, 0);
  });
  expect_drawn_as(40, 30, "[fill-pen green circle 10x10 8 circle 30x15 8 12 ellipse 2x20 20x8]", [](cairo_t* cr) {
    auto ellipse = [&](double cx, double cy, double rx, double ry) {
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, rx, ry);
      cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
      cairo_close_path(cr);
      cairo_restore(cr);
      fill_then_stroke(cr, 0, 1, 0, 0, 0, 0);
    };
    ellipse(10, 10, 8, 8);
    ellipse(30, 15, 8, 12);
    ellipse(12, 24, 10, 4);
  });
}

TEST_F(DrawRendererTest, LineStyle) {
  // Caps and joins by word (others fall back to flat and miter); dashes are multiples of the width.
  expect_drawn_as(40, 40,
                  "[line-width 3 line-cap round line-join bevel line 5x5 30x5 30x20 line-cap bogus "
                  "line-join round line-pattern 2 1 line 5x30 35x35]",
                  [](cairo_t* cr) {
                    cairo_set_line_width(cr, 3);
                    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
                    cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL);
                    cairo_move_to(cr, 5, 5);
                    cairo_line_to(cr, 30, 5);
                    cairo_line_to(cr, 30, 20);
                    cairo_stroke(cr);
                    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
                    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
                    const double dashes[] = {6, 3};
                    cairo_set_dash(cr, dashes, 2, 0);
                    cairo_move_to(cr, 5, 30);
                    cairo_line_to(cr, 35, 35);
                    cairo_stroke(cr);
                  });
  // Width 0 hides the pen, a later width brings it back; only zeros make a solid line; a new
  // width rescales the dashes.
  expect_drawn_as(30, 30,
                  "[pen red line-width 0 box 2x2 8x8 line-width 2 box 12x2 18x8 line-pattern 0 0 "
                  "line 2x15 28x15 line-pattern 1 1 line-width 3 line 2x25 28x25]",
                  [](cairo_t* cr) {
                    cairo_set_source_rgb(cr, 1, 0, 0);
                    cairo_set_line_width(cr, 2);
                    cairo_rectangle(cr, 12, 2, 6, 6);
                    cairo_stroke(cr);
                    cairo_move_to(cr, 2, 15);
                    cairo_line_to(cr, 28, 15);
                    cairo_stroke(cr);
                    cairo_set_line_width(cr, 3);
                    const double dashes[] = {3, 3};
                    cairo_set_dash(cr, dashes, 2, 0);
                    cairo_move_to(cr, 2, 25);
                    cairo_line_to(cr, 28, 25);
                    cairo_stroke(cr);
                  });
  // Without anti-aliasing every pixel is the pen's or the background's.
  const Pixels aliased = draw_block(10, 10, "[anti-alias off pen red line 0x0 10x10]");
  for (uint32_t word : aliased.words) EXPECT_TRUE(word == 0xFFFF0000 || word == 0xFFFFFFFF) << hex(word);
}

TEST_F(DrawRendererTest, PenStateRules) {
  // pen off, width 0 and width 1 leave the pen off; a colour set at width 0 comes back with the width.
  expect_drawn_as(10, 10, "[pen off line-width 0 line-width 1 box 2x2 8x8]", [](cairo_t*) {});
  expect_drawn_as(10, 10, "[line-width 0 pen blue line-width 2 box 2x2 8x8]", [](cairo_t* cr) {
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, 2, 2, 6, 6);
    cairo_stroke(cr);
  });
  // A gradient pen set at width 0 waits for the width as a colour does.
  expect_drawn_as(10, 10, "[line-width 0 pen linear red red line-width 2 box 2x2 8x8]", [](cairo_t* cr) {
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_set_line_width(cr, 2);
    cairo_rectangle(cr, 2, 2, 6, 6);
    cairo_stroke(cr);
  });
  // Colours need no cache: the 70th distinct one draws as the first.
  std::string boxes = "[pen off";
  for (int k = 1; k <= 70; ++k) boxes += " fill-pen " + std::to_string(k) + ".0.0 box 0x0 10x10";
  EXPECT_EQ(qel_mold("i: make image! 10x10 draw-on i " + boxes + "] pick i 5x5"), "70.0.0.0");
  // A transparency byte: 64 leaves the colour at (255 - 64) / 255 alpha; words of colours are fetched.
  EXPECT_EQ(qel_mold("c: 0.0.255.64 i: make image! 10x10 draw-on i [pen off fill-pen c box 0x0 10x10] pick i 5x5"),
            "64.64.255.0");
}

}  // namespace
}  // namespace qel::testing
