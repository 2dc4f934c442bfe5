// rate.cpp: the rate timer's interval (rate.h).
#include "gui/backend/rate.h"

#include <algorithm>
#include <cmath>

#include "datatypes/scalars/integer.h"
#include "datatypes/scalars/time.h"
#include "datatypes/series/block-core.h"
#include "evaluator/object.h"
#include "gui/backend/facet-bits.h"
#include "runtime/error-raise.h"

namespace qel {

namespace {

// The upper clamp of every interval, which also keeps the cast to uint32_t in range.
constexpr double kLongestInterval = 0x7FFFFFFF;  // milliseconds: what a GLib timeout takes safely

[[noreturn]] void invalid_rate(const Cell& rate) { raise_error(error_id("script", "invalid-facet-type"), rate); }

// Fractions are cut by the cast: 1000 / 3 gives 333, and a rate of 5000 (0.2 ms) is raised to 1.
uint32_t milliseconds(double value) { return static_cast<uint32_t>(std::clamp(value, 1.0, kLongestInterval)); }

// Whether the face's change bits (its state's second value) hold the rate's.
bool rate_changed(const Cell& face) {
  const Cell state = object_field(face, "state");
  // A face without a state block of at least two values has no change bits, so it reports no rate
  // change.
  if (cell_type(state) != Type::block || block_length(state) < 2) return false;
  const Cell& bits = *block_cell_at(state, state.w1 + 1);
  return cell_type(bits) == Type::integer && (static_cast<uint32_t>(integer_value(bits)) & kRateChanged);
}

}  // namespace

std::optional<uint32_t> rate_interval(const Cell& rate) {
  switch (cell_type(rate)) {
    case Type::none: return std::nullopt;
    case Type::integer:
      // Zero or negative counts raise. A rate of 4 gives 1000 / 4 = 250 ms.
      if (integer_value(rate) < 1) invalid_rate(rate);
      return milliseconds(1000.0 / integer_value(rate));
    case Type::time:
      if (!(time_value(rate) > 0)) invalid_rate(rate);  // a NaN too
      // Seconds times 1000: a time of 0.5 gives 500 ms.
      return milliseconds(time_value(rate) * 1000.0);
    default: invalid_rate(rate);
  }
}

// The interval is dropped; only the raise on a bad rate matters here.
void check_rate_of_new_view(const Cell& face) { rate_interval(object_field(face, "rate")); }

void check_rate_of_update(const Cell& face) {
  // A rate left unchanged is not checked again on update.
  if (rate_changed(face)) check_rate_of_new_view(face);
}

}  // namespace qel
