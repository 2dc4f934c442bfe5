// page-pool.cpp: freed frame and big-series mappings kept resident for reuse, in the order they
// were kept.
#include "runtime/page-pool.h"

#include "runtime/heap-array.h"
#include "runtime/memory-pages.h"

namespace qel {

namespace {

struct KeptMapping {
  uint8_t* start;
  uint64_t size;
  uint32_t idle;  // collections ended since it was kept
};

HeapArray<KeptMapping> kept;  // oldest first
uint64_t kept_bytes = 0;

// Unmaps the kept mapping at this position.
void drop(size_t at) {
  os_pages_release(kept[at].start, kept[at].size);
  kept_bytes -= kept[at].size;
  kept.erase(at);
}

// The bytes a kept mapping gives for a request of `size` (no more than it holds): a mapping of a
// huge page or more starts on a huge-page boundary and may be backed by huge pages, so it is cut
// only at one.
uint64_t cut_for(const KeptMapping& mapping, uint64_t size) {
  if (mapping.size < kHugePageSize) return size;
  const uint64_t whole = (size + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
  return whole < mapping.size ? whole : mapping.size;
}

}  // namespace

PooledPages page_pool_take(uint64_t size) {
  size_t best = kept.size();
  for (size_t i = 0; i < kept.size(); ++i)
    if (kept[i].size >= size && (best == kept.size() || kept[i].size < kept[best].size)) best = i;
  if (best == kept.size()) return PooledPages{nullptr, 0};
  KeptMapping& mapping = kept[best];
  const uint64_t cut = cut_for(mapping, size);
  const PooledPages taken{mapping.start, cut};
  kept_bytes -= cut;
  mapping.start += cut;
  mapping.size -= cut;
  if (mapping.size >= kHugePageSize) return taken;  // the rest starts on a huge-page boundary
  if (mapping.size > 0) os_pages_release(mapping.start, mapping.size);
  kept_bytes -= mapping.size;
  kept.erase(best);
  return taken;
}

void page_pool_keep(void* start, uint64_t size, uint64_t cap) {
  if (size > cap || !kept.make_room_for_one()) {
    os_pages_release(start, size);
    return;
  }
  while (kept_bytes + size > cap) drop(0);
  kept.push_back(KeptMapping{static_cast<uint8_t*>(start), size, 0});
  kept_bytes += size;
}

void page_pool_yield_to_fresh(uint64_t bytes, uint64_t base_cap) {
  for (uint64_t given = 0; given < bytes && kept_bytes > base_cap && !kept.empty();) {
    given += kept[0].size;
    drop(0);
  }
}

void page_pool_age(uint64_t cap) {
  for (size_t i = kept.size(); i-- > 0;) {
    if (++kept[i].idle >= kPagePoolIdleCollections) drop(i);
  }
  while (kept_bytes > cap) drop(0);
}

void page_pool_release_all() {
  while (!kept.empty()) drop(kept.size() - 1);
  kept.release();
}

uint64_t page_pool_bytes() { return kept_bytes; }
uint64_t page_pool_mappings() { return kept.size(); }

}  // namespace qel
