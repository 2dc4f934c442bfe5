// float-check.h: the shape every float text must have (the float check automaton), and the
// exact value of text that has it.
//
// The lexer's float and percent loaders and the number scanner of to/make share it: an
// optional sign, digits that may hold single apostrophes, an optional point and fraction, an
// optional exponent (e or E, an optional sign, digits).
#pragma once

#include <cstdint>
#include <optional>
#include <span>

namespace qel {

// Float text longer than this is refused before it is read.
inline constexpr size_t kMostFloatTextBytes = 312;

// A percent literal may be longer: it takes no negative exponent, so mold writes a small percent
// plainly, and the smallest doubles as percents take up to some 330 characters.
inline constexpr size_t kMostPercentTextBytes = 352;

// True when the bytes have the shape of float text (ASCII only).
bool float_check(std::span<const uint8_t> text);

// The correctly rounded value of float text, apostrophes dropped, the exponent shifted by
// `exponent_adjustment` (-2 reads a percent): beyond the largest finite double, infinity with the
// text's sign. None when the text fails the check, is longer than `longest` (at most
// kMostPercentTextBytes) or holds no digit.
std::optional<double> checked_float_value(std::span<const uint8_t> text, int32_t exponent_adjustment,
                                          size_t longest = kMostFloatTextBytes);

// True when checked_float_value would give a value, found without converting the text.
bool float_text_valid(std::span<const uint8_t> text, size_t longest = kMostFloatTextBytes);

}  // namespace qel
