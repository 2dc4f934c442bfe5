// float-form.cpp: formed text of doubles by mode.
#include "datatypes/scalars/float-form.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "datatypes/scalars/float.h"

namespace qel {

namespace {

bool pretty_print = true;

bool is_percent_mode(FloatTextMode mode) {
  return mode == FloatTextMode::float32_percent || mode == FloatTextMode::percent_form;
}

bool is_float32_mode(FloatTextMode mode) {
  return mode == FloatTextMode::float32 || mode == FloatTextMode::float32_percent || mode == FloatTextMode::float32_bare;
}

// The significant digits a mode forms.
int mode_precision(FloatTextMode mode) {
  if (mode == FloatTextMode::time_seconds) return 6;
  return is_float32_mode(mode) ? 7 : mode == FloatTextMode::percent_form ? 13 : 16;
}

// The first text of a value: the mode's precision.
std::string_view first_text(double value, FloatTextMode mode, FloatTextBuffer& buffer) {
  if (mode == FloatTextMode::time_seconds) return float_format_digits(value, 6, false, buffer);
  return float_format_general(value, mode_precision(mode), buffer);
}

// Digits that always read back to the same value: 17 for a double, 9 for a float32.
constexpr int kDoubleRoundTripDigits = 17;
constexpr int kFloat32RoundTripDigits = 9;

// Whether text (without its ending) reads back to value as the mode's values are read: a float32
// narrowed from the double read, a percent through the "%" that divides by 100.
bool reads_back(std::string_view text, double value, FloatTextMode mode) {
  size_t unread;
  double read = decimal_text_to_double(text, is_percent_mode(mode) ? -2 : 0, unread);
  return is_float32_mode(mode) ? static_cast<float>(read) == static_cast<float>(value) : read == value;
}

// The precision of the second, shorter text.
int short_precision(FloatTextMode mode) {
  return mode == FloatTextMode::float32 || mode == FloatTextMode::time_seconds || mode == FloatTextMode::float32_bare
             ? 5
             : 14;
}

// Whether a text is long enough to be formed again and ends (before any exponent) in "01" or
// "99": the noise of a last binary digit (0.1 + 0.7 gives 0.7999999999999999).
bool ends_in_noise(std::string_view text) {
  size_t e = text.find('e');
  std::string_view mantissa = text.substr(0, e);
  bool is_long;
  if (e != std::string_view::npos) {
    is_long = mantissa.size() > 16;
  } else {
    size_t first_digit = text.starts_with('-') ? 1 : 0;
    is_long = text.size() > (text.size() > first_digit && text[first_digit] == '0' ? 17u : 16u);
  }
  return is_long && (mantissa.ends_with("01") || mantissa.ends_with("99"));
}

// Copies text into the buffer and answers it there.
std::string_view place(std::string_view text, FloatTextBuffer& buffer) {
  std::memmove(buffer.chars, text.data(), text.size());
  return {buffer.chars, text.size()};
}

// text with the mode's ending, in the buffer: "%" in the percent modes, else ".0" before the
// exponent (or at the end) where no point was written, except in modes 4 and 5.
std::string_view with_ending(std::string_view text, FloatTextMode mode, FloatTextBuffer& buffer) {
  size_t size = text.size();
  std::memmove(buffer.chars, text.data(), size);
  if (is_percent_mode(mode)) {
    buffer.chars[size++] = '%';
  } else if (text.find('.') == std::string_view::npos && mode != FloatTextMode::time_seconds &&
             mode != FloatTextMode::float32_bare) {
    size_t at = std::min(text.find('e'), size);
    std::memmove(buffer.chars + at + 2, buffer.chars + at, size - at);
    std::memcpy(buffer.chars + at, ".0", 2);
    size += 2;
  }
  return {buffer.chars, size};
}

}  // namespace

bool float_pretty_print() { return pretty_print; }
void set_float_pretty_print(bool on) { pretty_print = on; }

std::string_view float_to_text(double value, FloatTextMode mode, FloatTextBuffer& buffer) {
  if (float_not_finite(value)) return float_format_general(value, 1, buffer);  // the special texts
  bool percent = is_percent_mode(mode);
  // Zero forms without its sign; so does a time's seconds part below the double epsilon, the
  // noise of time arithmetic. Any other value keeps its digits, however small.
  if (pretty_print && (value == 0.0 || (mode == FloatTextMode::time_seconds && std::fabs(value) < kFloatEpsilon)))
    return place(percent ? "0%" : mode == FloatTextMode::float32_bare ? "0" : "0.0", buffer);
  FloatTextBuffer scratch;
  std::string_view text = first_text(value, mode, scratch);
  if (pretty_print && ends_in_noise(text)) text = float_format_general(value, short_precision(mode), scratch);
  return with_ending(text, mode, buffer);
}

std::string_view float_to_mold_text(double value, FloatTextMode mode, FloatTextBuffer& buffer) {
  if (float_not_finite(value)) return float_format_general(value, 1, buffer);  // the special texts
  // A bare coordinate reads "-0" as the integer 0: its zero is written as the equal 0.
  if (mode == FloatTextMode::float32_bare && value == 0.0) return place("0", buffer);
  const bool narrow = is_float32_mode(mode);
  const int most = narrow ? kFloat32RoundTripDigits : kDoubleRoundTripDigits;
  FloatTextBuffer scratch;
  DoubleDigits shortest = narrow ? float32_shortest_digits(static_cast<float>(value), scratch)
                                 : double_to_digits(value, 0, false, scratch);
  for (int count = static_cast<int>(shortest.text.size());; ++count) {
    DoubleDigits digits = double_to_digits(value, count, false, scratch);
    if (is_percent_mode(mode) && digits.point < kPointZero) digits.point += 2;
    std::string_view text = lay_out_general(digits, std::max(count, mode_precision(mode)), scratch);
    if (count >= most || reads_back(text, value, mode)) return with_ending(text, mode, buffer);
  }
}

}  // namespace qel
