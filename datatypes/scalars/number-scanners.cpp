// number-scanners.cpp: integers and floats read from text of any unit.
#include "datatypes/scalars/number-scanners.h"

#include <bit>
#include <cstdint>
#include <span>
#include <string>

#include "datatypes/scalars/float-check.h"
#include "datatypes/scalars/money-text.h"

namespace qel {

namespace {

// The quiet-NaN bit pattern that scan_float answers, through bit_cast, whenever the text cannot be
// read.
inline constexpr uint64_t kQuietNaN = 0x7FF8000000000000;
inline constexpr int64_t kLimit = int64_t{1} << 31;  // the magnitude of the smallest integer

// The integer scan over one unit type.
template <class U>
int32_t scan_integer_units(std::span<const U> text, int32_t& error) {
  size_t at = 0;
  // Only one leading sign is taken, so a lone "+" or "-" reaches the end with no digits and is
  // malformed.
  bool negative = !text.empty() && text[0] == U('-');
  if (negative || (!text.empty() && text[0] == U('+'))) ++at;
  int64_t magnitude = 0;
  bool digits = false;
  for (; at < text.size(); ++at) {
    U unit = text[at];
    // Apostrophes are skipped anywhere after the sign, so leading, trailing and doubled ones all
    // pass, and "1'000" reads as 1000.
    if (unit == U('\'')) continue;
    if (unit < U('0') || unit > U('9')) break;
    digits = true;
    magnitude = magnitude * 10 + (unit - U('0'));
    // The check after each digit keeps magnitude at or below 2^31 before the next multiply, so the
    // int64 never overflows; out-of-range text answers 0 at once, even if malformed characters
    // follow.
    if (magnitude > kLimit) {
      error = kScanOutOfRange;
      return 0;
    }
  }
  // 2^31 fits only when negated: "-2147483648" answers INT32_MIN, but "2147483648" is out of
  // range.
  if (!negative && magnitude == kLimit) {
    error = kScanOutOfRange;
    return 0;
  }
  // The digits read so far are still answered, so "12x" gives 12 with kScanMalformed; on success
  // error is left as the caller set it.
  if (!digits || at < text.size()) error = kScanMalformed;
  return static_cast<int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace

int32_t scan_integer(UnitText text, int32_t& error) {
  return visit_units(text, [&](auto units) { return scan_integer_units(units, error); });
}

double scan_float(UnitText text, int32_t& error) {
  // bytes below has a fixed size, so longer text is refused before any unit is copied.
  if (text.length > kMostFloatTextBytes) {
    error = kScanMalformed;
    return std::bit_cast<double>(kQuietNaN);
  }
  uint8_t bytes[kMostFloatTextBytes];
  bool ascii = visit_units(text, [&](auto units) {
    for (size_t i = 0; i < units.size(); ++i) {
      // A unit above 0x7F stops the copy and makes the text malformed; a comma becomes a point, so
      // "1,5" reads as 1.5.
      if (units[i] > 0x7F) return false;
      bytes[i] = units[i] == ',' ? '.' : static_cast<uint8_t>(units[i]);
    }
    return true;
  });
  std::optional<double> value;
  // Exactly text.length bytes are handed on, so the unfilled tail of the buffer is never read.
  if (ascii) value = checked_float_value(std::span<const uint8_t>(bytes, text.length), 0);
  if (!value) {
    error = kScanMalformed;
    return std::bit_cast<double>(kQuietNaN);
  }
  return *value;
}

void scan_money(UnitText text, Cell& money, int32_t& error) {
  std::u32string code_points;
  visit_units(text, [&](auto units) {
    // Each unit is widened on its own to one char32_t before the money reader sees it.
    for (auto unit : units) code_points.push_back(static_cast<char32_t>(unit));
  });
  std::optional<Cell> value = read_money_text(code_points, MoneyTextKind::string);
  // On failure money keeps whatever it held before the call.
  if (value) money = *value;
  else error = kScanMalformed;
}

}  // namespace qel
