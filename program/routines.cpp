// routines.cpp: every layer's routines, registered before the library's modules make them.
#include "program/program.h"

#include "boot/library-routines.h"
#include "console/caret-blink.h"
#include "console/completion-words.h"
#include "console/gui-print.h"
#include "console/halt-key.h"
#include "console/settings-file.h"
#include "console/syntax-highlight.h"
#include "console/terminal-buffer.h"
#include "console/text-front-end.h"
#include "gui/backend/view-routines.h"

namespace qel {

// install_program sets this function as the register_routines service. The library's routines are
// registered first, then the GUI's, then the console's pieces, so all of them are in the routine
// table before the library's modules make them.
void register_program_routines() {
  register_library_routines();
  register_gui_routines();
  register_console_routines();
  register_completion_routines();
  register_settings_routines();
  register_gui_console_routines();
  register_terminal_buffer_routines();
  register_caret_blink_routine();
  register_halt_key_routine();
  register_highlight_routine();
}

}  // namespace qel
