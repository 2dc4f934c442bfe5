// view-routines.h: the routines of system/view/platform and those the GUI's library modules
// make for themselves (the GUI core's start, the back end's start, face?).
#pragma once

#include "runtime/cell.h"

namespace qel {

// Registers every entry the GUI's modules name with make-routine.
void register_gui_routines();

// update-view's work: a face, or a block of faces sent as one batch; a screen needs nothing (and
// is not noted). Anything else, or a block holding anything else, is script invalid-type before
// any face is touched.
void update_view_now(const Cell& value);

}  // namespace qel
