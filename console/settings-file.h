// settings-file.h: the routines under the console's settings file: whether standard input is a
// terminal (only such runs keep a history), writing the file whole or not at all, setting aside
// a file that cannot be loaded, and the warning that gave.
#pragma once

#include <string>

namespace qel {

// Adds console-terminal?, settings-save, settings-set-aside and settings-load-warning to the
// routine table.
void register_settings_routines();

// The warning line (without its line end) that standard error got this run because the settings
// file could not be loaded; empty when none. A user who started the console from a desktop
// never sees standard error: the consoles show the line where they show their output.
const std::string& settings_load_warning();

}  // namespace qel
