// event-dispatch.h: one event handed to the language: system/view/awake called with it, as
// every back end does for each event it reports.
#pragma once

#include "runtime/cell.h"

namespace qel {

// Calls system/view/awake with the event and answers its result (none when awake gives no
// value or is not a function). The event is held meanwhile: its fields stay as they were to the
// end. An error, or any other exit, that escapes awake is printed and the
// event yields none: nothing raised while an event is handled reaches the event loop; only
// Ctrl+C's halt goes on.
Cell dispatch_event(const Cell& event);

// Whether awake's answer is the word `stop`: the input is kept from what the display would do
// with it.
bool answers_stop(const Cell& answer);

}  // namespace qel
