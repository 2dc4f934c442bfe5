// rate.h: the interval of a face's rate timer, the same for every back end.
#pragma once

#include <cstdint>
#include <optional>

#include "runtime/cell.h"

namespace qel {

// The rate facet's timer interval in milliseconds: an integer n of at least 1 ticks n times a
// second (1000 / n, at least 1 ms, so a rate above 1000 still ticks), a time above 0 every that
// long (at least 1 ms); none has no timer (nullopt). Anything else, or a value out of range, is
// script invalid-facet-type naming the value.
std::optional<uint32_t> rate_interval(const Cell& rate);

// The one check of a face's rate, made before a back end takes anything of the face, so that
// every back end refuses the same rates at the same moments: when its view is made, and when an
// update finds the rate among the face's changes (the change bits of state/2).
void check_rate_of_new_view(const Cell& face);
void check_rate_of_update(const Cell& face);

}  // namespace qel
