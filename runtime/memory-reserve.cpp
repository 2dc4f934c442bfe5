// memory-reserve.cpp: the reserve kept back for the no-memory error: untouched pages (address
// space the limit counts, nothing resident) and a frame of the node table.
#include "runtime/memory-reserve.h"

#include <cstdint>

#include "runtime/address-space.h"
#include "runtime/collector.h"
#include "runtime/error-raise.h"
#include "runtime/os-pages.h"
#include "runtime/quit.h"

namespace qel {

namespace {

// Enough for the error and what follows it to take a frame of the largest size (its mapping
// asks for twice that, to place it on a huge-page boundary) and the heap's growth beside it; under
// a limit on the address space at most a sixteenth of the limit.
constexpr uint64_t kReserveBytes = uint64_t{8} << 20;
constexpr uint64_t kReserveShare = 16;

void* reserve_pages = nullptr;
uint64_t reserve_bytes = 0;
bool node_frame_held = false;

}  // namespace

void memory_reserve_take() {
  if (!reserve_pages) {
    reserve_bytes = address_space_share(kReserveBytes, kReserveShare);
    reserve_pages = os_virtual_alloc(reserve_bytes, HugePages::small);
  }
  node_frame_held = true;
}

bool memory_reserve_held() { return node_frame_held; }

bool memory_reserve_short() { return node_frame_held && !reserve_pages; }

void raise_memory_refused() {
  if (collector_active()) quit_with_runtime_error(kErrorOutOfMemory, 0);
  memory_reserve_release();
  collector_request();  // the refused work's garbage, or what the program dropped, may make room
  raise_error(error_id("internal", "no-memory"));
}

void memory_reserve_release() {
  if (reserve_pages) os_virtual_free(reserve_pages, reserve_bytes);
  reserve_pages = nullptr;
  node_frame_held = false;
}

}  // namespace qel
