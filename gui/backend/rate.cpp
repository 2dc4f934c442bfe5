// rate.cpp: the rate timer's interval (rate.h).
#include "gui/backend/rate.h"

#include <algorithm>
#include <cmath>

#include "datatypes/scalars/integer.h"
#include "datatypes/scalars/time.h"
#include "runtime/error-raise.h"

namespace qel {

namespace {

constexpr double kLongestInterval = 0x7FFFFFFF;  // milliseconds: what a GLib timeout takes safely

[[noreturn]] void invalid_rate(const Cell& rate) { raise_error(error_id("script", "invalid-facet-type"), rate); }

uint32_t milliseconds(double value) { return static_cast<uint32_t>(std::clamp(value, 1.0, kLongestInterval)); }

}  // namespace

std::optional<uint32_t> rate_interval(const Cell& rate) {
  switch (cell_type(rate)) {
    case Type::none: return std::nullopt;
    case Type::integer:
      if (integer_value(rate) < 1) invalid_rate(rate);
      return milliseconds(1000.0 / integer_value(rate));
    case Type::time:
      if (!(time_value(rate) > 0)) invalid_rate(rate);  // a NaN too
      return milliseconds(time_value(rate) * 1000.0);
    default: invalid_rate(rate);
  }
}

}  // namespace qel
