// terminal-buffer.h: the terminal's line buffer on its output path, in C++: every printed line
// passes through it, so adding a line, measuring it and keeping the view on the newest output
// cost the interpreter nothing. console/terminal.qel keeps the functions add-line,
// calc-last-line, calc-top, reset-top and scroll-lines with their specs, each passing the
// terminal (and the console's scroller) to one of these routines; update-cfg fits the buffer to
// a new max-lines through terminal-fit-buffer, and zoom measures every line in the new font
// through terminal-measure-lines.
#pragma once

namespace qel {

// Adds the routines terminal-fit-buffer, terminal-add-line, terminal-calc-last-line,
// terminal-calc-top, terminal-reset-top, terminal-scroll-lines and terminal-measure-lines to the
// routine table.
void register_terminal_buffer_routines();

}  // namespace qel
