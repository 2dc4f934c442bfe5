// library-values.cpp: the library value slots, found at their first read.
#include "evaluator/library-values.h"

#include <array>

#include "evaluator/object.h"
#include "runtime/contexts.h"
#include "runtime/pending-values.h"
#include "runtime/series.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// Words listed in LibraryValue order: one enum value indexes both this table and the slots.
constexpr const char* kLibraryWords[] = {"system",   "url-parser", "show-memory-stats", "preprocessor", "do-file",
                                         "face!",    "font!",      "para!",             "scroller!",    "headless",
                                         "debug-info?", "show", "face-changed", "on-face-deep-change*", "make-gui-console", "qel-complete-ctx"};
// Keeps the table and the enum the same length, so no index runs past either.
static_assert(std::size(kLibraryWords) == static_cast<size_t>(LibraryValue::count));

NodeId cached_library = 0;
// The slot of each word in the cached library's context, -1 until found.
std::array<int32_t, std::size(kLibraryWords)> slots{};

}  // namespace

void cache_library_values(NodeId library) {
  cached_library = library;
  // A new library makes every slot found in the old one stale.
  slots.fill(-1);
}

// The slots stay as they are; the library check at each read stops their use until the next cache.
void forget_library_values() { cached_library = 0; }

// A slot not found yet is looked for again: during the boot a module defines its words only
// when it runs.
Cell library_value_as_it_stands(LibraryValue which) {
  if (!cached_library) return make_cell(Type::none);
  int32_t& slot = slots[static_cast<size_t>(which)];
  // Only a negative slot is looked up, so a miss is looked up again at every read until the word
  // exists.
  if (slot < 0) slot = context_find_word(cached_library, symbol_intern_cstring(kLibraryWords[static_cast<size_t>(which)]), true);
  if (slot < 0) return make_cell(Type::none);
  return series_buffer(context_cell(cached_library).w2)->head_cell()[slot];
}

Cell library_value(LibraryValue which) {
  const Cell value = library_value_as_it_stands(which);
  // A pending value gets a second read, and that read is answered as it stands.
  if (build_pending(value)) [[unlikely]] return library_value_as_it_stands(which);
  return value;
}

Cell library_field(LibraryValue object, const char* name) { return object_field(library_value(object), name); }

Cell* system_field_cell(std::initializer_list<const char*> path) {
  Cell object = library_value(LibraryValue::system);
  Cell* cell = nullptr;
  for (const char* name : path) {
    cell = object_field_cell(object, name);
    // The same second read at each step; a step's value is the object the next name is looked up
    // in, and an empty path gives null.
    if (cell && build_pending(*cell)) cell = object_field_cell(object, name);
    if (!cell) return nullptr;
    object = *cell;
  }
  return cell;
}

Cell system_field(std::initializer_list<const char*> path) {
  const Cell* cell = system_field_cell(path);
  // A missing field reads as none.
  return cell ? *cell : make_cell(Type::none);
}

}  // namespace qel
