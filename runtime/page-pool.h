// page-pool.h: the pages of series frames and big series freed at a collection, kept mapped and
// resident for the next cycles' frames and big series.
//
// A program that makes garbage at a steady pace frees a few frames at every collection and wants
// as many again before the next one: pages given back at once would cost it a discard, then a
// fault and a clearing per page when the mapping is taken again. Kept pages stay resident, so the
// pool counts in the process's memory: it holds at most a share of the live data, and a mapping
// goes back to the kernel only once it has stayed unused over several collections or the pool
// passes its cap.
// Mappings go back whole, and one is cut only at a huge-page boundary (or where it has no huge
// pages), so no huge page is ever given back in pieces. Taken pages hold what they held: series
// memory is never assumed zero. Pooled bytes are not counted as taken from the OS.
#pragma once

#include <cstdint>

namespace qel {

// The pool holds at least this much when the live data is small (a largest frame), a quarter of
// the live data when that is more, and what the cycle that freed the pages took (frames and big
// series, from the pool or fresh) when that is more still: a program making garbage at a steady
// pace wants as many pages again at the next cycle, and they were resident when they were freed,
// so keeping them raises no peak as long as nothing fresh is taken beside them (see
// page_pool_yield_to_fresh). The floor stays small: a small program's kept pages come on top of
// its live data.
inline constexpr uint64_t kPagePoolFloor = uint64_t{2} << 20;
constexpr uint64_t page_pool_base_cap(uint64_t live_bytes) {
  return live_bytes / 4 > kPagePoolFloor ? live_bytes / 4 : kPagePoolFloor;
}
constexpr uint64_t page_pool_cap(uint64_t live_bytes, uint64_t taken_in_cycle) {
  const uint64_t base = page_pool_base_cap(live_bytes);
  return taken_in_cycle > base ? taken_in_cycle : base;
}

// A kept mapping unused by this many collections in a row is unmapped.
inline constexpr uint32_t kPagePoolIdleCollections = 3;

// Pages taken from the pool: `size` bytes from `start`, at least as many as were asked for.
struct PooledPages {
  void* start;
  uint64_t size;
};

// The smallest kept mapping of at least `size` bytes (a page multiple), or none (null start).
// A mapping of a huge page or more is cut only at a huge-page boundary: the request rounded up to
// one, or the whole mapping when that is less, so a big series may get up to a huge page more
// than it asked for. What is cut off stays kept when it is a huge page or more, else it is
// unmapped.
PooledPages page_pool_take(uint64_t size);

// Keeps a mapping of `size` bytes made by os_pages_get, dropping the oldest kept mappings to stay
// within `cap`; one larger than the cap is unmapped at once, and so is one the pool's list has no
// room for (a collection frees pages and takes no memory).
void page_pool_keep(void* start, uint64_t size, uint64_t cap);

// Fresh pages of `bytes` were taken while the pool kept some that did not serve: the pool gives
// back as many (its oldest mappings first), down to `base_cap` at the least, so pages kept beyond
// that never come on top of new ones and raise the peak.
void page_pool_yield_to_fresh(uint64_t bytes, uint64_t base_cap);

// At the end of a collection: unmaps what no allocation reused over the last
// kPagePoolIdleCollections collections, then the oldest mappings while the pool holds more than
// `cap` (the live data may have shrunk).
void page_pool_age(uint64_t cap);

// Unmaps every kept mapping (at exit and restart).
void page_pool_release_all();

// The bytes kept, and the number of mappings.
uint64_t page_pool_bytes();
uint64_t page_pool_mappings();

}  // namespace qel
