// memory-reserve.h: what is kept back so that memory running out is a catchable error. The
// no-memory error, the try that takes it and the code after it need memory themselves; the
// reserve (address space, and the node table's last frame) is given up when the system or the
// node table refuses, and taken again by the next collection that leaves room for it.
#pragma once

#include "runtime/heap-array.h"
#include "runtime/memory-refused.h"

namespace qel {

// Takes the reserve where it is not held and the system grants it (the end of start-up, the end
// of each collection).
void memory_reserve_take();

// Whether the reserve is held: its pages (where the system granted them) and the node table's
// last frame, which the table then makes for no one else (node-table.cpp).
bool memory_reserve_held();

// Whether the last take found no room for the pages: memory is nearly full. Until a
// collection takes them, each take of fresh series pages asks for one, and every collection is a
// major one, so that the reserve is back as soon as the program has dropped what filled its
// memory, even where it fills it again before a collection would otherwise come.
bool memory_reserve_short();

// Room for one more entry of a list the memory manager keeps, made before anything is taken for
// the entry, so that the heap's refusal is the no-memory error with nothing changed.
template <class T>
void room_for_one_more(HeapArray<T>& list) {
  if (!list.make_room_for_one()) raise_memory_refused();
}

// Gives the whole reserve back to the system (release at exit).
void memory_reserve_release();

}  // namespace qel
