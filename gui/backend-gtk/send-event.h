// send-event.h: send-event-os on GTK: a script's event as the input it stands for, for its face's
// view. At once: the input, with the event's own modifiers and buttons, goes straight into
// pre-translation (no widget sees it). Queued: a synthesized event goes on GDK's queue and takes
// the whole road in its turn. Types that stand for no input (click, change, time ...) and faces
// without a view send nothing: the answer is false.
#pragma once

#include "gui/backend-gtk/gtk-state.h"
#include "runtime/cell.h"

namespace qel {

bool send_event(GtkState& state, const Cell& event, bool queued);

}  // namespace qel
