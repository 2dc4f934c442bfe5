// view-routines.h: the routines of system/view/platform and those the GUI's library modules
// make for themselves (the GUI core's start, the back end's start, face?).
#pragma once

namespace qel {

// Registers every entry the GUI's modules name with make-routine.
void register_gui_routines();

}  // namespace qel
