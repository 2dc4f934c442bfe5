// array-pool.h: large arrays their owners freed, kept resident for the next array of the same
// byte size that its maker overwrites whole. An image made again and again at one size (camera
// frames, captures of a window) then writes memory already mapped instead of faulting in fresh
// pages, which cost more than the writing itself.
//
// Invariants: the pool holds at most kArrayPoolCap bytes, each array of kArrayPoolSmallest bytes
// or more (smaller ones come from the allocator's own free lists); an array kept at one
// collection and not reused by the end of the next one is freed then. Arrays are malloc's; any
// thread may give and take.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qel {

inline constexpr size_t kArrayPoolCap = size_t{16} << 20;
inline constexpr size_t kArrayPoolSmallest = size_t{64} << 10;

// A kept array of exactly `bytes`, its contents left over from its last owner; null when none.
void* array_pool_take(size_t bytes);

// Frees a malloc'd array of `bytes`, keeping it for reuse when it is large enough (the oldest
// kept ones freed to stay within the cap).
void array_pool_give(void* array, size_t bytes);

// At the end of a collection: frees what was kept before the previous one and not reused.
void array_pool_age();

// The bytes kept.
size_t array_pool_bytes();

}  // namespace qel
