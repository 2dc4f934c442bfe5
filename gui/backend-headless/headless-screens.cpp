// headless-screens.cpp: reading headless/monitors and finding the monitor under a point.
#include "gui/backend-headless/headless-screens.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/float.h"
#include "datatypes/scalars/integer.h"
#include "datatypes/series/block-core.h"
#include "runtime/error-raise.h"

namespace qel {

namespace {

// Each monitor takes three values in a row in the block (offset pair, size pair, scale number), so
// the block's length must be a positive multiple of three.
constexpr int64_t kValuesPerMonitor = 3;

// A number's value, or NaN for anything else.
double number_of(const Cell& value) {
  if (cell_type(value) == Type::integer) return integer_value(value);
  if (cell_type(value) == Type::float_) return float_value(value);
  // The NaN makes the scale check below fail, so a scale that is not a number raises invalid-arg
  // naming that scale.
  return std::nan("");
}

}  // namespace

std::vector<Monitor> monitors_of(const Cell& description) {
  // A value that is not a block counts as length 0 and so raises as an empty block does.
  const int64_t length = cell_type(description) == Type::block ? block_length(description) : 0;
  if (length == 0 || length % kValuesPerMonitor != 0) raise_error(error_id("script", "invalid-arg"), description);
  std::vector<Monitor> monitors;
  // The walk starts at the block's own index (w1), and the length check ensures that at + 1 and at
  // + 2 stay inside the block.
  for (int64_t at = description.w1; at < block_total_cells(description); at += kValuesPerMonitor) {
    const Cell& offset = *block_cell_at(description, at);
    const Cell& size = *block_cell_at(description, at + 1);
    const Cell& scale = *block_cell_at(description, at + 2);
    if (cell_type(offset) != Type::pair || cell_type(size) != Type::pair)
      raise_error(error_id("script", "invalid-arg"), description);
    const double factor = number_of(scale);
    // Written as !(factor > 0) so that NaN fails too, along with zero and negative scales.
    if (!(factor > 0)) raise_error(error_id("script", "invalid-arg"), scale);
    monitors.push_back({pair_x(offset), pair_y(offset), pair_x(size), pair_y(size), factor});
  }
  return monitors;
}

size_t monitor_at(const std::vector<Monitor>& monitors, double x, double y) {
  size_t nearest = 0;
  double best = std::numeric_limits<double>::infinity();
  for (size_t k = 0; k < monitors.size(); ++k) {
    const Monitor& m = monitors[k];
    // The distance from the point to the monitor's rectangle (0 inside it).
    const double dx = std::max({m.x - x, 0.0, x - (m.x + m.width - 1.0)});
    const double dy = std::max({m.y - y, 0.0, y - (m.y + m.height - 1.0)});
    const double distance = std::hypot(dx, dy);
    // The comparison is strict, so on a tie the earlier monitor wins. An empty list answers 0.
    if (distance < best) {
      best = distance;
      nearest = k;
    }
  }
  return nearest;
}

}  // namespace qel
