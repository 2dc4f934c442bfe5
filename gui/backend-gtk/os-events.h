// os-events.h: make-event, the one way the GTK back end hands an event to the language: the
// event's snapshot is kept, system/view/awake called with the event, and the handler's answer
// mapped onto what becomes of the input.
#pragma once

#include <cstdint>

#include "gui/backend-gtk/gtk-state.h"
#include "gui/backend/event-snapshots.h"

namespace qel {

// Raises the event of the type for the view. Answers 1 to let the input go on to GTK, 0 when the
// handler answered `stop`. The view is looked up by its id: for a view that has gone (a handler
// before closed its window) nothing is raised and the answer is 1. A window whose loop was
// waiting, closed inside the handler, ends that loop (a quit is posted).
int make_event(GtkState& state, uint32_t type, uint32_t view, uint32_t flags, EventSnapshot snapshot);

}  // namespace qel
