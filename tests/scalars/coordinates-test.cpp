// pair!, point2D! and point3D!: random draws within their ranges with zero coordinates kept,
// seeding, and form of float32 coordinates.
#include <gtest/gtest.h>

#include <bit>

#include "datatypes/scalars/coordinates.h"
#include "scalar-fixture.h"

namespace qel {
namespace {

using namespace qel::testing;

using Coordinates = ScalarTest;

// Builds the point in a local cell through point2D_make_at and returns a copy of what it wrote, so
// callers get a plain value and no cell outlives the call.
Cell point(float x, float y) {
  Cell cell;
  return *point2D_make_at(cell, x, y);
}
Cell point(float x, float y, float z) {
  Cell cell;
  return *point3D_make_at(cell, x, y, z);
}

// Each of the 200 rounds draws every coordinate afresh. A zero coordinate must come back zero, a
// positive bound gives a draw from 1 up to it (5 gives 1..5), and a negative bound mirrors that
// below zero.
TEST_F(Coordinates, RandomDrawsEachNonZeroCoordinateWithinItsRange) {
  for (int draw = 0; draw < 200; ++draw) {
    Cell pair = call(Act::Random, make_cell(Type::pair, 0, 5, 0));
    ASSERT_EQ(cell_type(pair), Type::pair);
    EXPECT_GE(pair_x(pair), 1);
    EXPECT_LE(pair_x(pair), 5);
    EXPECT_EQ(pair_y(pair), 0);
    // The negative bound goes in as the two's complement of -3 in the unsigned word, and the draw
    // must land in -3..-1.
    Cell negative = call(Act::Random, make_cell(Type::pair, 0, 0, static_cast<uint32_t>(-3)));
    EXPECT_EQ(pair_x(negative), 0);
    EXPECT_GE(pair_y(negative), -3);
    EXPECT_LE(pair_y(negative), -1);
    Cell drawn = call(Act::Random, point(0.0f, 2.5f, -4.0f));
    ASSERT_EQ(cell_type(drawn), Type::point3d);
    // Comparing bits rather than values makes a drawn -0.0 fail where == 0.0f would let it pass.
    EXPECT_EQ(std::bit_cast<uint32_t>(point_coordinate(drawn, 0)), 0u);
    EXPECT_GE(point_coordinate(drawn, 1), 0.0f);
    EXPECT_LE(point_coordinate(drawn, 1), 2.5f);
    EXPECT_LE(point_coordinate(drawn, 2), 0.0f);
    EXPECT_GE(point_coordinate(drawn, 2), -4.0f);
  }
}

// A random call with the first refinement set seeds the generator and answers unset instead of
// drawing. Seeding again with the same point must replay the same draw, compared word by word. A
// pair is accepted as a seed as well.
TEST_F(Coordinates, SeedingAnswersUnsetAndRepeatsTheDraws) {
  const Cell seed = point(1.5f, 2.5f);
  EXPECT_EQ(cell_type(call(Act::Random, {{0}}, seed)), Type::unset);
  Cell first = call(Act::Random, point(100.0f, 100.0f));
  // Reseeding with the same value resets the sequence, so the next draw must repeat `first`.
  call(Act::Random, {{0}}, seed);
  Cell again = call(Act::Random, point(100.0f, 100.0f));
  EXPECT_EQ(first.w1, again.w1);
  EXPECT_EQ(first.w2, again.w2);
  EXPECT_EQ(cell_type(call(Act::Random, {{0}}, make_cell(Type::pair, 0, 3, 5))), Type::unset);
}

// Form shows seven digits; mold the fewest that read back to the same float32.
TEST_F(Coordinates, FormsShowSevenDigitsAndMoldsReadBack) {
  struct Row {
    Cell value;
    const char *form, *mold;
  };
  // Form shows seven significant digits of the stored float32; mold shows the fewest that read
  // back. 16777217 is not a float32 and is stored as 16777216, so form gives 1.677722e7 and mold
  // gives the exact 16777216. 123456789 is stored as 123456792 and molds as 1.2345679e8. -2.5e-40
  // is subnormal, so seven digits show its lost precision. -0.0 loses its sign in both.
  const Row rows[] = {
      {point(0.1f, 2.0f), "(0.1, 2)", "(0.1, 2)"},
      {point(1e10f, -0.0f, 3.25f), "(1e10, 0, 3.25)", "(1e10, 0, 3.25)"},
      {point(16777217.0f, 1e-7f), "(1.677722e7, 1e-7)", "(16777216, 1e-7)"},
      {point(123456789.0f, 3.4028235e38f), "(1.234568e8, 3.402823e38)", "(1.2345679e8, 3.4028235e38)"},
      {point(0.3f, 1.0f / 3.0f, -2.5e-40f), "(0.3, 0.3333333, -2.500001e-40)", "(0.3, 0.33333334, -2.5e-40)"},
      {make_cell(Type::pair, 0, static_cast<uint32_t>(-5), 3), "-5x3", "-5x3"},
  };
  // Every row checks form and mold, so one value covers both routes.
  for (const Row& row : rows) {
    EXPECT_EQ(form(row.value), row.form);
    EXPECT_EQ(mold(row.value), row.mold);
  }
}

}  // namespace
}  // namespace qel
