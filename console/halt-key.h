// halt-key.h: the GUI console's Escape, which halts what it evaluates as Ctrl+C does.
#pragma once

namespace qel {

// Adds the routine watch-halt-key to the routine table: with a window face, that window's typed
// keys wait from now on, Escape there asking for Ctrl+C's halt and dropping them; with none the
// watch ends and what waited arrives. While it lasts, the console's owed output is painted at its
// ticks (gui-print.h). Nothing while no back end runs.
void register_halt_key_routine();

}  // namespace qel
