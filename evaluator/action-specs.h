// action-specs.h: what the action words say of themselves (a doc string for each action, its
// arguments and refinements) and the two spec texts made from that and the action table.
//
// An action value carries the documented spec, whose first parameter lists the datatypes that
// implement the action, so help shows what the action works on. Its calls are checked by the
// call spec, whose first parameter takes any-type!: a value of another datatype is refused by the
// action table when the entry dispatches, after every argument is fetched, exactly as before the
// type block was shown (a port with a native actor, and make and to given a datatype!, are
// decided there too).
#pragma once

#include <cstdint>
#include <string>

namespace qel {

// The spec of action slot n as its value carries it: the doc strings, each parameter's type
// block, the first parameter's read from the action table.
std::string action_spec_text(uint32_t slot);

// The spec the calls of action slot n are checked by: the same layout, its first parameter
// taking any-type!.
std::string action_call_spec_text(uint32_t slot);

}  // namespace qel
