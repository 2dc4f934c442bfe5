// draw-paint-test.cpp: gradient, pattern and bitmap paints, compared with the same drawing made
// with cairo directly.
#include <cmath>
#include <initializer_list>

#include "tests/gui/draw-fixture.h"

namespace qel::testing {
namespace {

using DrawPaintTest = DrawTest;

struct Stop {
  double offset, r, g, b;
};

// Fills the rectangle with the gradient pattern, its stops added and its extend set.
void fill_gradient(cairo_t* cr, cairo_pattern_t* gradient, std::initializer_list<Stop> stops, cairo_extend_t extend, double x,
                   double y, double w, double h) {
  for (const Stop& stop : stops) cairo_pattern_add_color_stop_rgb(gradient, stop.offset, stop.r, stop.g, stop.b);
  cairo_pattern_set_extend(gradient, extend);
  cairo_rectangle(cr, x, y, w, h);
  cairo_set_source(cr, gradient);
  cairo_fill(cr);
  cairo_pattern_destroy(gradient);
}

// cairo computes a gradient at a pixel to within a unit, along whichever route it took there.
constexpr int kGradientTolerance = 1;

TEST_F(DrawPaintTest, LinearGradients) {
  // Fitted to each box; at fixed points; stops step evenly, a given offset sets the step's start.
  expect_drawn_as(
      200, 30,
      "[pen off fill-pen linear black white box 100x0 200x10 box 0x0 50x10 "
      "fill-pen linear red 0.3 green blue 0x0 100x0 reflect box 0x10 200x20 "
      "fill-pen linear red blue 0x0 10x0 repeat box 0x20 200x30]",
      [](cairo_t* cr) {
        fill_gradient(cr, cairo_pattern_create_linear(100, 0, 200, 0), {{0, 0, 0, 0}, {1, 1, 1, 1}}, CAIRO_EXTEND_PAD, 100, 0,
                      100, 10);
        fill_gradient(cr, cairo_pattern_create_linear(0, 0, 50, 0), {{0, 0, 0, 0}, {1, 1, 1, 1}}, CAIRO_EXTEND_PAD, 0, 0, 50, 10);
        fill_gradient(cr, cairo_pattern_create_linear(0, 0, 100, 0), {{0.3, 1, 0, 0}, {0.3, 0, 1, 0}, {0.8, 0, 0, 1}},
                      CAIRO_EXTEND_REFLECT, 0, 10, 200, 10);
        fill_gradient(cr, cairo_pattern_create_linear(0, 0, 10, 0), {{0, 1, 0, 0}, {1, 0, 0, 1}}, CAIRO_EXTEND_REPEAT, 0, 20, 200,
                      10);
      },
      kGradientTolerance);
  // The classic form: offset, start and stop along x, then a rotation and a scale about 0x0.
  expect_drawn_as(
      60, 60, "[pen off fill-pen linear 10x10 0 40 30 2 1 red 0.2 blue box 0x0 60x60]",
      [](cairo_t* cr) {
        cairo_pattern_t* gradient = cairo_pattern_create_linear(10, 10, 50, 10);
        cairo_matrix_t matrix;
        cairo_matrix_init_rotate(&matrix, M_PI / 6);
        cairo_matrix_scale(&matrix, 2, 1);
        cairo_matrix_invert(&matrix);
        cairo_pattern_set_matrix(gradient, &matrix);
        fill_gradient(cr, gradient, {{0.2, 1, 0, 0}, {0.2, 0, 0, 1}}, CAIRO_EXTEND_PAD, 0, 0, 60, 60);
      },
      kGradientTolerance);
}

TEST_F(DrawPaintTest, RadialGradients) {
  // At a centre with a radius and a focal point; fitted to the box's shorter side; classic.
  expect_drawn_as(
      80, 40,
      "[pen off fill-pen radial white black 20x20 20 25x15 box 0x0 40x40 "
      "fill-pen radial white black box 40x0 80x30 "
      "fill-pen radial 60x35 5 10 red blue box 40x30 80x40]",
      [](cairo_t* cr) {
        fill_gradient(cr, cairo_pattern_create_radial(25, 15, 0, 20, 20, 20), {{0, 1, 1, 1}, {1, 0, 0, 0}}, CAIRO_EXTEND_PAD, 0,
                      0, 40, 40);
        fill_gradient(cr, cairo_pattern_create_radial(60, 15, 0, 60, 15, 15), {{0, 1, 1, 1}, {1, 0, 0, 0}}, CAIRO_EXTEND_PAD, 40,
                      0, 40, 30);
        fill_gradient(cr, cairo_pattern_create_radial(60, 35, 0, 60, 35, 5), {{0, 1, 0, 0}, {1, 0, 0, 1}}, CAIRO_EXTEND_PAD, 40,
                      30, 40, 10);
      },
      kGradientTolerance);
}

// The grey of a diamond from white to black at a pixel's centre: |dx| / 20 + |dy| / 20 from 20x20.
double diamond_grey(int x, int y, bool reflect) {
  double t = std::fabs(x + 0.5 - 20) / 20 + std::fabs(y + 0.5 - 20) / 20;
  t = reflect ? (std::fmod(t, 2) > 1 ? 2 - std::fmod(t, 2) : std::fmod(t, 2)) : std::min(t, 1.0);
  return 255 * (1 - t);
}

TEST_F(DrawPaintTest, DiamondGradientsFollowTheDistanceFromTheCentre) {
  for (const char* block :
       {"[pen off fill-pen diamond white black 0x0 40x40 box 0x0 40x40]", "[pen off fill-pen diamond white black box 0x0 40x40]",
        "[pen off fill-pen diamond white black 10x10 30x30 reflect scale 'fill-pen 2 2 20x20 box 0x0 40x40]"}) {
    const bool reflect = std::string_view(block).find("reflect") != std::string_view::npos;
    const Pixels drawn = draw_block(40, 40, block);
    // cairo rasterizes a mesh to within a pixel: here 255 / 20 levels
    for (int y = 0; y < 40; y += 3)
      for (int x = 0; x < 40; x += 3)
        EXPECT_NEAR(drawn.at(x, y) & 0xFF, diamond_grey(x, y, reflect), 14) << block << " at " << x << "x" << y;
  }
}

TEST_F(DrawPaintTest, PatternsTileFromEachShapesCorner) {
  struct Row {
    const char* mode;
    bool mirror_x, mirror_y;
  };
  for (const Row& row : {Row{"", false, false}, Row{"tile", false, false}, Row{"flip-x", true, false}, Row{"flip-y", false, true},
                         Row{"flip-xy", true, true}}) {
    const std::string block = std::string("[pen off fill-pen pattern 4x4 ") + row.mode +
                              " [pen off fill-pen blue box 0x0 2x3] box 1x0 17x16 fill-pen off box 0x0 1x1]";
    expect_drawn_as(16, 16, block, [&](cairo_t* cr) {
      for (int ty = 0; ty < 4; ++ty)
        for (int tx = 0; tx < 4; ++tx) {
          const bool flip_x = row.mirror_x && tx % 2 == 1, flip_y = row.mirror_y && ty % 2 == 1;
          cairo_rectangle(cr, 1 + tx * 4 + (flip_x ? 2 : 0), ty * 4 + (flip_y ? 1 : 0), 2, 3);
        }
      cairo_set_source_rgb(cr, 0, 0, 1);
      cairo_fill(cr);
    });
  }
  // The block draws with the identity matrix, and the state it changes is back after it.
  expect_drawn_as(8, 8,
                  "[pen red translate 1x1 fill-pen pattern 8x8 [pen off fill-pen blue line-width 5 box 0x0 2x2] box 1x1 5x5]",
                  [](cairo_t* cr) {
                    cairo_translate(cr, 1, 1);
                    cairo_rectangle(cr, 1, 1, 2, 2);
                    cairo_set_source_rgb(cr, 0, 0, 1);
                    cairo_fill(cr);
                    cairo_rectangle(cr, 1, 1, 4, 4);
                    cairo_set_source_rgb(cr, 1, 0, 0);
                    cairo_stroke(cr);
                  });
}

TEST_F(DrawPaintTest, BitmapsTileClampOrTakeAPart) {
  ASSERT_EQ(qel_mold("s: make image! 2x2 draw-on s [pen off fill-pen red box 0x0 1x2] none"), "none");
  const Pixels tiled = draw_block(8, 2, "[pen off fill-pen bitmap s box 0x0 8x2]");
  const Pixels clamped = draw_block(8, 2, "[pen off fill-pen bitmap s clamp box 0x0 8x2]");
  const Pixels part = draw_block(8, 2, "[pen off fill-pen bitmap s 1x0 2x2 box 0x0 8x2]");
  for (int x = 0; x < 8; ++x) {
    EXPECT_EQ(tiled.at(x, 1), x % 2 == 0 ? 0xFFFF0000 : 0xFFFFFFFF) << x;
    EXPECT_EQ(clamped.at(x, 1), x == 0 ? 0xFFFF0000 : 0xFFFFFFFF) << x;
    EXPECT_EQ(part.at(x, 1), 0xFFFFFFFFu) << x;
  }
  // An image drawn with its own pixels reads them as they were before the command.
  expect_drawn_as(4, 2, "[pen off fill-pen red box 0x0 1x2 fill-pen bitmap i box 1x0 4x2]", [](cairo_t* cr) {
    cairo_rectangle(cr, 0, 0, 1, 2);
    cairo_rectangle(cr, 1, 0, 1, 2);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_fill(cr);
  });
  // An image without pixels switches the paint off.
  EXPECT_EQ(
      qel_mold("z: make image! 0x3 i: make image! 2x2 draw-on i [pen off fill-pen red fill-pen bitmap z box 0x0 2x2] pick i 1x1"),
      "255.255.255.0");
}

}  // namespace
}  // namespace qel::testing
