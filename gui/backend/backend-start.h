// backend-start.h: the active back end and its start.
//
// The start-up's own run of system/view/platform/init starts the headless back end, which loads
// nothing; GTK it only records: nothing is loaded and system/view/screens stays none until the
// first use of the GUI (show, do-events, a routine of system/view/platform) runs init again,
// which loads the GTK module through Services::gui_init. A failed start raises a view error and
// leaves the GUI unstarted: the next use tries again.
#pragma once

#include <memory>

#include "gui/backend/backend.h"

namespace qel {

// The active back end; null until a start succeeded.
Backend* active_backend();

// The active back end, started by system/view/platform/init when the GUI has not started yet.
Backend& started_backend();

// Makes the back end the active one (the headless start, the GTK module's start).
void install_backend(std::unique_ptr<Backend> backend);

// Starts the back end the environment chooses and writes its start values: false when this is
// the start-up's own call and the choice is GTK (deferred to the first use) or refused (raised at
// the first use). A refused QEL_VIEW raises view bad-view-env; a GTK that cannot start, view
// no-display.
bool start_chosen_backend();

// The wait service once a back end has started (each installs it at its start): the active back
// end's wait_events.
void wait_in_event_loop(double seconds);

// Forgets the active back end; the next start is the start-up's own (a new runtime's GUI core).
void reset_backend();

// Raises view no-display naming the display GTK would open and the way out (QEL_VIEW=headless).
[[noreturn]] void raise_no_display();

}  // namespace qel
