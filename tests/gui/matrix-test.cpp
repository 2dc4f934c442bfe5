// matrix-test.cpp: the draw dialect's matrix arithmetic.
#include "gui/draw/matrix.h"

#include <gtest/gtest.h>

#include <cmath>

namespace qel {
namespace {

// Both coordinates are compared within 1e-9, so rounding in the trigonometry does not fail exact
// expectations.
void expect_point(DrawPoint got, double x, double y) {
  EXPECT_NEAR(got.x, x, 1e-9);
  EXPECT_NEAR(got.y, y, 1e-9);
}

TEST(MatrixTest, OperationsAboutACentreKeepItInPlace) {
  const DrawPoint centre{10, 10};
  expect_point(matrix_apply(matrix_scale(2, 2, centre), centre), 10, 10);
  expect_point(matrix_apply(matrix_scale(2, 2, centre), {11, 10}), 12, 10);
  // The offset (1,0) from the centre becomes (0,1); with y growing downwards, that is a clockwise
  // quarter turn.
  expect_point(matrix_apply(matrix_rotate(90, centre), {11, 10}), 10, 11);  // clockwise on screen
  // A 45-degree x skew moves x by tan 45 = 1 per unit of y offset, so (10,11) goes to (11,11).
  expect_point(matrix_apply(matrix_skew(45, 0, centre), {10, 11}), 11, 11);
  expect_point(matrix_apply(matrix_skew(0, 45, centre), {11, 10}), 11, 11);
}

TEST(MatrixTest, ThenAppliesTheFirstFirst) {
  const Matrix move = matrix_translate(5, 0), turn = matrix_rotate(90, {});
  // Moving first takes the origin to (5,0), and the quarter turn then takes it to (0,5); in the
  // other order the turn leaves the origin fixed.
  expect_point(matrix_apply(matrix_then(move, turn), {0, 0}), 0, 5);
  expect_point(matrix_apply(matrix_then(turn, move), {0, 0}), 5, 0);
}

TEST(MatrixTest, OnlyUsableMatricesInvert) {
  const Matrix m = matrix_then(matrix_scale(2, 4, {1, 1}), matrix_rotate(30, {3, 0}));
  const std::optional<Matrix> inverse = matrix_invert(m);
  ASSERT_TRUE(inverse);
  expect_point(matrix_apply(*inverse, matrix_apply(m, {7, -3})), 7, -3);
  // A zero scale, proportional rows (1*4 - 2*2 = 0), a NaN angle and an infinite shift must each
  // be rejected by both calls.
  for (const Matrix& singular : {matrix_scale(0, 0, {}), matrix_skew(90, 0, {}), Matrix{1, 2, 2, 4, 0, 0},
                                 matrix_rotate(std::nan(""), {}), matrix_translate(INFINITY, 0)}) {
    EXPECT_FALSE(matrix_usable(singular));
    EXPECT_FALSE(matrix_invert(singular));
  }
  // A determinant of 1e-14 must still count as usable.
  EXPECT_TRUE(matrix_usable(matrix_scale(1e-7, 1e-7, {})));
}

TEST(MatrixTest, FourByFourProducts) {
  Matrix4 a = matrix4_identity();
  // Adding i to the identity gives the diagonal an extra 1, so row 0 is 1 1 2 3 and row 1 is 4 6 6
  // 7.
  for (int i = 0; i < 16; ++i) a.m[i] += i;
  const Matrix4 same = matrix4_multiply(a, matrix4_identity());
  for (int i = 0; i < 16; ++i) EXPECT_EQ(same.m[i], a.m[i]);
  const Matrix4 square = matrix4_multiply(a, a);
  EXPECT_EQ(square.m[0], 1 * 1 + 1 * 4 + 2 * 8 + 3 * 12);   // row 0 (1 1 2 3) by column 0 (1 4 8 12)
  EXPECT_EQ(square.m[7], 4 * 3 + 6 * 7 + 6 * 11 + 7 * 16);  // row 1 (4 6 6 7) by column 3 (3 7 11 16)
}

}  // namespace
}  // namespace qel
