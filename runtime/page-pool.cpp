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

// Whether a kept mapping can give `size` bytes: mappings of a huge page or more start on a
// huge-page boundary and may be backed by huge pages, so their excess must be whole huge pages.
bool fits(const KeptMapping& mapping, uint64_t size) {
  if (mapping.size < size) return false;
  return mapping.size == size || mapping.size < kHugePageSize || size % kHugePageSize == 0;
}

}  // namespace

void* page_pool_take(uint64_t size) {
  size_t best = kept.size();
  for (size_t i = 0; i < kept.size(); ++i)
    if (fits(kept[i], size) && (best == kept.size() || kept[i].size < kept[best].size)) best = i;
  if (best == kept.size()) return nullptr;
  KeptMapping mapping = kept[best];
  kept_bytes -= mapping.size;
  kept.erase(best);
  if (mapping.size > size) os_pages_release(mapping.start + size, mapping.size - size);
  return mapping.start;
}

void page_pool_keep(void* start, uint64_t size, uint64_t cap) {
  if (size > cap) {
    os_pages_release(start, size);
    return;
  }
  while (kept_bytes + size > cap) drop(0);
  kept.push_back(KeptMapping{static_cast<uint8_t*>(start), size, 0});
  kept_bytes += size;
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
