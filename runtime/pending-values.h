// pending-values.h: the values of library modules not built yet.
//
// The library's rarely used modules (the GUI engine, the GUI console, help ...) are built the
// first time something reads what they define. Until then every word they define holds a pending
// value, in the library context and in the global context, and so does every field of the
// system object they set: unset! with kPendingFlag and the number of the module group in w1.
// A pending value reads as unset! everywhere a value passes through untouched; every place that
// reads a word's or a field's value and would treat unset! differently (raise no-value, answer
// false to value?, mold the field) first asks build_pending, which builds the group and so puts
// its values where the pending ones were, then reads again.
//
// Invariant: a pending value stands only in a slot of a context noted with
// note_pending_context (the global context, the library's, the system object's); a copy of one
// that escapes elsewhere builds its group when read and then reads as unset!.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace qel {

inline constexpr uint32_t kPendingFlag = 1u << 8;
inline constexpr uint32_t kPendingHeader = kUnsetHeader | kPendingFlag;

// The pending value of a module group.
constexpr Cell pending_value(uint32_t group) { return Cell{kPendingHeader, group, 0, 0}; }
constexpr bool is_pending(const Cell& value) { return value.header == kPendingHeader; }

// Builds the group (the build_library_group service); true when this call built it.
bool build_pending_group(uint32_t group);

// Builds the group the value stands for; true when the group was built by this call, so the
// slot read again holds what the group defined. False for a value that is not pending, or whose
// group is built or being built: one test of the header for every other value.
inline bool build_pending(const Cell& value) { return is_pending(value) && build_pending_group(value.w1); }

// A context whose values may be pending: a read of all its values at once (mold, form,
// values-of, compare, copy) builds their groups first (settle_context).
void note_pending_context(NodeId context);
// No value is pending any more (a new library boot starts).
void forget_pending_contexts();
// Builds the groups of every pending value the context holds; nothing for other contexts.
void settle_context(NodeId context);

}  // namespace qel
