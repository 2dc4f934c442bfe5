// awake.h: the dispatch of one event in the language, system/view/awake's work: the global
// handlers (newest first), the capture pass, the face's actor and, up the parent chain, its
// parents' actors for the same event type; a close event then takes the window off its screen.
#pragma once

#include "runtime/cell.h"

namespace qel {

// awake: the event for its face (none: no value, nothing runs); with `bubbled` the face is given
// and only its actor and its parents' run (the handlers and the capture pass ran already).
// Answers the word stop, done or continue, none, or another value a handler or actor gave.
Cell awake_event(const Cell& event, const Cell& face, bool bubbled);

// do-actor: the face's actor for the event type (its actors' field named as system/view/evt-names
// says) called with the face and the event under do-safe's guards; none when there is none.
Cell do_actor(const Cell& face, const Cell& event, const Cell& type);

}  // namespace qel
