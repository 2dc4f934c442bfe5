// headless-backend.h: the back end for runs without a display: no window exists, text has fixed
// measures, and everything the engine asks is logged where scripts read it. The library's
// object `headless` is its window on the world:
// - log: one record per routine call that changes something (headless-log.h); none stops it;
// - monitors: offset, size and scale of each monitor ([0x0 1920x1080 1.0]);
// - pointer: the pointer's position on the monitors (0x0);
// - queue: events waiting for the event loop, handled first in first out;
// - replies: the answers the dialogs give, first in first out (none once it is empty).
//
// Views get ids from 1, never reused; each id leads to its face through an extref cell. A
// waiting event loop never waits: it handles the queued events and returns when the queue is
// empty, so that what a run does never depends on the machine's speed. Rate timers tick by the
// wall clock in the loop's other passes: `wait`, which runs them until its time is up, and each
// no-wait pass that finds nothing queued.
#pragma once

#include <memory>

#include "gui/backend/backend.h"

namespace qel {

std::unique_ptr<Backend> make_headless_backend();

}  // namespace qel
