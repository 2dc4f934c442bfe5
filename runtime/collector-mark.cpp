// collector-mark.cpp: marking with an explicit mark stack (never recursion), and what each
// datatype's cell refers to.
//
// Invariant: during marking a marked series is on the mark stack, waits in the drain's prefetch
// ring, is noted in the overflow bits, has had all its values marked, or is no cell series.
//
// A collection takes no memory that a refusal could deny it: the mark bits have their room before
// the node table makes the ids they stand for, and a mark stack the heap refuses to grow notes
// what it cannot hold in the overflow bits, queued again as it drains.
#include <algorithm>
#include <array>
#include <bit>

#include "runtime/collector-phases.h"
#include "runtime/collector.h"
#include "runtime/extres.h"
#include "runtime/heap-array.h"
#include "runtime/memory.h"
#include "runtime/memory-reserve.h"
#include "runtime/series-buffer.h"
#include "runtime/type-table.h"

namespace qel {

namespace {

// Series waiting for their values to be marked (those of unit 16 are cell series).
HeapArray<NodeId> mark_stack;
HeapArray<uint64_t> mark_words;  // the storage of mark_bits
HeapArray<uint64_t> old_words;   // the storage of old_bits
// Marked series whose values wait to be marked but which the mark stack had no room for, one bit
// per node id; `overflowed` counts the bits set, and no bit is set in a word before the cursor.
HeapArray<uint64_t> overflow_words;
size_t overflowed = 0;
size_t overflow_cursor = 0;
// The room the mark stack always has, made with the first ids: once full it drains and takes the
// series noted in the overflow bits back this many at a time.
constexpr size_t kLeastMarkStack = 1024;
// Old series that grew since the last collection (their buffers moved): a minor collection marks
// them, as a watched block may refer to them without being scanned.
HeapArray<NodeId> moved_nodes;
bool minor = false;  // the collection under way is a minor one
TableMarker table_marker = nullptr;

constexpr uint32_t kNoSlot = 0xFFFFFFFF;

void mark_nothing(const Cell&) {}

// block!, paren!, the path types: the block and its values.
void mark_block_value(const Cell& cell) { collector_mark_block(cell.w2); }

// A buffer that holds no references: an old one lives without a mark (a minor collection).
inline void mark_leaf(NodeId node);

// binary!, bitset!, vector!, image! (until its subsystem marks it): the buffer.
void mark_buffer_value(const Cell& cell) { mark_leaf(cell.w2); }

// string! and its kin: the buffer and the conversion buffer (0 when none); symbol!: the decoded
// name (0 until needed) and the name bytes.
void mark_two_buffers_value(const Cell& cell) {
  mark_leaf(cell.w2);
  mark_leaf(cell.w3);
}

// context!: the word table, and the values block unless the values live on the value stack.
void mark_context_value(const Cell& cell) {
  collector_mark_table(cell.w1);
  if (!(cell.header & kContextValuesOnStack)) collector_mark_block(cell.w2);
}

// The word types: the context they are bound to.
void mark_word_value(const Cell& cell) { collector_mark_context(cell.w1); }

// native!, action!: the spec block and the "more" series.
void mark_native_value(const Cell& cell) {
  collector_mark_block(cell.w2);
  collector_mark_block(cell.w3);
}

// function!, routine!: the context, the spec block and the "more" series.
void mark_function_value(const Cell& cell) {
  collector_mark_context(cell.w1);
  mark_native_value(cell);
}

// op!: a copy of the wrapped value's cell, the wrapped type in header bits 16-23.
void mark_op_value(const Cell& cell) {
  auto wrapped = static_cast<Type>((cell.header >> 16) & 0xFF);
  if (wrapped == Type::function || wrapped == Type::routine)
    mark_function_value(cell);
  else
    mark_native_value(cell);
}

// object!, error!, port!: the context and the change-hook record when there is one.
void mark_object_value(const Cell& cell) {
  collector_mark_context(cell.w1);
  collector_mark_block(cell.w3);
}

// hash!, map!: the block and the hash table.
void mark_hashed_value(const Cell& cell) {
  collector_mark_block(cell.w2);
  collector_mark_table(cell.w3);
}

// handle!: its external-resource slot, when it has one.
void mark_handle_value(const Cell& cell) {
  if (cell.w3 != kNoSlot) extres_slot_mark(cell.w3, nullptr);
}

// What a cell of each type refers to; every type not listed holds no memory.
constexpr TypeRow<TypeMarker> kMarkRows[] = {
    {Type::block, mark_block_value},        {Type::paren, mark_block_value},
    {Type::path, mark_block_value},         {Type::lit_path, mark_block_value},
    {Type::set_path, mark_block_value},     {Type::get_path, mark_block_value},
    {Type::string, mark_two_buffers_value},      {Type::file, mark_two_buffers_value},
    {Type::url, mark_two_buffers_value},         {Type::tag, mark_two_buffers_value},
    {Type::email, mark_two_buffers_value},       {Type::ref, mark_two_buffers_value},
    {Type::binary, mark_buffer_value},      {Type::bitset, mark_buffer_value},
    {Type::vector, mark_buffer_value},      {Type::image, mark_buffer_value},
    {Type::symbol, mark_two_buffers_value},      {Type::context, mark_context_value},
    {Type::word, mark_word_value},          {Type::set_word, mark_word_value},
    {Type::lit_word, mark_word_value},      {Type::get_word, mark_word_value},
    {Type::refinement, mark_word_value},    {Type::issue, mark_word_value},
    {Type::native, mark_native_value},      {Type::action, mark_native_value},
    {Type::op, mark_op_value},              {Type::function, mark_function_value},
    {Type::routine, mark_function_value},   {Type::object, mark_object_value},
    {Type::error, mark_object_value},       {Type::port, mark_object_value},
    {Type::hash, mark_hashed_value},        {Type::map, mark_hashed_value},
    {Type::handle, mark_handle_value},
};

std::array<TypeMarker, kTypeTableRows> markers = type_table(mark_nothing, kMarkRows);

// What the scan of a cell series does with each type, a byte a type: the commonest references
// marked in line, the others through the type's marker. The kinds up to `buffer` refer to
// buffers that hold no references, or to nothing.
enum class CellMarking : uint8_t { nothing, buffers, buffer, block, marker };

CellMarking cell_marking_of(TypeMarker marker) {
  if (marker == mark_nothing) return CellMarking::nothing;
  if (marker == mark_two_buffers_value) return CellMarking::buffers;
  if (marker == mark_buffer_value) return CellMarking::buffer;
  if (marker == mark_block_value) return CellMarking::block;
  return CellMarking::marker;
}

std::array<CellMarking, kTypeTableRows> cell_markings = [] {
  std::array<CellMarking, kTypeTableRows> table{};
  for (size_t i = 0; i < table.size(); ++i) table[i] = cell_marking_of(markers[i]);
  return table;
}();

CellMarking cell_marking(const Cell& cell) { return cell_markings[type_index(cell_type(cell))]; }

// Whether every cell refers to nothing or to buffers that hold no references.
bool cells_refer_to_leaves_only(const Cell* first, const Cell* end) {
  for (const Cell* cell = first; cell < end; ++cell)
    if (cell_marking(*cell) > CellMarking::buffer) return false;
  return true;
}

// The frame of the last buffer counted: marks mostly fall in the frame of the one before.
// The sentinel holds no address, so a buffer outside every frame is looked up each time.
SeriesFrame no_frame{};
SeriesFrame* last_frame = &no_frame;

// Counts a newly marked buffer in its frame when it lies past the frame's old_end (for
// compaction's skip of frames with nothing dead, or with nothing new that lives).
[[gnu::always_inline]] inline void count_in_frame(uintptr_t address) {
  if (address - reinterpret_cast<uintptr_t>(last_frame->area) >= last_frame->size()) {
    SeriesFrame* frame = series_frame_holding(address);
    if (!frame) return;
    last_frame = frame;
  }
  last_frame->marked += address >= reinterpret_cast<uintptr_t>(last_frame->old_end);
}

// Marks a series in use; answers true when it was not marked yet. The bit is read before the
// node's slot: most references a scan meets are to series marked already.
inline bool mark_node(NodeId node) {
  if (node - 1 >= node_id_limit - 1) return false;  // 0, or no id made yet
  uint64_t& word = mark_bits[node / 64];
  const uint64_t bit = uint64_t{1} << (node % 64);
  if (word & bit) return false;
  const uintptr_t slot = node_slots[node];
  if (slot == 0 || node_slot_is_free(slot)) return false;
  word |= bit;
  count_in_frame(slot);
  return true;
}

inline void mark_leaf(NodeId node) {
  if (!node_old(node)) mark_node(node);
}

// The words of a bit set over node ids below `limit`, and one past the last id's, so that 64
// bits from any id's on can be read (node_free_unmarked).
size_t id_words(NodeId limit) { return limit / 64 + 2; }

// Notes a marked series for its values where the mark stack had no room for it.
[[gnu::noinline]] void note_overflow(NodeId node) {
  overflow_words[node / 64] |= uint64_t{1} << (node % 64);
  ++overflowed;
  overflow_cursor = std::min<size_t>(overflow_cursor, node / 64);
}

// Moves series noted in the overflow bits onto the mark stack while it has room; answers whether
// it moved any.
bool requeue_overflowed() {
  const size_t before = overflowed;
  while (overflowed && mark_stack.size() < mark_stack.capacity()) {
    uint64_t& word = overflow_words[overflow_cursor];
    if (word == 0) {
      ++overflow_cursor;
      continue;
    }
    mark_stack.push_back(static_cast<NodeId>(overflow_cursor * 64 + std::countr_zero(word)));
    word &= word - 1;
    --overflowed;
  }
  return overflowed < before;
}

// Marks a series and queues it for its values (those of a cell series are marked when drained).
inline void mark_block(NodeId node) {
  if (!mark_node(node)) return;
  if (mark_stack.make_room_for_one()) [[likely]]
    mark_stack.push_back(node);
  else
    note_overflow(node);
}

// Series whose buffers the drain has asked the memory for ahead of scanning them.
constexpr size_t kPrefetchDepth = 8;
constexpr size_t kPrefetchLines = 3;  // a header and the first cells

struct PrefetchRing {
  SeriesBuffer* entries[kPrefetchDepth];
  size_t first = 0;
  size_t count = 0;

