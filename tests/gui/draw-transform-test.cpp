// draw-transform-test.cpp: transformations of the drawing and of paints, saved states and clips,
// compared with the same drawing made with cairo directly.
#include <cmath>

#include "tests/gui/draw-fixture.h"

namespace qel::testing {
namespace {

using DrawTransformTest = DrawTest;

void red_box(cairo_t* cr, double x, double y, double w, double h) {
  cairo_rectangle(cr, x, y, w, h);
  cairo_set_source_rgb(cr, 1, 0, 0);
  cairo_fill(cr);
}

// Each row: a block drawn with the pen off and a red fill, and the matrix cairo draws the same
// box 5x5 - 15x10 under.
TEST_F(DrawTransformTest, EachOperationActsBeforeTheOnesBefore) {
  struct Row {
    const char* commands;
    cairo_matrix_t matrix;
  };
  const double t45 = std::tan(M_PI / 4), c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
  const Row rows[] = {
      // clockwise about the centre: (x, y) -> (20 - (y - 10) ...) as cairo's rotate about 10x10
      {"rotate 90 10x10", {0, 1, -1, 0, 20, 0}},
      {"rotate 30", {c30, s30, -s30, c30, 0, 0}},
      // scaling about a centre keeps it in place; percents scale too
      {"scale 2 50% 10x10", {2, 0, 0, 0.5, -10, 5}},
      {"skew 45", {1, 0, t45, 1, 0, 0}},
      {"skew 0 45 10x0", {1, t45, 0, 1, 0, -10 * t45}},
      // translate acts first, then scale, then rotate
      {"transform 0 2 2 5x5", {2, 0, 0, 2, 10, 10}},
      {"transform 10x10 90 1 1 0x5", {0, 1, -1, 0, 15, 0}},
      {"matrix [0 1 -1 0 20 0]", {0, 1, -1, 0, 20, 0}},
      // prepend: the later translate moves the box before the earlier rotation turns it
      {"rotate 90 translate 10x0", {0, 1, -1, 0, 0, 10}},
      {"translate 10x0 rotate 90", {0, 1, -1, 0, 10, 0}},
      {"translate 3x4 invert-matrix", {1, 0, 0, 1, -3, -4}},
      {"translate 3x4 reset-matrix translate 1x1", {1, 0, 0, 1, 1, 1}},
  };
  for (const Row& row : rows) {
    expect_drawn_as(30, 30, std::string("[pen off fill-pen red ") + row.commands + " box 5x5 15x10]", [&](cairo_t* cr) {
      cairo_set_matrix(cr, &row.matrix);
      red_box(cr, 5, 5, 10, 5);
    });
  }
}

TEST_F(DrawTransformTest, BlockFormsAndPushRestoreEverything) {
  // Only the block is rotated; after push the fill, the pen, the line style and the clip are back.
  expect_drawn_as(30, 30,
                  "[pen off fill-pen red rotate 45 [box 0x0 10x10] box 20x20 30x30 "
                  "push [fill-pen blue pen green line-width 5 clip 0x0 2x2 translate 9x9] box 0x20 10x30]",
                  [](cairo_t* cr) {
                    cairo_rotate(cr, M_PI / 4);
                    red_box(cr, 0, 0, 10, 10);
                    cairo_identity_matrix(cr);
                    red_box(cr, 20, 20, 10, 10);
                    red_box(cr, 0, 20, 10, 10);
                  });
}

TEST_F(DrawTransformTest, AMatrixWithoutInverseDrawsNothingUntilReset) {
  for (const char* singular : {"scale 0 0", "skew 90", "rotate 1.#NaN", "scale 0 0 invert-matrix", "matrix [1 2 2 4 0 0]"}) {
    expect_drawn_as(
        10, 10,
        std::string("[pen off fill-pen red ") + singular + " box 0x0 4x4 clip 0x0 9x9 [box 0x0 9x9] reset-matrix box 5x5 9x9]",
        [](cairo_t* cr) { red_box(cr, 5, 5, 4, 4); });
  }
  // A pop brings the matrix before the block back.
  expect_drawn_as(10, 10, "[pen off fill-pen red scale 0 0 [box 0x0 4x4] box 5x5 9x9]",
                  [](cairo_t* cr) { red_box(cr, 5, 5, 4, 4); });
}

TEST_F(DrawTransformTest, ClipsNarrowUnderTheMatrix) {
  // A turned rectangle clips to its turned shape; clips without a block last to the pop.
  expect_drawn_as(20, 20, "[pen off fill-pen red rotate 45 10x10 clip 5x5 15x15 union reset-matrix box 0x0 20x20]",
                  [](cairo_t* cr) {
                    cairo_translate(cr, 10, 10);
                    cairo_rotate(cr, M_PI / 4);
                    cairo_translate(cr, -10, -10);
                    cairo_rectangle(cr, 5, 5, 10, 10);
                    cairo_clip(cr);
                    cairo_identity_matrix(cr);
                    red_box(cr, 0, 0, 20, 20);
                  });
  // Every mode intersects; a block after the mode is the clip's own, which ends with it; deep
  // nesting holds.
  std::string nested = "[fill-pen red box 0x0 20x20]";
  for (int k = 0; k < 40; ++k) nested = "[clip 0x0 10x10 " + nested + "]";
  expect_drawn_as(20, 20, "[pen off clip 2x2 18x18 xor clip 0x0 19x12 exclude " + nested + " fill-pen blue box 12x12 20x20]",
                  [](cairo_t* cr) {
                    cairo_rectangle(cr, 2, 2, 16, 16);
                    cairo_clip(cr);
                    cairo_save(cr);
                    cairo_rectangle(cr, 0, 0, 19, 12);
                    cairo_clip(cr);
                    red_box(cr, 0, 0, 10, 10);
                    cairo_restore(cr);
                    cairo_rectangle(cr, 12, 12, 8, 8);
                    cairo_set_source_rgb(cr, 0, 0, 1);
                    cairo_fill(cr);
                  });
}

TEST_F(DrawTransformTest, PaintTransformsActOnGradientsAndImagesOnly) {
  // 'fill-pen moves the gradient, not the box; a solid fill ignores it.
  expect_drawn_as(40, 10,
                  "[pen off fill-pen linear red blue 0x0 20x0 translate 'fill-pen 10x0 rotate 'pen 30 box 0x0 40x10 "
                  "fill-pen green scale 'fill-pen 0 0 box 0x8 4x10]",
                  [](cairo_t* cr) {
                    cairo_pattern_t* gradient = cairo_pattern_create_linear(10, 0, 30, 0);
                    cairo_pattern_add_color_stop_rgb(gradient, 0, 1, 0, 0);
                    cairo_pattern_add_color_stop_rgb(gradient, 1, 0, 0, 1);
                    cairo_pattern_set_extend(gradient, CAIRO_EXTEND_PAD);
                    cairo_rectangle(cr, 0, 0, 40, 10);
                    cairo_set_source(cr, gradient);
                    cairo_fill(cr);
                    cairo_pattern_destroy(gradient);
                    cairo_rectangle(cr, 0, 8, 4, 2);
                    cairo_set_source_rgb(cr, 0, 1, 0);
                    cairo_fill(cr);
                  });
}

}  // namespace
}  // namespace qel::testing
