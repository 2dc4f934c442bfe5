// library-values.h: the library's values as C++ reaches them.
//
// C++ never reads a library value through a global word: a script may give any global word
// another value (`system: none`) and the runtime must go on working. The library context keeps
// the values the library defined; the slot of each one C++ needs is found at its first read and
// read from there.
#pragma once

#include <initializer_list>

#include "runtime/cell.h"

namespace qel {

// The library values C++ reads, by their words.
enum class LibraryValue : uint32_t {
  system,
  url_parser,
  show_memory_stats,
  preprocessor,
  do_file,
  face_template,      // face!
  font_template,      // font!
  para_template,      // para!
  scroller_template,  // scroller!
  headless,           // the headless back end's object
  debug_info,         // debug-info?
  show,               // show
  face_changed,       // face-changed, the rare work of face!'s change handler
  on_face_deep_change,  // on-face-deep-change*, the work of face!'s deep-change handler
  make_gui_console,   // the GUI console's maker (console/gui-console.qel)
  complete_context,   // qel-complete-ctx, the console's completion (console/input-completion.qel)
  count
};

// Reads the values from the library context from now on (the boot's start, again at its end):
// each slot is found at its first read, so a value a module has defined is there for C++ while
// later modules run.
void cache_library_values(NodeId library);
// Forgets them: memory is about to be restarted.
void forget_library_values();

// The value; none before the boot or when the library does not define it (yet). A value of a
// module group not built yet is built first (runtime/pending-values.h).
Cell library_value(LibraryValue which);
// The same, a pending value left as it stands.
Cell library_value_as_it_stands(LibraryValue which);

// A field of a library object (preprocessor/expand); none when the object or the field is not
// there.
Cell library_field(LibraryValue object, const char* name);

// The value at the end of a path of field names from the system object (system/catalog/errors
// is {"catalog", "errors"}); none when the system object is not there yet or a step is not an
// object holding that field.
Cell system_field(std::initializer_list<const char*> path);

// The cell of such a field, to write it in place; null when it cannot be reached.
Cell* system_field_cell(std::initializer_list<const char*> path);

}  // namespace qel
