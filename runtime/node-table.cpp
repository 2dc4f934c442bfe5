// node-table.cpp: node frames over one reserved table: free maps, the window of ids the fast path
// hands out, release of frames that emptied, remaking them when ids are needed again.
#include "runtime/node-table.h"

#include <algorithm>
#include <bit>

#include "runtime/address-space.h"
#include "runtime/collector.h"
#include "runtime/heap-array.h"
#include "runtime/memory.h"
#include "runtime/memory-pages.h"
#include "runtime/memory-reserve.h"
#include "runtime/os-pages.h"

namespace qel {

uintptr_t* node_slots = nullptr;
NodeWindow node_window{};
NodeId node_id_limit = 1;

namespace {

constexpr uint64_t kFrameBytes = uint64_t{kNodeFrameIds} * sizeof(uintptr_t);
constexpr uint64_t table_bytes(uint64_t frames) { return (uint64_t{kNodeFrameIds} * frames + 1) * sizeof(uintptr_t); }
constexpr uint32_t kLastWordIds = kNodeFrameIds - (kNodeMapWords - 1) * 64;

HeapArray<NodeFrame> frames;
size_t frames_reserved = 0;  // the frames the table's reservation holds

// The table's pages are made usable and given back a chunk at a time: the first chunk holds the
// first kSmallNodeFrames frames, a huge page's worth (the start-up's ids and a small or middling
// program's), on small pages, so that they are resident only as far as they are used; every later
// chunk is one huge page, which a program whose ids fill it faults in at once instead of a page at
// a time. node_slots is placed so that the second chunk starts on a huge-page boundary. (What the
// sizes cost and save: docs/performance.md.)
constexpr size_t kSmallNodeFrames = 26;
uint8_t* reservation = nullptr;
uint64_t reservation_bytes = 0;
uintptr_t table_start = 0;            // the first chunk's start (the page of node_slots)
uintptr_t huge_start = 0;             // the second chunk's start
uintptr_t table_end = 0;
uintptr_t committed_end = 0;          // the table is usable up to here, whole chunks
size_t current = 0;        // the frame whose free ids the next window takes
uint32_t frame_cycle = 0;  // the cycle count last seen, the birth cycle of new frames

NodeId first_id(size_t frame) { return static_cast<NodeId>(frame * kNodeFrameIds + 1); }
size_t frame_of(NodeId node) { return (node - 1) / kNodeFrameIds; }

// Sets or clears the free bits of ids [from, to) of frame k (the range lies inside the frame).
void mark_free(size_t k, NodeId from, NodeId to, bool free) {
  uint64_t* map = frames[k].free_map;
  for (uint32_t i = from - first_id(k), end = to - first_id(k); i < end;) {
    uint32_t bits = std::min(64 - i % 64, end - i);
    uint64_t mask = (bits == 64 ? ~uint64_t{0} : (uint64_t{1} << bits) - 1) << (i % 64);
    map[i / 64] = free ? map[i / 64] | mask : map[i / 64] & ~mask;
    i += bits;
  }
}

uintptr_t slots_begin(size_t k) { return reinterpret_cast<uintptr_t>(&node_slots[first_id(k)]); }
uintptr_t slots_end(size_t k) { return slots_begin(k) + kFrameBytes; }
uint64_t chunk_of(uintptr_t address) { return address < huge_start ? 0 : 1 + (address - huge_start) / kHugePageSize; }
uintptr_t chunk_begin(uint64_t c) { return c == 0 ? table_start : huge_start + (c - 1) * kHugePageSize; }
uintptr_t chunk_end(uint64_t c) { return std::min(huge_start + c * kHugePageSize, table_end); }
// The frame whose slots hold the address (the first for the table's first page, below them).
size_t frame_at(uintptr_t address) {
  const auto first = reinterpret_cast<uintptr_t>(&node_slots[1]);
  return address <= first ? 0 : frame_of(static_cast<NodeId>(1 + (address - first) / sizeof(uintptr_t)));
}

// The chunks that hold frame k's slots, [first, end).
uint64_t first_chunk(size_t k) { return chunk_of(slots_begin(k)); }
uint64_t end_chunk(size_t k) { return chunk_of(slots_end(k) - 1) + 1; }

// Makes the chunks of frame k usable (may raise no-memory, with nothing changed).
void commit_frame_pages(size_t k) {
  const uintptr_t end = chunk_end(end_chunk(k) - 1);
  if (end <= committed_end) return;
  os_pages_commit(reinterpret_cast<void*>(committed_end), end - committed_end);
  const uintptr_t huge_from = std::max(committed_end, huge_start);
  if (end > huge_from) os_prefer_huge_pages(reinterpret_cast<void*>(huge_from), end - huge_from);
  committed_end = end;
}

// Gives back the pages of each chunk of frame k (just released) whose every frame is released:
// whole chunks only, so a huge page goes back whole, and rarely (each release is a TLB flush).
// Frame k was in use until now, so none of its chunks had been given back: each is given back
// once, by the release of its last frame in use.
void give_back_chunks_of(size_t k) {
  for (uint64_t c = first_chunk(k); c < end_chunk(k); ++c) {
    const size_t last = std::min(frames.size(), frame_at(chunk_end(c) - 1) + 1);
    bool all_released = true;
    for (size_t j = frame_at(chunk_begin(c)); j < last && all_released; ++j) all_released = frames[j].released;
    if (!all_released) continue;
    os_pages_discard(reinterpret_cast<void*>(chunk_begin(c)), chunk_end(c) - chunk_begin(c));
  }
}

// Marks every id of the frame free and counts its memory.
void frame_build(size_t k) {
  NodeId first = first_id(k);
  for (NodeId id = first; id < first + kNodeFrameIds; ++id) node_slots[id] = kFreeNodeSlot;
  NodeFrame& frame = frames[k];
  frame = NodeFrame{0, frame_cycle, 0, 0, 0, 0, 0, {}};
  for (uint64_t& word : frame.free_map) word = ~uint64_t{0};
  frame.free_map[kNodeMapWords - 1] = (uint64_t{1} << kLastWordIds) - 1;
  memory_os_add(kFrameBytes);
}

// Frames the table can still make: released ones and those its reservation has room for.
size_t frames_to_make() {
  size_t released = 0;
  for (const NodeFrame& frame : frames) released += frame.released;
  return released + (frames_reserved - frames.size());
}

// A frame for more ids: a released one remade, else a new one at the end. The last one the table
// can make is the no-memory error's while the reserve holds it.
size_t frame_make() {
  if (frames_to_make() <= (memory_reserve_held() ? 1 : 0)) raise_memory_refused();
  for (size_t k = 0; k < frames.size(); ++k)
    if (frames[k].released) {
      frame_build(k);
      return k;
    }
  size_t k = frames.size();
  room_for_one_more(frames);
  collector_make_room_for_ids(first_id(k + 1));
  commit_frame_pages(k);  // may raise: nothing has changed yet
  frames.resize(k + 1);
  node_id_limit = first_id(k + 1);
  frame_build(k);
  return k;
}

bool has_free_id(const NodeFrame& frame) { return !frame.released && frame.in_use < kNodeFrameIds; }

// The first frame with a free node, else a frame made for it.
size_t frame_with_free_node() {
  for (size_t k = 0; k < frames.size(); ++k)
    if (has_free_id(frames[k])) return k;
  return frame_make();
}

// The lowest run of consecutive free ids of frame k (which has one) becomes the window.
void window_open(size_t k) {
  NodeFrame& frame = frames[k];
  uint32_t word = frame.cursor;
  while (frame.free_map[word] == 0) ++word;
  frame.cursor = word;
  uint32_t start = word * 64 + static_cast<uint32_t>(std::countr_zero(frame.free_map[word]));
  uint32_t end = start;  // the run goes on word by word; the map has no bit past the last id
  while (end < kNodeFrameIds && (frame.free_map[end / 64] >> (end % 64)) & 1)
    end += static_cast<uint32_t>(std::countr_one(frame.free_map[end / 64] >> (end % 64)));
  node_window = NodeWindow{first_id(k) + start, first_id(k) + start, first_id(k) + end};
  mark_free(k, node_window.start, node_window.end, false);
}

}  // namespace

void node_table_init() {
  frames_reserved = std::max<uint64_t>(1, address_space_share(table_bytes(kNodeFrameLimit), kNodeTableShare) / kFrameBytes);
  // A huge page more than the table, for the placement; where a limit on the address space
  // refuses it, the first chunk runs to the first huge-page boundary past those frames.
  const uint64_t bytes = table_bytes(frames_reserved);
  const uint64_t small_bytes = uint64_t{first_id(kSmallNodeFrames)} * sizeof(uintptr_t);
  reservation_bytes = bytes + kHugePageSize;
  reservation = static_cast<uint8_t*>(os_virtual_reserve(reservation_bytes));
  if (!reservation) {
    reservation_bytes = bytes;
    reservation = static_cast<uint8_t*>(os_virtual_reserve(bytes));
  }
  if (!reservation) quit_unreserved("the node table", bytes);
  const uintptr_t at = reinterpret_cast<uintptr_t>(reservation);
  huge_start = (at + small_bytes + kHugePageSize - 1) / kHugePageSize * kHugePageSize;
  node_slots = reinterpret_cast<uintptr_t*>(reservation_bytes > bytes ? huge_start - small_bytes : at);
  table_start = reinterpret_cast<uintptr_t>(node_slots) & ~uintptr_t{kPageSize - 1};
  table_end = page_round_up(reinterpret_cast<uintptr_t>(node_slots) + bytes);
  huge_start = std::min(huge_start, table_end);
  committed_end = table_start;
  frames.clear();
  current = 0;
  node_window = NodeWindow{};
  node_id_limit = 1;
}

void node_table_release() {
  if (reservation) os_pages_release(reservation, reservation_bytes);
  reservation = nullptr;
  node_slots = nullptr;
  frames.release();
  current = 0;
  node_window = NodeWindow{};
  node_id_limit = 1;
}

void node_frame_new() {
  node_window_close();
  current = frame_make();
}

NodeId node_alloc_from_new_window(uintptr_t slot) {
  node_window_close();
  if (current >= frames.size() || !has_free_id(frames[current])) current = frame_with_free_node();
  window_open(current);
  return node_alloc(slot);
}

void node_window_close() {
  NodeWindow& window = node_window;
  if (window.start == window.end) return;
  size_t k = frame_of(window.start);
  frames[k].in_use += window.next - window.start;
  mark_free(k, window.next, window.end, true);
  window = NodeWindow{};
}

void node_free(NodeId node) {
  node_window_close();
  size_t k = frame_of(node);
  NodeFrame& frame = frames[k];
  node_slots[node] = kFreeNodeSlot;
  // One bit, set in place: a collection frees every dead id through here, one at a time.
  const uint32_t bit = node - first_id(k);
  frame.free_map[bit / 64] |= uint64_t{1} << (bit % 64);
  if (bit / 64 < frame.cursor) frame.cursor = bit / 64;
  --frame.in_use;
}

void node_free_unmarked(const uint64_t* live) {
  node_window_close();
  for (size_t k = 0; k < frames.size(); ++k) {
    NodeFrame& frame = frames[k];
    if (frame.released || frame.in_use == 0) continue;
    for (uint32_t w = 0; w < kNodeMapWords; ++w) {
      const NodeId first = first_id(k) + w * 64;
      const uint32_t shift = first % 64;
      const uint64_t* at = live + first / 64;
      const uint64_t live_bits = shift ? (at[0] >> shift) | (at[1] << (64 - shift)) : at[0];
      const uint64_t ids = w + 1 < kNodeMapWords ? ~uint64_t{0} : (uint64_t{1} << kLastWordIds) - 1;
      uint64_t dead = ~frame.free_map[w] & ~live_bits & ids;
      if (!dead) continue;
      frame.free_map[w] |= dead;
      frame.in_use -= static_cast<uint32_t>(std::popcount(dead));
      frame.cursor = std::min(frame.cursor, w);
      for (; dead; dead &= dead - 1) node_slots[first + std::countr_zero(dead)] = kFreeNodeSlot;
    }
  }
}

void node_frames_release_empty(uint32_t cycle) {
  node_window_close();
  frame_cycle = cycle;
  current = frames.size();  // chosen below, or by the next allocation
  for (size_t k = 0; k < frames.size(); ++k) {
    NodeFrame& frame = frames[k];
    if (frame.released) continue;
    frame.empty_for = frame.in_use == 0 ? frame.empty_for + 1 : 0;
    if (frame.empty_for >= kNodeFrameEmptyCollections) {  // the ids wait for a remake, the pages go back
      frame = NodeFrame{0, 0, 0, 0, 1, 0, 0, {}};
      give_back_chunks_of(k);
      memory_os_add(-static_cast<int64_t>(kFrameBytes));
      continue;
    }
    frame.history = (frame.history << 1) | (frame.in_use == frame.last_in_use ? 1 : 0);
    frame.last_in_use = frame.in_use;
    if (current == frames.size() && has_free_id(frame)) current = k;
  }
  if (current < frames.size()) window_open(current);  // ready for the next allocation
}

std::span<const NodeFrame> node_frames() { return {frames.data(), frames.size()}; }

uint32_t node_frame_in_use(size_t k) {
  const NodeWindow& window = node_window;
  uint32_t handed = window.start != window.end && frame_of(window.start) == k ? window.next - window.start : 0;
  return frames[k].in_use + handed;
}

uint64_t node_count_in_use() {
  uint64_t count = node_window.next - node_window.start;
  for (const NodeFrame& frame : frames) count += frame.in_use;
  return count;
}

}  // namespace qel
