// memory.cpp: series frames (bump allocation, first fit in address order), big series on pages
// of their own, buffers held on the runtime heap, and the requests for a collection.
#include "runtime/memory.h"

#include <algorithm>
#include <cstring>

#include "runtime/address-space.h"
#include "runtime/array-pool.h"
#include "runtime/collector.h"
#include "runtime/error-raise.h"
#include "runtime/heap.h"
#include "runtime/node-table.h"
#include "runtime/memory-pages.h"
#include "runtime/memory-reserve.h"
#include "runtime/page-pool.h"
#include "runtime/quit.h"
#include "runtime/scratch-offsets.h"
#include "runtime/torture-space.h"

namespace qel {

MemoryRecord memory;
uint32_t new_series_flags = 0;

namespace {

// Torture frames start on and span whole units of this size: a move between such ranges hands
// over whole page tables instead of rewriting each page's entry, which on a virtual machine
// costs as much again at the first touch of every page.
constexpr uint64_t kTortureGrain = kHugePageSize;
constexpr uint64_t whole_grains(uint64_t bytes) { return (bytes + kTortureGrain - 1) / kTortureGrain * kTortureGrain; }

constexpr uint64_t round16(uint64_t bytes) { return (bytes + 15) & ~uint64_t{15}; }

// The capacity of a request, checked against the ceiling in 64 bits before anything changes.
uint64_t checked_capacity(int64_t units, int64_t unit) {
  if (unit < 1 || unit > static_cast<int64_t>(kSeriesUnitMask) || units < 0 ||
      units > static_cast<int64_t>(kSeriesMaxBytes))
    raise_no_memory();
  uint64_t size = round16(static_cast<uint64_t>(units) * static_cast<uint64_t>(unit));
  if (size > kSeriesMaxBytes) raise_no_memory();
  return size;
}

// Allocation during a collection would give a buffer the sweep has not marked.
void check_not_collecting() {
  if (collector_active()) fatal_assertion();
}

// Writes the header of a new buffer; a head offset outside the data area is a fault of the caller.
SeriesBuffer* checked_buffer_start(void* at, uint64_t size, int64_t unit, int32_t head_offset, uint32_t kind) {
  if (head_offset < -1 || (head_offset >= 0 && static_cast<uint64_t>(head_offset) > size)) [[unlikely]]
    fatal_assertion();
  return buffer_start(at, size, unit, head_offset, kind);
}

// Keeps the frame list in ascending address order; answers the new frame's position.
size_t frame_insert(const SeriesFrame& frame) {
  size_t at = 0;
  while (at < memory.frames.size() && memory.frames[at].area < frame.area) ++at;
  memory.frames.insert(at, frame);
  if (memory.current >= at && memory.frames.size() > 1) ++memory.current;
  return at;
}

// Whether a frame has room for `need` bytes and is worth filling.
bool worth_filling(const SeriesFrame& frame, uint64_t need) { return frame.has_room(need) && frame.room() >= kFrameWorthRoom; }

// Index of the first frame in address order worth filling with `need` bytes, or the list's size.
size_t first_frame_worth_filling(uint64_t need) {
  size_t at = 0;
  while (at < memory.frames.size() && !worth_filling(memory.frames[at], need)) ++at;
  return at;
}

// The size of the next frame made for a buffer of `need` bytes.
uint64_t frame_size_for(uint64_t need) { return need >= memory.next_frame_size ? kMaxFrameSize : memory.next_frame_size; }

// Whether a new frame leaves the pages the heap holds (taken and pooled) within the most it has
// held, with room for one frame more (one may be made before the safe point that collects), so
// that the collection it defers costs no peak. Frames the pool gives add nothing to what is held.
bool frame_within_high_water(uint64_t need) {
  const uint64_t wanted = 2 * frame_size_for(need), pooled = page_pool_bytes();
  const uint64_t fresh = wanted > pooled ? wanted - pooled : 0;
  return memory.os_total + pooled + fresh <= memory.held_high_water;
}

// The frame for a buffer of `need` bytes when the current one has no room: the first with room
// that is not nearly full, else a new one, which may also ask for a collection. (A nearly full
// frame before it is passed over: a minor collection leaves frames holding a few old buffers and
// room behind them.)
[[gnu::noinline]] SeriesFrame& frame_for(uint64_t need) {
  size_t found = first_frame_worth_filling(need);
  if (found < memory.frames.size()) {
    memory.current = found;
    return memory.frames[found];
  }
  // A collection per new frame would be quadratic while the live data grows: ask only once the
  // allocation since the last one passed its share of the live size (memory_cycle_done), and
  // then only for a frame that takes the heap past what it has held. Up to the budget (the live
  // size), garbage that fills pages the heap already held raises no peak, and each collection it
  // saves would have marked all the live data again.
  if (!memory.live_count_deferred && memory.allocated_since_cycle >= memory.frame_request && !frame_within_high_water(need))
    collector_request();
  return series_frame_new(need);
}

// Fresh series pages were taken (mapped, or made read-write where reserved): the pool gives back
// what it keeps beyond its base cap, as many bytes, so that the peak does not grow by its pages.
// While the reserve is short, the next safe point collects (memory_reserve_short).
void fresh_series_pages(uint64_t bytes) {
  page_pool_yield_to_fresh(bytes, page_pool_base_cap(memory.live_after_cycle));
  if (memory_reserve_short()) collector_request();
}

// Pages for a frame or a big series, at least `size` bytes (the bytes given): a mapping an
// earlier collection freed, else fresh ones. Both count as the cycle's take, which the next
// collection lets the pool keep.
PooledPages series_pages_get(uint64_t size, HugePages huge_pages = HugePages::advise) {
  PooledPages pages = page_pool_take(size);
  if (!pages.start) {
    pages = PooledPages{os_pages_get(size, huge_pages), size};
    fresh_series_pages(size);
  }
  memory.pages_taken_since_cycle += pages.size;
  return pages;
}

// What the pool may hold at this point of the cycle.
uint64_t pool_cap() { return page_pool_cap(memory.live_after_cycle, memory.pages_taken_since_cycle); }

// A frame's or big series' pages, freed: kept for the next cycle, or unmapped in the torture
// mode (whose point is that freed memory is gone).
void series_pages_free(void* start, uint64_t size) {
  if (collector_torture())
    os_pages_release(start, size);
  else
    page_pool_keep(start, size, pool_cap());
  memory_os_add(-static_cast<int64_t>(size));
}

// Counts pages taken for a big series towards the next collection.
void note_big_pages(uint64_t bytes) {
  memory_os_add(static_cast<int64_t>(bytes));
  memory.big_since_cycle += bytes;
  if (memory.big_since_cycle > memory.budget) collector_request();
}

// Lists a big series on `mapped` bytes of pages out of `reserved` and writes its header.
SeriesBuffer* big_series_start(void* pages, uint64_t mapped, uint64_t reserved, uint64_t size, int64_t unit,
                               int32_t head_offset) {
  note_big_pages(mapped);
  memory.bigs.push_back(BigSeries{static_cast<SeriesBuffer*>(pages), mapped, reserved});
  return checked_buffer_start(pages, size, unit, head_offset, kSeriesBig);
}

// A big series on pages of its own.
[[gnu::noinline]] SeriesBuffer* big_series_alloc(uint64_t size, int64_t unit, int32_t head_offset) {
  room_for_one_more(memory.bigs);
  const PooledPages pages = series_pages_get(page_round_up(size + kBufferHeaderBytes));
  return big_series_start(pages.start, pages.size, pages.size, size, unit, head_offset);
}

// A big series that grows, with room reserved behind its pages (within the room limit, its
// share of a limit on the address space, and what the largest series needs). Where the system
// refuses the room, the series takes its pages alone and its next growth moves it.
SeriesBuffer* growing_series_alloc(uint64_t size, int64_t unit) {
  room_for_one_more(memory.bigs);
  const uint64_t mapped = page_round_up(size + kBufferHeaderBytes);
  const uint64_t largest = page_round_up(kSeriesMaxBytes + kBufferHeaderBytes);
  const uint64_t room = address_space_share(kGrowthRoomLimit, kGrowthRoomShare);
  const uint64_t reserved = std::min({kGrowthReserveFactor * mapped, mapped + room, largest});
  void* pages = os_pages_try_reserved(mapped, reserved);
  if (!pages) return big_series_alloc(size, unit, 0);
  fresh_series_pages(mapped);
  return big_series_start(pages, mapped, reserved, size, unit, 0);
}

// A big series' pages, freed: one with room reserved is given back whole, others are freed as
// any series pages.
void big_series_free(const BigSeries& big) {
  collector_unwatch(big.buffer);
  if (big.reserved == big.size) return series_pages_free(big.buffer, big.size);
  os_pages_release(big.buffer, big.reserved);
  memory_os_add(-static_cast<int64_t>(big.size));
}

// Counts frame and heap bytes towards the next collection.
void note_allocated(uint64_t need) {
  memory.allocated_since_cycle += need;
  if (memory.allocated_since_cycle > memory.budget) [[unlikely]] collector_request();
}

// Counts a new frame's pages, lists it in address order and makes it current.
SeriesFrame& frame_add(const SeriesFrame& frame) {
  memory_os_add(static_cast<int64_t>(frame.size()));
  memory.current = frame_insert(frame);
  return memory.frames[memory.current];
}

// A frame's pages, given back: quarantined when carved, else freed as any series pages.
void release_frame_pages(const SeriesFrame& frame) {
  if (frame.carved) {
    torture_space_quarantine(frame.area, frame.size());
    memory_os_add(-static_cast<int64_t>(frame.size()));
  } else {
    series_pages_free(frame.area, frame.size());
  }
}

// A torture-mode frame of at least `size` bytes, in address space of its own.
SeriesFrame& series_frame_carve(uint64_t size) {
  size = whole_grains(size);
  uint8_t* area = torture_space_take(size);
  os_pages_commit(area, size);
  return frame_add(SeriesFrame{area, area, area + size, area, 1, 1, 0, 0});
}

// Frames made while the memory taken from the OS is below the smallest collection budget (the
// start-up's and a small program's) take small pages: such a frame is filled a little at a time
// and may stay mostly empty, and a huge page would be resident whole from its first write.
// Frames made later, as a program's data grows, take huge pages, and so does a frame made for a
// buffer of half a huge page or more, which fills that much of it at once (a copy of a long
// text: a fault per 4 KiB of it otherwise).
SeriesFrame& series_frame_map(uint64_t size, uint64_t need) {
  const bool slow_fill = memory.os_total < kMinCollectionBudget && need < kHugePageSize / 2;
  const HugePages huge_pages = slow_fill ? HugePages::small : HugePages::advise;
  const PooledPages pages = series_pages_get(size, huge_pages);
  auto* area = static_cast<uint8_t*>(pages.start);
  return frame_add(SeriesFrame{area, area, area + pages.size, area, 0, 1, 0, 0});
}

}  // namespace

BigSeries* big_series_of(const SeriesBuffer* buffer) {
  for (size_t i = memory.bigs.size(); i-- > 0;)
    if (memory.bigs[i].buffer == buffer) return &memory.bigs[i];
  return nullptr;
}

void memory_init() {
  memory.window = BumpWindow{};
  memory.os_total = 0;
  memory.frames.clear();
  memory.current = 0;
  memory.next_frame_size = kInitialFrameSize;
  memory.bigs.clear();
  memory.heap_held.clear();
  memory.allocated_since_cycle = memory.big_since_cycle = memory.live_after_cycle = memory.frame_request = memory.held_high_water = 0;
  memory.live_after_major = 0;
  memory.pages_taken_since_cycle = 0;
  memory.budget = kMinCollectionBudget;
  memory.live_count_deferred = false;
  memory.outside_total = memory.outside_since_cycle = 0;
  memory.outside_budget = kMinCollectionBudget;
  node_table_init();
}

void memory_first_frames() {
  node_frame_new();
  series_frame_new(0);
  memory_window_open();
}

void memory_release_all() {
  memory_window_close();
  collector_forget_watched();
  while (!memory.frames.empty()) series_frame_release(memory.frames.size() - 1);
  for (const BigSeries& big : memory.bigs) os_pages_release(big.buffer, big.reserved);
  for (SeriesBuffer* buffer : memory.heap_held) heap_release(buffer);
  node_table_release();
  torture_space_release_all();
  page_pool_release_all();
  memory_reserve_release();
  memory.frames.release();
  memory.bigs.release();
  memory.heap_held.release();
  memory.os_total = 0;
}

void memory_os_add(int64_t bytes) {
  memory.os_total += static_cast<uint64_t>(bytes);
  memory.held_high_water = std::max(memory.held_high_water, memory.os_total + page_pool_bytes());
}

void raise_no_memory() { raise_error(error_id("internal", "no-memory")); }

// Everything the fast path does not take: the first frame, a full window, the budget running
// out, big series and bad requests. The window is closed meanwhile.
SeriesBuffer* series_buffer_alloc_slow(int64_t units, int64_t unit, int32_t head_offset) {
  uint64_t size = checked_capacity(units, unit);
  check_not_collecting();
  uint64_t need = size + kBufferHeaderBytes;
  if (need >= kMaxFrameSize) return big_series_alloc(size, unit, head_offset);
  memory_window_close();
  SeriesFrame* frame = memory.current < memory.frames.size() ? &memory.frames[memory.current] : nullptr;
  if (!frame || !frame->has_room(need)) frame = &frame_for(need);
  frame->touched = 1;
  SeriesBuffer* buffer = checked_buffer_start(frame->free, size, unit, head_offset, 0);
  frame->free += need;
  note_allocated(need);
  memory_window_open();
  return buffer;
}

SeriesBuffer* series_buffer_alloc_grown(int64_t units, int64_t unit) {
  const uint64_t size = checked_capacity(units, unit);
  if (size + kBufferHeaderBytes < kGrowInPlaceNeed) return series_buffer_alloc(units, unit, 0);
  check_not_collecting();
  return growing_series_alloc(size, unit);
}

bool series_buffer_extend(SeriesBuffer* buffer, int64_t units, int64_t unit) {
  if (!(buffer->flags & kSeriesBig) || units < 0 || static_cast<uint64_t>(units) > kSeriesMaxBytes) return false;
  const uint64_t asked = round16(buffer->head + static_cast<uint64_t>(units) * static_cast<uint64_t>(unit));
  const uint64_t capacity = std::max<uint64_t>(asked, buffer->capacity);
  const uint64_t mapped = page_round_up(capacity + kBufferHeaderBytes);
  BigSeries* big = big_series_of(buffer);
  if (capacity > kSeriesMaxBytes || !big || mapped > big->reserved) return false;
  check_not_collecting();
  if (mapped > big->size) {
    os_pages_commit(reinterpret_cast<uint8_t*>(buffer) + big->size, mapped - big->size);
    fresh_series_pages(mapped - big->size);
    note_big_pages(mapped - big->size);
    big->size = mapped;
  }
  buffer->capacity = static_cast<uint32_t>(capacity);
  return true;
}

SeriesBuffer* heap_buffer_alloc(int64_t units, int64_t unit, int32_t head_offset) {
  uint64_t size = checked_capacity(units, unit);
  check_not_collecting();
  room_for_one_more(memory.heap_held);
  void* block = heap_try_resize(nullptr, size + kBufferHeaderBytes);
  if (!block) raise_memory_refused();
  SeriesBuffer* buffer = checked_buffer_start(block, size, unit, head_offset, kSeriesHeapHeld);
  memory.heap_held.push_back(buffer);
  memory_window_close();  // the heap bytes shorten the budget left to the window
  note_allocated(size + kBufferHeaderBytes);
  memory_window_open();
  return buffer;
}

SeriesFrame& series_frame_new(uint64_t need) {
  room_for_one_more(memory.frames);
  const uint64_t size = memory.next_frame_size = frame_size_for(need);
  SeriesFrame& frame = collector_torture() ? series_frame_carve(size) : series_frame_map(size, need);
  if (memory.next_frame_size < kMaxFrameSize) memory.next_frame_size *= 2;
  return frame;
}

uint8_t* series_frames_new_space() {
  uint64_t size = 0;
  for (const SeriesFrame& frame : memory.frames) size += whole_grains(frame.size());
  return size ? torture_space_take(size) : nullptr;
}

uint8_t* series_frame_move(SeriesFrame& frame, uint8_t* to) {
  const uint64_t size = whole_grains(frame.size());  // a carved frame's own size
  if (!frame.carved || !os_pages_move(frame.area, size, to)) {
    // A frame from before the torture mode, or a move the system refused: copied, once.
    os_pages_commit(to, size);
    std::memcpy(to, frame.area, frame.used());
  }
  release_frame_pages(frame);  // a moved frame's old range stays reserved, and faults
  memory_os_add(static_cast<int64_t>(size));
  const uint64_t used = frame.used(), old = static_cast<uint64_t>(frame.old_end - frame.area);
  frame.area = to;
  frame.free = to + used;
  frame.end = to + size;
  frame.old_end = to + old;
  frame.carved = 1;
  return frame.end;
}

void series_frame_release(size_t position) {
  release_frame_pages(memory.frames[position]);
  memory.frames.erase(position);
  if (memory.current >= position && memory.current > 0) --memory.current;
}

SeriesFrame* series_frame_holding(uintptr_t address) {
  auto after = std::upper_bound(memory.frames.begin(), memory.frames.end(), address,
                                [](uintptr_t at, const SeriesFrame& frame) { return at < reinterpret_cast<uintptr_t>(frame.area); });
  if (after == memory.frames.begin()) return nullptr;
  SeriesFrame* frame = after - 1;
  return address < reinterpret_cast<uintptr_t>(frame->end) ? frame : nullptr;
}

void big_series_release_unmarked() {
  size_t kept = 0;
  for (BigSeries big : memory.bigs) {
    SeriesBuffer* buffer = big.buffer;
    if (collector_is_marked(buffer->node)) {
      memory.bigs[kept++] = big;
      continue;
    }
    if (buffer->node) node_free(buffer->node);
    big_series_free(big);
  }
  memory.bigs.resize(kept);
}

void heap_buffers_release_unmarked() {
  size_t kept = 0;
  for (SeriesBuffer* buffer : memory.heap_held) {
    if (collector_is_marked(buffer->node)) {
      memory.heap_held[kept++] = buffer;
      continue;
    }
    if (buffer->node) node_free(buffer->node);
    heap_release(buffer);
  }
  memory.heap_held.resize(kept);
}

uint64_t memory_bytes_in_series() {
  uint64_t bytes = 0;
  for (const SeriesFrame& frame : memory.frames) bytes += frame.used();
  for (const BigSeries& big : memory.bigs) bytes += big.size;
  for (SeriesBuffer* buffer : memory.heap_held) bytes += buffer->span();
  return bytes;
}

void memory_outside_add(int64_t bytes) {
  memory.outside_total += static_cast<uint64_t>(bytes);
  if (bytes <= 0) return;
  memory.outside_since_cycle += static_cast<uint64_t>(bytes);
  if (memory.outside_since_cycle > memory.outside_budget) collector_request();
}

namespace {

// The allocation after a collection past which a new frame asks for the next: what is expected to
// die of it reaches an eighth of the live size. What survived of the allocation since the last
// collection (the growth of the live size) is taken to survive again, so while the live data
// grows the collections come further apart, up to a quarter of the live size; the garbage they
// find, which bounds the peak over the live size, stays near an eighth of it. A constant share
// keeps the collections' cost in proportion to the allocation; the cap keeps the peak of a
// program that stops growing and starts making garbage within a quarter of its live size.
constexpr double kMostExpectedToSurvive = 0.5;

uint64_t next_frame_request(uint64_t live_before, uint64_t live, uint64_t allocated) {
  const double grown = live > live_before ? static_cast<double>(live - live_before) : 0.0;
  const double survived = allocated == 0 ? 0.0 : std::min(grown / static_cast<double>(allocated), kMostExpectedToSurvive);
  return static_cast<uint64_t>(static_cast<double>(live) / 8 / (1.0 - survived));
}

}  // namespace

// The old generation's growth past the last major collection's live size that makes the next
// collection a major one: a share of that live size, at least a few megabytes.
constexpr uint64_t kOldGrowthShare = 2;
constexpr uint64_t kMinOldGrowth = kMinCollectionBudget / 2;

bool memory_major_due() {
  const uint64_t growth = std::max(memory.live_after_major / kOldGrowthShare, kMinOldGrowth);
  return memory.live_after_cycle > memory.live_after_major + growth;
}

void memory_cycle_done(bool major) {
  const uint64_t live_before = memory.live_after_cycle;
  const uint64_t allocated = memory.allocated_since_cycle + memory.big_since_cycle;
  memory.live_after_cycle = memory_bytes_in_series();
  if (major) memory.live_after_major = memory.live_after_cycle;
  memory.frame_request = next_frame_request(live_before, memory.live_after_cycle, allocated);
  memory.budget = std::max(memory.live_after_cycle, kMinCollectionBudget);
  memory.allocated_since_cycle = memory.big_since_cycle = 0;
  memory.outside_budget = std::max(memory.outside_total, kMinCollectionBudget);
  memory.outside_since_cycle = 0;
  page_pool_age(pool_cap());
  memory.pages_taken_since_cycle = 0;
  array_pool_age();
  torture_space_age();
  scratch_offsets_trim();
  memory_reserve_take();
}

void memory_defer_live_count() { memory.live_count_deferred = true; }

void memory_count_in_use_as_live() {
  memory.live_count_deferred = false;
  memory_window_close();
  // The boot's data tells nothing of what the program's allocation keeps: none of it counts as
  // the live size's growth.
  memory.live_after_cycle = memory_bytes_in_series();
  memory_cycle_done(true);
  memory_window_open();
}

void memory_window_close() {
  BumpWindow& window = memory.window;
  if (window.frame->free != window.start) window.frame->touched = 1;  // it holds new buffers
  memory.allocated_since_cycle += static_cast<uint64_t>(window.frame->free - window.start);
  window = BumpWindow{};
}

void memory_window_open() {
  memory_window_close();
  if (memory.current >= memory.frames.size() || collector_active()) return;
  SeriesFrame& frame = memory.frames[memory.current];
  // Past the budget every allocation asks for a collection: once asked, bumps need not repeat it;
  // with the request withdrawn, the next allocation takes the slow path and asks again.
  uint64_t room = frame.room();
  if (memory.allocated_since_cycle <= memory.budget)
    room = std::min(room, memory.budget - memory.allocated_since_cycle + 1);
  else if (!collector_requested())
    room = 0;
  memory.window = BumpWindow{&frame, frame.free + room, frame.free};
}

void memory_make_current(size_t position) {
  memory_window_close();
  memory.current = position;
  memory_window_open();
}

uint64_t memory_allocated_since_cycle() {
  const BumpWindow& window = memory.window;
  return memory.allocated_since_cycle + static_cast<uint64_t>(window.frame->free - window.start);
}

}  // namespace qel
