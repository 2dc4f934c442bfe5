// library-routines.h: the routines the library is built on, and the boot-only routines:
// `make-routine`, the maker that turns a spec and an entry name into a routine! value, and
// `return-transparent`, which marks a library function that runs its caller's code.
//
// The library's Qel source makes each routine with `make-routine spec "entry"`: the entry is
// found in the routine table by its name, and the return type code comes from the spec's
// `return:` block (logic! 4, integer! 11, anything else -1). `return-transparent func [...]` is
// the function with the flag that lets return and exit go through its body to the function around
// its call (a body that uses either word itself is refused). Both live only in the library's
// private context while the modules run, so no script ever sees them.
#pragma once

#include "runtime/cell.h"

namespace qel {

// Adds every library routine entry missing from the routine table, those of the layers up to the
// library's (the table outlives no test, so each boot fills it again).
void register_library_routines();

// Puts the boot-only routines into the library context (registering every layer's entries first,
// through the register_routines service); the second takes them out again once the modules have
// run.
void open_routine_maker(NodeId library);
void close_routine_maker(NodeId library);

}  // namespace qel
