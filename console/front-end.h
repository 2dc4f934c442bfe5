// front-end.h: which console a run gets, the GUI console's window or the text console on standard
// input and output, and the launch service that starts it.
#pragma once

#include "gui/backend/backend-choice.h"

namespace qel {

enum class FrontEnd { text, gui, gui_refused };

// What the choice depends on: the host's options, whether a script is named, the back end the
// environment chooses and whether standard input is a pipe or a regular file.
struct FrontEndFacts {
  bool cli = false;
  bool gui = false;
  bool script = false;
  BackendKind backend = BackendKind::headless;
  bool input_piped = false;
};

// "--cli", or a named script, gets the text console. Without them a GTK choice and an input that
// is neither a pipe nor a file get the GUI console. "--gui" forces the GUI console, script or
// not, and is refused when the choice is not GTK. Otherwise the text console.
FrontEnd choose_front_end(const FrontEndFacts& facts);

// The launch service: starts the console the run gets. The GUI console ends the process itself;
// the text console answers when its engine returns.
void console_launch();

}  // namespace qel
