// os-pages.h: whole pages straight from the OS, for memory the runtime manages itself.
#pragma once

#include <cstddef>

namespace qel {

// A huge page: mappings of this size or more start on its boundary, so what gives pages back can
// keep to whole huge pages.
inline constexpr size_t kHugePageSize = size_t{2} << 20;

// Whether a mapping of 2 MiB or more is advised for huge pages (it starts on a huge-page boundary
// either way). A huge page is resident whole from its first write, so memory that fills slowly
// and may stay mostly empty (the first series frames) takes small pages.
enum class HugePages { advise, small };

// Maps `size` bytes of zeroed read-write pages (never executable). Answers null on failure,
// including size 0.
void* os_virtual_alloc(size_t size, HugePages huge_pages = HugePages::advise);

// Unmaps pages mapped by os_virtual_alloc or os_virtual_reserve, all of them or whole pages
// of them. Answers false on failure (a null or unaligned address, size 0).
bool os_virtual_free(void* address, size_t size);

// Reserves address space only: no access, nothing committed. Answers null on failure.
void* os_virtual_reserve(size_t size);
// The same, starting on a huge-page boundary (for moves that hand over whole page tables).
void* os_virtual_reserve_aligned(size_t size);

// Makes reserved pages read-write. Answers false on failure.
bool os_virtual_commit(void* address, size_t size);

// Makes read-write pages read-only: a write faults (os_virtual_commit makes them read-write
// again). Answers false on failure. Both are async-signal-safe.
bool os_virtual_read_only(void* address, size_t size);

// Drops the pages' contents (they read zero afterwards) and keeps them read-write.
void os_virtual_discard(void* address, size_t size);

// Drops the pages' contents and makes them inaccessible again (also over a range whose pages
// were moved away).
void os_virtual_retire(void* address, size_t size);

// Asks for huge pages over the whole huge pages inside the range (advice only; memory from
// malloc and calloc too): memory about to be written through takes a fault per 2 MiB instead of
// per 4 KiB.
void os_prefer_huge_pages(void* address, size_t size);

// Moves the pages of one mapping (or a part of one) to `to`, replacing whatever lay there, with
// their contents and without copying them; `from` stays mapped, empty, until it is retired.
// Answers false on failure.
bool os_virtual_move(void* from, size_t size, void* to);

}  // namespace qel
