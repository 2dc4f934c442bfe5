// memory-pages.cpp: the OS layer's page calls, with refusals turned into the no-memory error.
#include "runtime/memory-pages.h"

#include "runtime/memory-refused.h"
#include "runtime/os-pages.h"

namespace qel {

namespace {

int failures_to_inject = 0;

// Answers true for the requests os_pages_fail_next asked to fail, as if the system had refused.
bool injected_failure() {
  if (failures_to_inject == 0) return false;
  --failures_to_inject;
  return true;
}

// The pages, or the no-memory error when there are none.
void* granted(void* pages) {
  if (!pages) raise_memory_refused();
  return pages;
}

}  // namespace

void* os_pages_get(size_t size, HugePages huge_pages) {
  return granted(injected_failure() ? nullptr : os_virtual_alloc(size, huge_pages));
}

void os_pages_commit(void* start, size_t size) {
  if (injected_failure() || !os_virtual_commit(start, size)) raise_memory_refused();
}

void* os_pages_try_reserved(size_t size, size_t reserved) {
  void* pages = injected_failure() ? nullptr : os_virtual_reserve(reserved);
  if (pages && (injected_failure() || !os_virtual_commit(pages, size))) {
    os_virtual_free(pages, reserved);
    return nullptr;
  }
  return pages;
}

void os_pages_release(void* start, size_t size) { os_virtual_free(start, size); }

void os_pages_discard(void* start, size_t size) { os_virtual_discard(start, size); }

void os_pages_retire(void* start, size_t size) { os_virtual_retire(start, size); }

bool os_pages_move(void* from, size_t size, void* to) { return !injected_failure() && os_virtual_move(from, size, to); }

void os_pages_fail_next(int count) { failures_to_inject = count; }

}  // namespace qel
