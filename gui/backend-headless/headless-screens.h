// headless-screens.h: the monitors of the headless back end, as headless/monitors describes them:
// offset, size (pixels) and scale of each, in one flat block ([0x0 1920x1080 1.0] at start).
#pragma once

#include <cstdint>
#include <vector>

#include "gui/backend/platform-look.h"
#include "runtime/cell.h"

namespace qel {

// The monitors of the description; script invalid-arg naming the description when it holds no
// monitor or is not made of offset, size and scale, or naming a scale that is not above 0.
std::vector<Monitor> monitors_of(const Cell& description);

// The 0-based index of the monitor holding the point, else of the nearest one.
size_t monitor_at(const std::vector<Monitor>& monitors, double x, double y);

}  // namespace qel
