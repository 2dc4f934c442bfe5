// settings-file.h: the routines under the console's settings file: whether standard input is a
// terminal (only such runs keep a history), writing the file whole or not at all, and setting
// aside a file that cannot be loaded.
#pragma once

namespace qel {

// Adds console-terminal?, settings-save and settings-set-aside to the routine table.
void register_settings_routines();

}  // namespace qel
