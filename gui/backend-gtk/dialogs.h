// dialogs.h: the GTK back end's file, folder and font dialogs: a request's values read into the
// dialog's set-up, the user's choice made into values. Each dialog is modal and runs a loop of
// its own, through which the windows behind it go on receiving events and timers.
//
// - file: `name` (a file! or string!, an OS path after the current folder when relative) starts
//   the dialog in what precedes its last "/" with the rest as the proposed name; the answer is a
//   file!, with multi a block of file!;
// - folder: it starts in the name's folder, or with keep in the folder chosen last with keep;
//   the answer is a file! ending with "/";
// - font: it starts on the selected font object's face, else Courier New at 11 points; the
//   answer is the given font object with name, size (whole points) and style (bold, italic or
//   both in a block) set;
// cancelled: none. A pending mouse press ends before each dialog opens.
#pragma once

#include "gui/backend-gtk/gtk-state.h"
#include "gui/backend/backend.h"

namespace qel {

Cell request_file(GtkState& state, const FileRequest& request);
Cell request_dir(GtkState& state, const FileRequest& request);
Cell request_font(GtkState& state, const Cell& font, const Cell& selected, bool mono);

}  // namespace qel