  // Moves series from the mark stack into the ring, asking for their buffers' first lines.
  void fill() {
    while (count < kPrefetchDepth && !mark_stack.empty()) {
      SeriesBuffer* buffer = series_buffer(mark_stack.back());
      mark_stack.pop_back();
      for (size_t line = 0; line < kPrefetchLines; ++line)
        __builtin_prefetch(reinterpret_cast<const uint8_t*>(buffer) + line * 64);
      entries[(first + count++) % kPrefetchDepth] = buffer;
    }
  }

  SeriesBuffer* take() {
    SeriesBuffer* buffer = entries[first];
    first = (first + 1) % kPrefetchDepth;
    --count;
    return buffer;
  }
};

}  // namespace

uint64_t* mark_bits = nullptr;
uint64_t* old_bits = nullptr;
size_t old_word_count = 0;

void mark_bits_reset() {
  moved_nodes.release();
  mark_stack.release();  // back to its least room, as a fresh heap has
  mark_stack.reserve(kLeastMarkStack);
  old_words.clear();
  old_bits = nullptr;
  old_word_count = 0;
}

void collector_make_room_for_ids(NodeId limit) {
  const size_t words = id_words(limit);
  if (!mark_words.try_reserve(words) || !old_words.try_reserve(words) || !overflow_words.try_reserve(words) ||
      !mark_stack.try_reserve(kLeastMarkStack))
    raise_memory_refused();
  mark_bits = mark_words.data();  // the room may have moved the bits
  old_bits = old_words.data();
}

void mark_bits_prepare(bool major) {
  const size_t words = id_words(node_id_limit);  // within the room made for the ids
  mark_words.resize(words);  // new words come zeroed
  overflow_words.resize(words);
  if (major) old_words.clear();
  old_words.resize(words);
  mark_bits = mark_words.data();
  old_bits = old_words.data();
  old_word_count = words;
  minor = !major;
  for (SeriesFrame& frame : memory.frames) {
    frame.marked = 0;
    if (major) frame.old_end = frame.area;
  }
  last_frame = &no_frame;
}

void mark_bits_count_old_as_marked() {
  for (size_t i = 0; i < mark_words.size(); ++i) mark_words[i] |= old_words[i];
}

void mark_bits_promote() {
  moved_nodes.clear();
  std::copy(mark_words.begin(), mark_words.end(), old_words.begin());
  std::fill(mark_words.begin(), mark_words.end(), uint64_t{0});
  for (SeriesFrame& frame : memory.frames) frame.old_end = frame.free;
}

bool collector_mark_node(NodeId node) { return mark_node(node); }

void collector_mark_block(NodeId node) { mark_block(node); }

void collector_mark_context(NodeId node) { collector_mark_block(node); }

void collector_mark_cells(const Cell* first, const Cell* end) {
  for (const Cell* cell = first; cell < end; ++cell) {
    switch (cell_marking(*cell)) {
      case CellMarking::nothing: break;  // most cells of a block are scalars
      // The commonest references, without the call: a text's (its conversion buffer is mostly
      // none), a binary's and its kin's, and a block's.
      case CellMarking::buffers:
        mark_leaf(cell->w2);
        if (cell->w3) mark_leaf(cell->w3);
        break;
      case CellMarking::buffer: mark_leaf(cell->w2); break;
      case CellMarking::block: mark_block(cell->w2); break;
      case CellMarking::marker: markers[type_index(cell_type(*cell))](*cell); break;
    }
  }
}

bool collector_is_marked(NodeId node) {
  return collector_active() && node_is_in_use(node) && (node_marked(node) || node_old(node));
}

void collector_make_room_to_note_moved(NodeId node) {
  if (node_old(node)) room_for_one_more(moved_nodes);
}

void collector_note_moved(NodeId node) {
  if (!node_old(node)) return;
  old_bits[node / 64] &= ~(uint64_t{1} << (node % 64));
  moved_nodes.push_back(node);
}

void collector_set_type_marker(Type type, TypeMarker marker) {
  markers[type_index(type)] = marker;
  cell_markings[type_index(type)] = cell_marking_of(marker);
}

void collector_set_table_marker(TableMarker marker) { table_marker = marker; }

void collector_mark_table(NodeId table) {
  if (table_marker)
    table_marker(table);
  else
    collector_mark_node(table);
}

// A big block: not scanned in a minor collection while it is watched (nothing wrote to it since
// the collection that found it holding texts only); else scanned, and watched from the end of
// this collection when it holds texts only.
void mark_big_block(SeriesBuffer* buffer) {
  const bool watched = block_watched(buffer);
  if (minor && watched) return;
  collector_mark_cells(buffer->head_cell(), buffer->tail_cell());
  if (!watched && cells_refer_to_leaves_only(buffer->head_cell(), buffer->tail_cell())) watch_candidate(buffer);
}

namespace {

// Marks the values of the series on the mark stack, and of those they queue, until it is empty.
void mark_stack_empty() {
  PrefetchRing ring;
  for (ring.fill(); ring.count; ring.fill()) {
    SeriesBuffer* buffer = ring.take();
    if (buffer->unit() != sizeof(Cell)) continue;
    if (buffer->flags & kSeriesBig) [[unlikely]]
      mark_big_block(buffer);
    else
      collector_mark_cells(buffer->head_cell(), buffer->tail_cell());
  }
}

}  // namespace

void mark_stack_drain() {
  do mark_stack_empty();
  while (requeue_overflowed());
}

void mark_moved_nodes() {
  if (minor)
    for (NodeId node : moved_nodes) mark_block(node);
  mark_stack_drain();
}

}  // namespace qel
