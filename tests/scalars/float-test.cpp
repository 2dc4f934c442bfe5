// float! and percent!: formed text by mode, the double routines, arithmetic with its result
// types, power, round, compare, conversions, parity, random, form and mold.
#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>
#include <random>
#include <span>
#include <string>

#include "datatypes/scalars/float-form.h"
#include "datatypes/scalars/float.h"
#include "datatypes/scalars/math-ops.h"
#include "runtime/action-lookup.h"
#include "scalar-fixture.h"

namespace qel {
namespace {

using namespace qel::testing;

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// Tests flip the global pretty-print flag, and expect_texts leaves it off after its last row.
// TearDown turns it back on so later tests do not inherit plain output.
class Floats : public ScalarTest {
 protected:
  void TearDown() override {
    set_float_pretty_print(true);
    ScalarTest::TearDown();
  }
};

// The formatted result is copied into a std::string while the stack buffer is still alive.
std::string text(double value, FloatTextMode mode) {
  FloatTextBuffer buffer;
  return std::string(float_to_text(value, mode, buffer));
}

// A double's text in a mode with the pretty flag on and off.
struct TextRow {
  double value;
  FloatTextMode mode;
  // `pretty` is the text with the pretty flag on and `plain` with it off.
  const char *pretty, *plain;
};

// Each row is formatted twice, pretty first, so the flag ends up off when this returns.
void expect_texts(std::span<const TextRow> rows) {
  for (const TextRow& row : rows) {
    set_float_pretty_print(true);
    EXPECT_EQ(text(row.value, row.mode), row.pretty) << row.value << " mode " << static_cast<int>(row.mode);
    set_float_pretty_print(false);
    EXPECT_EQ(text(row.value, row.mode), row.plain) << row.value << " mode " << static_cast<int>(row.mode);
  }
}

// Pretty output trims double noise: 0.1 + 0.7 shows 0.8 instead of 0.7999999999999999. float_form
// keeps whole digits up to 1e15 and switches to an exponent at 1e16. Here percent modes take the
// number as shown, 12.5 for 12.5%, while float_to_mold_text below takes the fraction. time_seconds
// never uses an exponent (1e-7 gives 0.0000001). The bare and percent modes drop a trailing ".0".
TEST_F(Floats, TextInEveryModeWithPrettyOnAndOff) {
  using enum FloatTextMode;
  const TextRow rows[] = {
      {0.1 + 0.2, float_form, "0.3", "0.3"},
      {0.1 + 0.7, float_form, "0.8", "0.7999999999999999"},
      {0.1 + 0.2 + 0.3, float_form, "0.6", "0.6000000000000001"},
      {-(0.1 + 0.7), float_form, "-0.8", "-0.7999999999999999"},
      {1e20, float_form, "1.0e20", "1.0e20"},
      {1e-5, float_form, "1.0e-5", "1.0e-5"},
      {100.0, float_form, "100.0", "100.0"},
      {1.5e300, float_form, "1.5e300", "1.5e300"},
      {2.5e-7, float_form, "2.5e-7", "2.5e-7"},
      {12345678901234567.0, float_form, "1.234567890123457e16", "1.234567890123457e16"},
      {1e15, float_form, "1000000000000000.0", "1000000000000000.0"},
      {1e16, float_form, "1.0e16", "1.0e16"},
      {3e-17, float_form, "3.0e-17", "3.0e-17"},
      {-0.0, float_form, "0.0", "-0.0"},
      {std::sqrt(2.0), float_form, "1.414213562373095", "1.414213562373095"},
      {1125899906842624.5, float_form, "1125899906842624.0", "1125899906842624.0"},
      {-kInf, float_form, "-1.#INF", "-1.#INF"},
      {kInf, percent_form, "1.#INF", "1.#INF"},
      {kNaN, float32, "1.#NaN", "1.#NaN"},
      {static_cast<double>(0.1f), float32, "0.1", "0.1"},
      {123456789.0, float32, "1.234568e8", "1.234568e8"},
      {3.0, float32, "3.0", "3.0"},
      {1e-20, float32, "1.0e-20", "1.0e-20"},
      {12.5, float32_percent, "12.5%", "12.5%"},
      {3.0, float32_percent, "3%", "3%"},
      {1e-20, float32_percent, "1e-20%", "1e-20%"},
      {12.5, percent_form, "12.5%", "12.5%"},
      {0.0, percent_form, "0%", "0%"},
      {33.333, percent_form, "33.333%", "33.333%"},
      {1e20, percent_form, "1e20%", "1e20%"},
      {1.5, time_seconds, "1.5", "1.5"},
      {2.0, time_seconds, "2", "2"},
      {12.3456789, time_seconds, "12.3457", "12.3457"},
      {1e-7, time_seconds, "0.0000001", "0.0000001"},
      {0.0, time_seconds, "0.0", "0"},
      {2.0, float32_bare, "2", "2"},
      {0.0, float32_bare, "0", "0"},
      {1e10, float32_bare, "1e10", "1e10"},
      {0.25, float32_bare, "0.25", "0.25"},
  };
  expect_texts(rows);
}

// Tiny, huge and boundary magnitudes of both signs keep their digits in the scientific layout
// (none forms as zero), pretty or not.
TEST_F(Floats, TinyAndHugeValuesKeepTheirDigits) {
  using enum FloatTextMode;
  // Plain output may show more digits than needed: 1e-20 gives 9.999999999999999e-21 unless pretty
  // trims it. The smallest subnormal and the largest double keep their digits. time_seconds alone
  // shows 1e-20 as 0.0 when pretty.
  const TextRow rows[] = {
      {1e-20, float_form, "1.0e-20", "9.999999999999999e-21"},
      {-1e-20, float_form, "-1.0e-20", "-9.999999999999999e-21"},
      {5e-25, float_form, "5.0e-25", "5.0e-25"},
      {1e-300, float_form, "1.0e-300", "1.0e-300"},
      {4.9406564584124654e-324, float_form, "4.940656458412465e-324", "4.940656458412465e-324"},
      {-2.2250738585072014e-308, float_form, "-2.2250738585072e-308", "-2.225073858507201e-308"},
      {2.220446049250313e-16, float_form, "2.220446049250313e-16", "2.220446049250313e-16"},
      {-2.2e-16, float_form, "-2.2e-16", "-2.2e-16"},
      {1e-6, float_form, "1.0e-6", "1.0e-6"},
      {-1e-7, float_form, "-1.0e-7", "-1.0e-7"},
      {0.0001, float_form, "0.0001", "0.0001"},
      {1.7976931348623157e308, float_form, "1.797693134862316e308", "1.797693134862316e308"},
      {-1e300, float_form, "-1.0e300", "-1.0e300"},
      {1e-20, percent_form, "1e-20%", "1e-20%"},
      {-3e-17, float32_bare, "-3e-17", "-3e-17"},
      {0.0, float_form, "0.0", "0.0"},
      {1e-20, time_seconds, "0.0", "1e-20"},
  };
  expect_texts(rows);
}

// Same as text but through the mold routine, whose digits must read back.
std::string mold_text(double value, FloatTextMode mode) {
  FloatTextBuffer buffer;
  return std::string(float_to_mold_text(value, mode, buffer));
}

// Mold keeps each mode's layout and ending but writes the digits that read back: a percent as
// the fraction it holds, shown x 100; a float32 in the fewest digits that read back as float32.
TEST_F(Floats, MoldTextKeepsTheLayoutWithTheDigitsThatReadBack) {
  using enum FloatTextMode;
  struct Row {
    double value;
    FloatTextMode mode;
    std::string text;
  };
  // 12345678901234567 is stored as 12345678901234568, and mold writes that whole. Percent rows
  // take the stored fraction: 0.07 gives 7%, and 1e-22 gives 1e-20 written out in full. Whole
  // digits stop at 1e10 (1000000000000%); from 1e11 on an "E" follows whole digits, as in 1E13%.
  // 5e-324 × 100 = 5e-322 gives "0." plus 321 zeros plus "5". Infinity in percent modes molds as
  // 1E999%.
  const Row rows[] = {
      {0.1 + 0.7, float_form, "0.7999999999999999"},
      {1e22, float_form, "1.0e22"},
      {100.0, float_form, "100.0"},
      {12345678901234567.0, float_form, "12345678901234568.0"},
      {-0.0, float_form, "-0.0"},
      {0.1 * 3, percent_form, "30.000000000000004%"},
      {0.07, percent_form, "7%"},
      {1e-22, percent_form, "0.00000000000000000001%"},
      {-1e20, percent_form, "-1E22%"},
      {1e11, percent_form, "1E13%"},
      {1e10, percent_form, "1000000000000%"},
      {5e-324, percent_form, "0." + std::string(321, '0') + "5%"},
      {-kInf, percent_form, "-1E999%"},
      {kInf, float32_percent, "1E999%"},
      {static_cast<float>(1e-9), float32_percent, "0.0000001%"},
      {1.25e9, float32_percent, "125E9%"},
      {-0.0, percent_form, "-0%"},
      {16777216.0, float32, "16777216.0"},
      {static_cast<float>(0.1), float32, "0.1"},
      {static_cast<float>(1.0 / 3.0), float32, "0.33333334"},
      {3.4028234663852886e38, float32, "3.4028235e38"},
      {static_cast<float>(1.0 / 3.0), float32_bare, "0.33333334"},
      {-0.0, float32_bare, "0"},
      {static_cast<float>(0.123), float32_percent, "12.3%"},
      {kInf, float32, "1.#INF"},
      {kNaN, percent_form, "1.#NaN"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(mold_text(row.value, row.mode), row.text) << row.value << " mode " << static_cast<int>(row.mode);
  }
}

// The reader's double of a mold text, its ending dropped and a percent read through its "%".
double read_mold_text(std::string text, FloatTextMode mode) {
  // Drops the trailing "%" and reads with an exponent shift of -2, so "7%" reads back as 0.07.
  // `unread` must be zero, so every character of the mold must be consumed.
  bool percent = text.ends_with('%');
  if (percent) text.pop_back();
  size_t unread;
  double value = decimal_text_to_double(text, percent ? -2 : 0, unread);
  EXPECT_EQ(unread, 0u) << text << " mode " << static_cast<int>(mode);
  return value;
}

// Draws 20000 random bit patterns from a fixed seed, so failures repeat, and skips any non-finite
// double or float. Double modes must read back to identical bits, which also keeps -0.0 apart from
// 0.0. Float32 modes compare with ==, under which a "0" mold of -0.0 passes.
TEST_F(Floats, MoldTextOfRandomValuesReadsBackInTheFewestDigits) {
  using enum FloatTextMode;
  std::mt19937_64 bits(31415);
  for (int i = 0; i < 20000; ++i) {
    const double wide = std::bit_cast<double>(bits());
    const float narrow = std::bit_cast<float>(static_cast<uint32_t>(bits()));
    if (!std::isfinite(wide) || !std::isfinite(narrow)) continue;
    for (FloatTextMode mode : {float_form, percent_form}) {
      const std::string text = mold_text(wide, mode);
      ASSERT_EQ(std::bit_cast<uint64_t>(read_mold_text(text, mode)), std::bit_cast<uint64_t>(wide)) << text;
    }
    for (FloatTextMode mode : {float32, float32_bare, float32_percent}) {
      const std::string text = mold_text(narrow, mode);
      const float back = static_cast<float>(read_mold_text(text, mode));
      ASSERT_TRUE(back == narrow) << text;
      // Shortness is checked only in float32_bare and only for nonzero values.
      if (mode != float32_bare || narrow == 0.0f) continue;
      // one digit fewer never reads back
      std::string mantissa = text.substr(0, text.find('e'));
      while (mantissa.ends_with('0')) mantissa.pop_back();
      // Counts significant digits: the exponent is cut off, trailing zeros are stripped, and
      // counting starts at the first nonzero digit without counting the point. "0.33333334" gives
      // 8.
      const auto first = std::find_if(mantissa.begin(), mantissa.end(), [](char c) { return c >= '1' && c <= '9'; });
      const int digits = static_cast<int>(std::count_if(first, mantissa.end(), [](char c) { return c >= '0' && c <= '9'; }));
      // A single digit cannot be shortened.
      if (digits < 2) continue;
      FloatTextBuffer shorter;
      // Formats with one significant digit fewer; that text must read back as a different float,
      // proving the mold was minimal.
      const std::string fewer(float_format_general(narrow, digits - 1, shorter));
      ASSERT_FALSE(static_cast<float>(read_mold_text(fewer, mode)) == narrow) << text << " " << fewer;
    }
  }
}

// The double n steps above x.
double steps_above(double x, int n) {
  while (n-- > 0) x = std::nextafter(x, kInf);
  return x;
}

// float_almost_equal allows 10 steps apart but not 11, at 1.0 and at 1e300 alike.
// 1.0000000000000009 is 4 steps above 1.0, while 1.000000000000003 is about 13 and fails. NaN
// never matches, not even itself, while infinity matches itself.
TEST_F(Floats, AlmostEqualWithinTenUnitsInTheLastPlace) {
  struct Row {
    double a, b;
    bool equal;
  };
  const Row rows[] = {
      {1.0, steps_above(1.0, 10), true},
      {1.0, steps_above(1.0, 11), false},
      {1e300, steps_above(1e300, 10), true},
      {1e300, steps_above(1e300, 11), false},
      {-1e300, -steps_above(1e300, 10), true},
      {-5e-324, 5e-324, true},
      {-1e-300, 1e-300, true},
      {-0.0, 0.0, true},
      {1.0, 1.0000000000000009, true},
      {1.0, 1.000000000000003, false},
      {0.1 + 0.2, 0.3, true},
      {kInf, kInf, true},
      {kNaN, kNaN, false},
      {kNaN, 1.0, false},
      {1.0, kNaN, false},
  };
  for (const Row& row : rows) EXPECT_EQ(float_almost_equal(row.a, row.b), row.equal) << row.a << " " << row.b;

  const float big = std::numeric_limits<float>::max();
  EXPECT_TRUE(float32_almost_equal(1.0f, std::nextafter(1.0f, 2.0f)));
  EXPECT_FALSE(float32_almost_equal(1.0f, 1.00001f));
  // Infinity sits one step above the largest float in bit order, so the float32 version counts
  // them as almost equal.
  EXPECT_TRUE(float32_almost_equal(std::numeric_limits<float>::infinity(), big));
  EXPECT_FALSE(float32_almost_equal(-big, big));
  EXPECT_FALSE(float32_almost_equal(std::nanf(""), std::nanf("")));
}

// Halves go toward positive infinity: 2.5 gives 3, but -2.5 gives -2 and -0.5 gives 0.
// 0.49999999999999994 is the largest double below 0.5; adding 0.5 to it rounds to 1.0 in double,
// so its expected 0 rules out floor(x + 0.5). NaN gives 0, and out-of-range values clamp to the
// int32 limits.
TEST_F(Floats, RoundToIntTakesTheNearestWithHalvesUp) {
  struct Row {
    double value;
    int32_t want;
  };
  const Row rows[] = {
      {2.5, 3}, {-2.5, -2}, {-1.7, -2}, {2.4, 2}, {-0.5, 0}, {-0.5000000000000001, -1},
      {0.49999999999999994, 0}, {-0.49999999999999994, 0}, {kNaN, 0}, {1e10, INT32_MAX},
      {-1e10, INT32_MIN}, {2147483647.4, INT32_MAX}, {-2147483648.6, INT32_MIN}, {-kInf, INT32_MIN},
  };
  for (const Row& row : rows) EXPECT_EQ(float_round_to_int(row.value), row.want) << row.value;
}

// A char operand adds its code point (1.0 + 'a' = 98.0). Percent with percent or integer stays
// percent, while float with percent becomes float. Remainder keeps the dividend's sign (-7.5 rem 2
// = -1.5), and a finite value rem infinity is the value itself.
TEST_F(Floats, ArithmeticAndItsResultTypes) {
  struct Row {
    Act act;
    Cell left, right, want;
  };
  const Row rows[] = {
      {Act::Add, float_cell(0.1), float_cell(0.2), float_cell(0.1 + 0.2)},
      {Act::Divide, float_cell(-1.0), float_cell(0.0), float_cell(-kInf)},
      {Act::Remainder, float_cell(-7.5), integer_cell(2), float_cell(-1.5)},
      {Act::Remainder, float_cell(5.5), float_cell(kInf), float_cell(5.5)},
      {Act::Add, float_cell(1.0), char_cell('a'), float_cell(98.0)},
      {Act::Add, percent_cell(0.1), percent_cell(0.05), percent_cell(0.1 + 0.05)},
      {Act::Divide, percent_cell(0.5), integer_cell(2), percent_cell(0.25)},
      {Act::Multiply, percent_cell(0.1), integer_cell(3), percent_cell(0.1 * 3)},
      {Act::Multiply, percent_cell(0.1), percent_cell(0.1), percent_cell(0.1 * 0.1)},
      {Act::Multiply, float_cell(2.0), percent_cell(0.1), float_cell(0.2)},
      {Act::Subtract, float_cell(1.0), float_cell(1.0), float_cell(0.0)},
  };
  for (const Row& row : rows) EXPECT_TRUE(same_value(call(row.act, row.left, row.right), row.want));
  // NaN has many bit patterns: the remainders that give one.
  for (auto [left, right] : {std::pair{kInf, 2.0}, {5.5, kNaN}, {kInf, kInf}, {1.0, 0.0}})
    EXPECT_TRUE(std::isnan(float_math_op(left, right, kOpRemainder))) << left << " " << right;
  // Float zero divided by integer zero gives NaN instead of the zero-divide error that integer
  // division raises.
  EXPECT_TRUE(std::isnan(float_value(call(Act::Divide, float_cell(0.0), integer_cell(0)))));
}

// The error arguments are checked too: args[0] names the offending char type, and for the bitwise
// op args[1] names float!.
TEST_F(Floats, ArithmeticErrors) {
  EXPECT_EQ(call_error(Act::Add, percent_cell(0.1), char_cell('a')), error_id("script", "invalid-type"));
  EXPECT_EQ(static_cast<Type>(stand_in_last_error().args[0].w1), Type::char_);
  EXPECT_EQ(call_error(Act::Add, float_cell(1.0), make_cell(Type::block, 0, 1)), error_id("script", "invalid-type"));
  EXPECT_EQ(error_of([] { float_math_op(1.0, 2.0, kOpOr); }), error_id("script", "cannot-use"));
  EXPECT_EQ(static_cast<Type>(stand_in_last_error().args[1].w1), Type::float_);
  EXPECT_EQ(call_error(Act::Power, float_cell(2.0), make_cell(Type::none)), error_id("script", "expect-arg"));
}

// The base decides the result type: a percent raised to an integer stays percent (0.5 ^ 2 = 0.25),
// and a negative integer power of a float gives a float.
TEST_F(Floats, Power) {
  EXPECT_TRUE(same_value(call(Act::Power, float_cell(2.0), float_cell(0.5)), float_cell(std::sqrt(2.0))));
  EXPECT_EQ(form(call(Act::Power, float_cell(2.0), float_cell(0.5))), "1.414213562373095");
  EXPECT_TRUE(same_value(call(Act::Power, float_cell(2.0), integer_cell(-2)), float_cell(0.25)));
  EXPECT_TRUE(same_value(call(Act::Power, percent_cell(0.5), integer_cell(2)), percent_cell(0.25)));
}

// Without a refinement, halves round away from zero (2.5 to 3, -2.5 to -3). kEven goes to the even
// neighbour, kHalfDown toward zero, and kHalfCeiling upward. The scale's type decides the result
// type: an integer scale gives an integer (7.3 to a multiple of 2 is 8), and a percent with a
// float scale gives a float. An unscaled percent rounds to a whole percent: 0.12345 gives 0.12.
// 2^52 + 1 and subnormal scales stay exact.
TEST_F(Floats, RoundWithItsRefinementsAndScales) {
  struct Row {
    Cell value;
    std::optional<Cell> scale;
    std::optional<RoundRefinement> refinement;
    Cell want;
  };
  const Row rows[] = {
      {float_cell(2.5), {}, {}, float_cell(3.0)},
      {float_cell(-2.5), {}, {}, float_cell(-3.0)},
      {float_cell(2.5), {}, kEven, float_cell(2.0)},
      {float_cell(3.5), {}, kEven, float_cell(4.0)},
      {float_cell(0.5), {}, kEven, float_cell(0.0)},
      {float_cell(2.5), {}, kHalfDown, float_cell(2.0)},
      {float_cell(3.5), {}, kHalfDown, float_cell(3.0)},
      {float_cell(-2.5), {}, kHalfCeiling, float_cell(-2.0)},
      {float_cell(-0.1), {}, kFloor, float_cell(-1.0)},
      {float_cell(0.1), {}, kCeiling, float_cell(1.0)},
      {float_cell(-1.9), {}, kDown, float_cell(-1.0)},
      {float_cell(1e300), {}, {}, float_cell(1e300)},
      {float_cell(4503599627370497.0), {}, {}, float_cell(4503599627370497.0)},
      {float_cell(1.2345), float_cell(0.01), {}, float_cell(1.23)},
      {float_cell(3.14159), float_cell(0.001), {}, float_cell(3.142)},
      {float_cell(-7.25), float_cell(0.5), kHalfCeiling, float_cell(-7.0)},
      {float_cell(7.3), integer_cell(2), {}, integer_cell(8)},
      {float_cell(1234.5), integer_cell(100), {}, integer_cell(1200)},
      {float_cell(1e-310), float_cell(5e-324), {}, float_cell(1e-310)},
      {float_cell(0.0), float_cell(0.0), {}, float_cell(0.0)},
      {percent_cell(0.12345), {}, {}, percent_cell(0.12)},
      {percent_cell(0.33333), {}, {}, percent_cell(0.33)},
      {percent_cell(0.12345), float_cell(0.1), {}, float_cell(0.123)},
      {percent_cell(0.33456), percent_cell(0.01), {}, percent_cell(0.33)},
      {percent_cell(0.33456), percent_cell(0.001), {}, percent_cell(0.335)},
      {percent_cell(-0.33456), percent_cell(-0.05), {}, percent_cell(-0.35)},
      {float_cell(0.33456), percent_cell(0.01), {}, percent_cell(0.33)},
      {float_cell(kInf), {}, {}, float_cell(kInf)},
  };
  for (const Row& row : rows)
    EXPECT_TRUE(same_value(round(row.value, row.scale, row.refinement), row.want)) << float_value(row.value);
  // NaN rounds to NaN, checked with isnan since its bits need not match.
  EXPECT_TRUE(std::isnan(float_value(round(float_cell(kNaN), {}))));
}

// Rounding the largest double to a multiple of 1e308 leaves the double range, and the integer
// scale rows leave int32, so each of the three must raise math overflow.
TEST_F(Floats, RoundOverflowsWhenTheResultLeavesItsType) {
  for (auto [value, scale] : {std::pair{float_cell(1.7976931348623157e308), float_cell(1e308)},
                              {float_cell(1e10), integer_cell(1)},
                              {float_cell(-2147483649.0), integer_cell(1)}}) {
    EXPECT_EQ(round_error(value, scale), error_id("math", "overflow")) << float_value(value);
  }
}

// kCompareEqual uses almost-equal (4 steps apart match) while kCompareStrictEqual does not, and
// strict also tells float from percent. Strict treats 0.0 and -0.0 as equal but kCompareSame does
// not. Every ordering with NaN is false, and ordering a float against a char raises
// invalid-compare.
TEST_F(Floats, CompareByCode) {
  auto compare = [](const Cell& a, const Cell& b, int32_t code) { return compare_values(a, b, code); };
  EXPECT_TRUE(compare(float_cell(1.0), float_cell(1.0000000000000009), kCompareEqual));
  EXPECT_FALSE(compare(float_cell(1.0), float_cell(1.0000000000000009), kCompareStrictEqual));
  EXPECT_FALSE(compare(float_cell(1.0), float_cell(1.000000000000003), kCompareEqual));
  EXPECT_TRUE(compare(float_cell(1.0), float_cell(1.000000000000003), kCompareNotEqual));
  EXPECT_TRUE(compare(float_cell(1.0), integer_cell(1), kCompareEqual));
  EXPECT_FALSE(compare(float_cell(0.5), percent_cell(0.5), kCompareStrictEqual));
  EXPECT_FALSE(compare(float_cell(0.0), float_cell(-0.0), kCompareSame));
  EXPECT_TRUE(compare(float_cell(0.0), float_cell(-0.0), kCompareStrictEqual));
  EXPECT_FALSE(compare(float_cell(kNaN), float_cell(kNaN), kCompareFind));
  for (int32_t code : {kCompareLesser, kCompareLesserOrEqual, kCompareGreater, kCompareGreaterOrEqual}) {
    EXPECT_FALSE(compare(float_cell(kNaN), float_cell(1.0), code)) << code;
    EXPECT_FALSE(compare(float_cell(1.0), float_cell(kNaN), code)) << code;
  }
  EXPECT_TRUE(compare(float_cell(-kInf), integer_cell(INT32_MIN), kCompareLesser));
  EXPECT_EQ(error_of([] { compare_values(float_cell(1.0), char_cell('a'), kCompareLesser); }),
            error_id("script", "invalid-compare"));
}

TEST_F(Floats, MakeAndTo) {
  // `pair` is a two-item series [25 2] reused as block, paren and string contents. As a block from
  // index 0 it gives 2500.0, which is 25 × 10 ^ 2. From index 1 only one item is left, so it
  // fails.
  NodeId pair = new_cell_series(2);
  *series_append_fresh_slot(pair) = integer_cell(25);
  *series_append_fresh_slot(pair) = integer_cell(2);
  NodeId mixed = new_cell_series(2);
  *series_append_fresh_slot(mixed) = float_cell(1.5);
  *series_append_fresh_slot(mixed) = make_cell(Type::string, 0, pair);
  const Cell pair_block = make_cell(Type::block, 0, pair);
  struct Row {
    Type target;
    Cell spec;
    std::optional<Cell> want;
  };
  const Row rows[] = {
      {Type::float_, integer_cell(5), float_cell(5.0)},
      {Type::float_, char_cell('a'), float_cell(97.0)},
      {Type::float_, percent_cell(0.5), float_cell(0.5)},
      {Type::percent, float_cell(0.125), percent_cell(0.125)},
      {Type::float_, pair_block, float_cell(2500.0)},
      {Type::percent, make_cell(Type::paren, 0, pair), percent_cell(2500.0)},
      {Type::float_, make_cell(Type::block, 1, pair), {}},
      {Type::float_, make_cell(Type::block, 0, mixed), {}},
      {Type::float_, make_cell(Type::none), {}},
      {Type::percent, make_cell(Type::logic, 1), {}},
  };
  for (const Row& row : rows) {
    for (Act act : {Act::Make, Act::To}) {
      if (row.want) {
        EXPECT_TRUE(same_value(call(act, datatype_cell(row.target), row.spec), *row.want));
      } else {
        EXPECT_EQ(call_error(act, datatype_cell(row.target), row.spec), error_id("script", "bad-to-arg"));
        // The error's first argument must name the target type.
        EXPECT_EQ(static_cast<Type>(stand_in_last_error().args[0].w1), row.target);
      }
    }
  }
  EXPECT_EQ(form(call(Act::To, datatype_cell(Type::percent), float_cell(0.125))), "12.5%");
}

// Parity is taken from the value truncated toward zero: -3.2 counts as -3, odd, and 2.5 as 2,
// even. It holds past the int32 range, as with 2147483649 and 2^53 - 1. Infinity and NaN raise
// type-limit naming integer!.
TEST_F(Floats, ParityOfTheTruncatedValue) {
  struct Row {
    double value;
    bool odd;
  };
  const Row rows[] = {{-3.2, true}, {2.5, false}, {1e300, false}, {2147483649.0, true},
                      {-9007199254740991.0, true}, {9007199254740992.0, false}, {-0.0, false}};
  for (const Row& row : rows) {
    EXPECT_EQ(call(Act::OddQ, float_cell(row.value)).w1, row.odd ? 1u : 0u) << row.value;
    // Percent cells must follow the same rule through even?.
    EXPECT_EQ(call(Act::EvenQ, percent_cell(row.value)).w1, row.odd ? 0u : 1u) << row.value;
  }
  for (double value : {kInf, -kInf, kNaN}) {
    EXPECT_EQ(call_error(Act::EvenQ, float_cell(value)), error_id("script", "type-limit"));
    EXPECT_EQ(static_cast<Type>(stand_in_last_error().args[0].w1), Type::integer);
  }
}

// The draw of 10.0 expects a fixed value, so it depends on the seed of 42 set just before; moving
// or removing that call changes it. The secure refinement {{1}} draws within 0..2.
TEST_F(Floats, SignActionsRandomFormAndMold) {
  Cell negated = call(Act::Negate, float_cell(-0.0));
  EXPECT_TRUE(same_value(negated, float_cell(0.0)));
  EXPECT_TRUE(same_value(call(Act::Negate, float_cell(0.0)), float_cell(0.0)));
  EXPECT_TRUE(same_value(call(Act::Absolute, percent_cell(-0.1)), percent_cell(0.1)));

  EXPECT_EQ(cell_type(call(Act::Random, {{0}}, integer_cell(42))), Type::unset);
  EXPECT_TRUE(same_value(call(Act::Random, float_cell(10.0)), float_cell(0.7824977258138813)));
  EXPECT_EQ(cell_type(call(Act::Random, {{0}}, float_cell(1.5))), Type::unset);
  double secure = float_value(call(Act::Random, {{1}}, percent_cell(2.0)));
  EXPECT_GE(secure, 0.0);
  EXPECT_LE(secure, 2.0);

  struct Row {
    Cell value;
    const char *form, *mold;
  };
  // Mold writes the digits that read back and may drop the exponent form uses: 2.5e-7 molds as
  // 0.00000025. Percent form can drop the "%" for infinity, while mold writes 1E999%. A percent of
  // 1.5e20, shown as 1.5e22, molds as 15E21%.
  const Row rows[] = {
      {float_cell(2.5e-7), "2.5e-7", "0.00000025"},
      {float_cell(12345678901234567.0), "1.234567890123457e16", "12345678901234568.0"},
      {float_cell(123456789012345678.0), "1.234567890123457e17", "1.2345678901234568e17"},
      {float_cell(0.1 + 0.2 + 0.3), "0.6", "0.6000000000000001"},
      {float_cell(0.1 * 3), "0.3", "0.30000000000000004"},
      {float_cell(1e17), "1.0e17", "1.0e17"},
      {float_cell(-0.0), "0.0", "-0.0"},
      {float_cell(-kInf), "-1.#INF", "-1.#INF"},
      {percent_cell(0.125), "12.5%", "12.5%"},
      {percent_cell(0.0), "0%", "0%"},
      {percent_cell(-0.0), "0%", "-0%"},
      {percent_cell(0.1 * 3), "30%", "30.000000000000004%"},
      {percent_cell(0.123456789012345678), "12.34567890123%", "12.345678901234568%"},
      // a percent molds as a percent literal reads: no exponent but "E" after whole digits
      {percent_cell(1e-22), "1e-20%", "0.00000000000000000001%"},
      {percent_cell(1.5e20), "1.5e22%", "15E21%"},
      {percent_cell(kInf), "1.#INF", "1E999%"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(form(row.value), row.form);
    EXPECT_EQ(mold(row.value), row.mold);
  }
}

}  // namespace
}  // namespace qel
