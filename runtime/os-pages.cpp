// os-pages.cpp: page mapping through mmap/munmap; failures are return values, never throws.
#include "runtime/os-pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace qel {

namespace {

constexpr size_t kPageBytes = 4096;

constexpr int kReadWrite = PROT_READ | PROT_WRITE;
constexpr int kPrivate = MAP_PRIVATE | MAP_ANONYMOUS;
constexpr int kAddressSpaceOnly = MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE;

// Zeroed private pages with this access, or null.
void* map_pages(size_t size, int access = kReadWrite, int flags = kPrivate) {
  void* pages = mmap(nullptr, size, access, flags, -1, 0);
  return pages == MAP_FAILED ? nullptr : pages;
}

size_t whole_pages(size_t size) { return (size + kPageBytes - 1) / kPageBytes * kPageBytes; }

// Pages of the rounded size starting on a huge-page boundary, or null. The mapping is made a
// huge page longer and its excess unmapped at once, so what remains is exactly the rounded size,
// freed as any other mapping.
uint8_t* map_on_huge_boundary(size_t rounded, int access, int flags) {
  auto* raw = static_cast<uint8_t*>(map_pages(rounded + kHugePageSize, access, flags));
  if (!raw) return nullptr;
  const uintptr_t at = reinterpret_cast<uintptr_t>(raw);
  auto* start = raw + ((kHugePageSize - at % kHugePageSize) % kHugePageSize);
  if (start > raw) munmap(raw, static_cast<size_t>(start - raw));
  uint8_t* end = raw + rounded + kHugePageSize;
  if (end > start + rounded) munmap(start + rounded, static_cast<size_t>(end - (start + rounded)));
  return start;
}

// Pages starting on a huge-page boundary, marked for huge pages: a large series (a long block,
// the arrays of a big table) then takes a few TLB entries and page faults instead of one per
// 4 KiB.
void* map_huge_aligned(size_t size, HugePages huge_pages) {
  const size_t rounded = whole_pages(size);
  uint8_t* start = map_on_huge_boundary(rounded, kReadWrite, kPrivate);
  // Advice only: without huge pages it still works.
  if (start && huge_pages == HugePages::advise) madvise(start, rounded, MADV_HUGEPAGE);
  return start;
}

}  // namespace

void* os_virtual_alloc(size_t size, HugePages huge_pages) {
  if (size == 0) return nullptr;
  if (size >= kHugePageSize && size <= SIZE_MAX / 2) return map_huge_aligned(size, huge_pages);
  return map_pages(size);
}

bool os_virtual_free(void* address, size_t size) {
  return address && size && munmap(address, size) == 0;
}

void* os_virtual_reserve(size_t size) {
  if (size == 0) return nullptr;
  return map_pages(size, PROT_NONE, kAddressSpaceOnly);
}

void* os_virtual_reserve_aligned(size_t size) {
  if (size == 0 || size > SIZE_MAX / 2) return nullptr;
  return map_on_huge_boundary(whole_pages(size), PROT_NONE, kAddressSpaceOnly);
}

bool os_virtual_commit(void* address, size_t size) {
  return mprotect(address, size, PROT_READ | PROT_WRITE) == 0;
}

bool os_virtual_read_only(void* address, size_t size) { return mprotect(address, size, PROT_READ) == 0; }

void os_virtual_discard(void* address, size_t size) { madvise(address, size, MADV_DONTNEED); }

void os_prefer_huge_pages(void* address, size_t size) {
  const uintptr_t at = reinterpret_cast<uintptr_t>(address);
  const uintptr_t first = (at + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
  const uintptr_t end = (at + size) / kHugePageSize * kHugePageSize;
  if (end > first) madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

void os_virtual_retire(void* address, size_t size) {
  // A fresh inaccessible mapping in place: it drops the contents and, where the range's pages
  // were moved away, keeps the address space reserved.
  mmap(address, size, PROT_NONE, kAddressSpaceOnly | MAP_FIXED, -1, 0);
}

bool os_virtual_move(void* from, size_t size, void* to) {
  // The source stays mapped, empty, until it is retired: no hole opens for another thread's
  // mapping to land in. A kernel without the flag refuses, and the caller copies instead.
  return mremap(from, size, size, MREMAP_MAYMOVE | MREMAP_FIXED | MREMAP_DONTUNMAP, to) != MAP_FAILED;
}

}  // namespace qel
