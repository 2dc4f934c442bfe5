// gui-print.h: the GUI console's print hooks: every text print and prin form, and every message
// the runtime writes on its own output, goes into the terminal's line buffer through
// gui-console-ctx/terminal/vprint, while the standard output keeps getting it too; and what they
// still owe the screen, painted while the console's code runs away from the loop.
#pragma once

namespace qel {

// The add-gui-print service: takes the console's text cell at the root block's tail and
// registers the two hooks. The terminal is gui-console-ctx/terminal as it stands now. A second
// call adds nothing.
void install_gui_print();

// Adds the routines add-gui-print, whose entry calls the service, and line-ended, which tells the
// print core that a read ended the line, to the routine table.
void register_gui_console_routines();

// While the console evaluates (`evaluating`), its output still owed to the screen is painted at
// the safe points the halt key's watch asks for, ten times a second, as the console face's timer
// paints it while the loop runs.
void flush_owed_output_while(bool evaluating);

// Takes the hooks out again and forgets the text cell: a runtime that restarts in the same
// process (a test) starts without them.
void forget_gui_print();

}  // namespace qel
