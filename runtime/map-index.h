// map-index.h: the key index of map! tables (kind 1) behind hash-index.h's map! calls: probing,
// placing and filling keys, and the memo of the last key found (the resize is hash-table.cpp's).
//
// A key is sought with its hash and, when it is text, its text read once; a probe reads slots
// and, where a slot's four hash bits agree, the key cell it holds.
//
// The memo: a lookup that finds a key remembers the table, the key cell as looked up, the code and
// the place, so that the next lookup of the same cell in the same table under the same code (the
// `put` after the `select` of a word count) takes the place without hashing and probing again.
// Invariant: the memo stands only while no map! table has placed, moved or dropped a key (every
// such change calls map_index_forget) and no collection has come (a freed table's node may come
// back as another table's); its place is taken only after the key cell found there is compared
// with the cell looked up, so a text changed in place since finds what a probe would. In torture
// mode every place the memo gives is checked against a probe.
#pragma once

#include <cstdint>

#include "runtime/cell.h"
#include "runtime/hash-index.h"

namespace qel {

// Indexes the key cell at a position unless a strictly equal key is there: answers the position
// of that key, or -1 when the key was indexed.
int64_t map_index_put(NodeId table, uint32_t position);

// Indexes the pairs from `position`; a key met before gives the earlier pair its value and leaves.
void map_index_fill(NodeId table, uint32_t position);

// Forgets the key the last lookup found: a table's keys were placed, moved or dropped.
void map_index_forget();

}  // namespace qel
