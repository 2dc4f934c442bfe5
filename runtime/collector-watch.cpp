// collector-watch.cpp: the write watch of big blocks of texts, which a minor collection does not
// scan again while nothing wrote to them.
//
// A big series (on pages of its own) whose cells refer to nothing but texts, binaries, bitsets and
// vectors (buffers that hold no references) is made read-only at the end of the collection that
// found it so: all it refers to is then in the old generation. A write to it faults, and the fault
// handler makes it writable again and forgets it, so a block still watched at a minor collection
// is known unchanged, and so is what it refers to: the old generation's series keep their buffers
// unless they grow, and a minor collection marks every old series that grew (moved_nodes). A
// major collection scans watched blocks too. Only cell series are watched: the system never
// writes into them (a read into a watched buffer would fail instead of faulting), and the fault
// handler must be the program's (collector_enable_write_watch).
// Only the language thread may write a watched block: no other thread touches cell series.
#include <atomic>
#include <cerrno>

#include "runtime/collector-phases.h"
#include "runtime/collector.h"
#include "runtime/heap-array.h"
#include "runtime/memory.h"
#include "runtime/os-pages.h"
#include "runtime/series-buffer.h"

namespace qel {

namespace {

// The watched blocks' pages, for the fault handler: a fixed table it reads without locks (the
// faults come on the thread that changes it, between its changes). An empty entry starts at 0.
constexpr size_t kWatchedLimit = 64;
struct WatchedPages {
  std::atomic<uintptr_t> start;
  std::atomic<uintptr_t> end;
};
WatchedPages watched[kWatchedLimit];

bool enabled = false;

// Big blocks of texts the collection under way scanned, to be watched when it ends.
HeapArray<SeriesBuffer*> candidates;

WatchedPages* entry_holding(uintptr_t address) {
  for (WatchedPages& entry : watched) {
    const uintptr_t start = entry.start.load(std::memory_order_relaxed);
    if (start && address - start < entry.end.load(std::memory_order_relaxed) - start) return &entry;
  }
  return nullptr;
}

// Makes the pages writable and forgets them; answers false when the system refuses.
bool unwatch(WatchedPages& entry) {
  const uintptr_t start = entry.start.load(std::memory_order_relaxed);
  const uintptr_t end = entry.end.load(std::memory_order_relaxed);
  if (!os_virtual_commit(reinterpret_cast<void*>(start), end - start)) return false;
  entry.start.store(0, std::memory_order_relaxed);
  return true;
}

// Makes a big series' read-write pages read-only and notes them, while an entry is free.
void watch(SeriesBuffer* buffer) {
  const BigSeries* big = big_series_of(buffer);
  const auto start = reinterpret_cast<uintptr_t>(buffer);
  if (!big || entry_holding(start)) return;
  for (WatchedPages& entry : watched) {
    if (entry.start.load(std::memory_order_relaxed)) continue;
    entry.end.store(start + big->size, std::memory_order_relaxed);
    if (os_virtual_read_only(buffer, big->size)) entry.start.store(start, std::memory_order_relaxed);
    return;
  }
}

}  // namespace

void collector_enable_write_watch() { enabled = true; }

bool collector_take_watched_write(uintptr_t address) {
  const int interrupted_errno = errno;  // the faulting code may be reading it
  WatchedPages* entry = entry_holding(address);
  const bool taken = entry && unwatch(*entry);
  errno = interrupted_errno;
  return taken;
}

void collector_unwatch(const void* pages) {
  if (WatchedPages* entry = entry_holding(reinterpret_cast<uintptr_t>(pages))) unwatch(*entry);
}

void collector_forget_watched() {
  for (WatchedPages& entry : watched) entry.start.store(0, std::memory_order_relaxed);
  candidates.clear();
}

bool block_watched(const SeriesBuffer* buffer) { return entry_holding(reinterpret_cast<uintptr_t>(buffer)); }

void watch_candidate(SeriesBuffer* buffer) {
  if (enabled && candidates.make_room_for_one()) candidates.push_back(buffer);  // else it is scanned as before
}

void watch_candidates() {
  for (SeriesBuffer* buffer : candidates) watch(buffer);
  candidates.clear();
}

}  // namespace qel
