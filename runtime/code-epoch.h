// code-epoch.h: the count of changes to blocks that have run as code, so that what was compiled
// from a block can tell with one compare whether any such block may have changed since it last
// looked.
//
// A block's buffer has a non-zero `spare` word once the interpreter has evaluated it (or compiled
// it into another block's code). Every change to the cells of such a buffer moves the count on
// before control can return to the code: the series changes that tell an owner
// (their announcement, notified_change), bind, and the few writers that change cells in place without telling.
#pragma once

#include <cstdint>

#include "runtime/cell.h"
#include "runtime/series-buffer.h"
#include "runtime/type-ids.h"

namespace qel {

inline uint64_t code_epoch = 1;

// Counts a change to the series in the node when it has run as code.
inline void note_series_change(NodeId node) {
  if (node != 0 && series_buffer(node)->spare != 0) ++code_epoch;
}

// The same for a series value: only blocks, parens, paths and hashes run as code.
inline void note_series_change(const Cell& series) {
  if (any_block_type(cell_type(series))) note_series_change(series.w2);
}

}  // namespace qel
