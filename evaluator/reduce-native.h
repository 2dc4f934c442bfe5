// reduce-native.h: reduce (/into) and the block reduction that print shares.
#pragma once

#include <cstdint>

#include "runtime/cell.h"
#include "runtime/throw.h"

namespace qel {

// Evaluates the block's expressions from its index one at a time and inserts each result, its
// new-line marker cleared, into `out` at out's index (the insert action: out's index moves past
// what went in). `out` must stay reachable (a value-stack cell or a rooted one).
Status reduce_block_into(const Cell& block, Cell& out);

// The values of the block's expressions in a new block, pushed (reduce of a block).
Status reduce_block_to_new(const Cell& block);

// reduce/into: the value's values (a block's expressions, or any other value as one expression)
// inserted into `out` at its index, whose owner hears of the change; `out` moves past them.
Status reduce_value_into(const Cell& value, Cell& out);

// reduce value /into out
Status native_reduce(const int32_t* refinements);

}  // namespace qel
