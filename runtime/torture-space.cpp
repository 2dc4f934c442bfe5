// torture-space.cpp: the torture mode's address space and the quarantine of released frames.
#include "runtime/torture-space.h"

#include "runtime/heap-array.h"
#include "runtime/memory-pages.h"
#include "runtime/memory-refused.h"
#include "runtime/os-pages.h"

namespace qel {

namespace {

struct QuarantinedRange {
  uint8_t* start;
  uint64_t size;
  uint32_t released_at;  // the collections counted when it was released
};

HeapArray<QuarantinedRange> quarantine;  // oldest first
uint32_t collections = 0;
uint64_t quarantined_bytes = 0;

// Unmaps the `count` oldest ranges and drops them from the list.
void give_back_oldest(size_t count) {
  for (size_t i = 0; i < count; ++i) {
    os_pages_release(quarantine[i].start, quarantine[i].size);
    quarantined_bytes -= quarantine[i].size;
  }
  const size_t kept = quarantine.size() - count;
  for (size_t i = 0; i < kept; ++i) quarantine[i] = quarantine[count + i];
  quarantine.resize(kept);
}

}  // namespace

uint8_t* torture_space_take(uint64_t size) {
  void* space = os_virtual_reserve_aligned(size);
  if (!space && !quarantine.empty()) {
    torture_space_release_all();
    space = os_virtual_reserve_aligned(size);
  }
  if (!space) raise_memory_refused();
  return static_cast<uint8_t*>(space);
}

void torture_space_quarantine(uint8_t* start, uint64_t size) {
  if (!quarantine.make_room_for_one()) {
    os_pages_release(start, size);
    return;
  }
  os_pages_retire(start, size);
  quarantine.push_back(QuarantinedRange{start, size, collections});
  quarantined_bytes += size;
}

void torture_space_age() {
  ++collections;
  size_t expired = 0;
  while (expired < quarantine.size() && collections - quarantine[expired].released_at >= kQuarantineCollections)
    ++expired;
  give_back_oldest(expired);
}

void torture_space_release_all() {
  give_back_oldest(quarantine.size());
  quarantine.release();
}

uint64_t torture_space_quarantined() { return quarantined_bytes; }

}  // namespace qel
