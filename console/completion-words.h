// completion-words.h: the routine behind word completion: the set words of the global context
// whose names begin with a text.
#pragma once

namespace qel {

// Adds the completion's routine entries to the routine table.
void register_completion_routines();

}  // namespace qel
