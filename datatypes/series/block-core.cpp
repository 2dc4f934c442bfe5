// block-core.cpp: the cell-level primitives of blocks: locating, inserting, cutting, finding,
// copying, constructing, the mold loop and the structural comparison.
#include "datatypes/series/block-core.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string_view>

#include "datatypes/compiled-support.h"
#include "datatypes/scalars/datatype.h"
#include "datatypes/scalars/none.h"
#include "datatypes/scalars/output-text.h"
#include "datatypes/scalars/typeset.h"
#include "datatypes/series/hash.h"
#include "datatypes/series/series.h"
#include "runtime/action-entries.h"
#include "runtime/action-lookup.h"
#include "runtime/cycle-guard.h"
#include "runtime/error-raise.h"
#include "runtime/language-thread.h"
#include "runtime/series.h"
#include "runtime/symbols.h"
#include "runtime/text/string-unit.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

// Cell counts are multiplied by this to give byte offsets and byte sizes in the buffer.
constexpr int64_t kCellBytes = sizeof(Cell);

// Whether two cells may be compared with each other inside a block: one type, two word kinds
// or two numbers. Other pairs are ordered by their type ids.
bool comparable(Type a, Type b) {
  auto word_kind = [](Type t) {
    return t == Type::word || t == Type::set_word || t == Type::lit_word || t == Type::get_word ||
           t == Type::refinement || t == Type::issue;
  };
  auto number = [](Type t) { return t == Type::integer || t == Type::float_ || t == Type::percent; };
  // For example, integer! with percent! is comparable, and word! with issue! is too. integer! with
  // string! is not, so that pair is ordered by type id.
  return a == b || (word_kind(a) && word_kind(b)) || (number(a) && number(b));
}

// The equality codes, under which blocks of different lengths are unequal without a look.
bool equality_code(int32_t op) {
  // kCompareFind counts as an equality code, so a find of a sequence of another length fails
  // without comparing cells.
  return op == kCompareEqual || op == kCompareNotEqual || op == kCompareStrictEqual || op == kComparePathCase ||
         op == kComparePath || op == kCompareFind;
}

// The nested cells a deep copy replaces.
bool copied_deeply(Type type, DeepCopy deep) {
  switch (deep) {
    case DeepCopy::none: return false;
    case DeepCopy::blocks: return type == Type::block;
    case DeepCopy::blocks_paths:
      return type == Type::block || type == Type::paren || type == Type::path || type == Type::lit_path ||
             type == Type::set_path || type == Type::get_path;
    // In series mode every value with a series kind is copied, texts and binaries as well as
    // blocks.
    case DeepCopy::series: return series_kind(type) != SeriesKind::none;
  }
  // This return is reached only by a mode the switch does not name.
  return false;
}

// Blocks whose deep copy this file makes itself; other series copy through their own action.
bool plain_block_type(Type type) { return any_block_type(type) && type != Type::hash; }

// The types block-copy-by-types may replace: series and composite values.
bool copyable_by_types(Type type) {
  switch (type) {
    case Type::bitset: case Type::object: case Type::error: case Type::map:
      return true;
    default:
      // Beyond the four composite types listed, any value with a series kind qualifies.
      return series_kind(type) != SeriesKind::none;
  }
}

// These positions are worked out at compile time and passed to call_action to switch on copy's
// /deep and /types.
constexpr size_t kCopyDeep = refinement_position(Act::Copy, "deep");
constexpr size_t kCopyTypes = refinement_position(Act::Copy, "types");

// --- Element hooks --------------------------------------------------------------------------------

Cell block_pick(const Cell& block, int64_t position) { return *block_cell_at(block, position); }
// A block holds values of any type, so there is nothing to check before a store.
void block_check(const Cell&, const Cell&) {}
// `position` is absolute, and the value is copied over the slot as it stands.
void block_store(const Cell& block, int64_t position, const Cell& value) { *block_cell_at(block, position) = value; }

// The fourth hook is left empty for blocks.
constexpr ElementHooks kBlockHooks = {block_pick, block_check, block_store, nullptr};

}  // namespace

bool types_select(const Cell& types, Type type) {
  // A datatype! selects only its own type; any other cell is read as a typeset.
  if (cell_type(types) == Type::datatype) return datatype_value(types) == type;
  return typeset_has(types, type);
}

// --- Locating cells ---------------------------------------------------------------------------

int64_t block_total_cells(const Cell& block) { return series_total_length(block); }

// The raw index is used, not the clamped one, so an index past the tail gives a negative count.
int64_t block_length(const Cell& block) { return block_total_cells(block) - series_index(block); }

bool block_advance_one(Cell& block) {
  // The index moves only while it is before the tail. The answer tells whether it now stands at or
  // past the tail: with 3 cells and index 2, it moves to 3 and answers true.
  if (series_index(block) < block_total_cells(block)) series_set_index(block, series_index(block) + 1);
  return series_index(block) >= block_total_cells(block);
}

Cell* block_head_cell(Cell& block) {
  // The clamp is written back into the block's own cell before the address is taken.
  series_clamp_index(block);
  return block_cell_at(block, series_index(block));
}

// The tail cell is the one just past the last cell.
Cell* block_tail_cell(const Cell& block) { return series_buffer_of(block)->tail_cell(); }

// The raw index is compared for exact equality, so an index past the tail is not counted as at the
// tail.
bool block_at_tail(const Cell& block) { return series_index(block) == block_total_cells(block); }

// `n` counts from the head of the buffer, not from the block's index.
Cell* block_cell_at(const Cell& block, int64_t n) { return series_buffer_of(block)->head_cell() + n; }

// --- Cutting ----------------------------------------------------------------------------------

void block_clear_at_index(const Cell& block) { block_truncate(block, series_clamped_index(block)); }

void block_truncate(const Cell& block, int64_t n) {
  // `n` is clamped to the cells present. With 5 cells, 7 keeps all 5 and removes nothing, and -2
  // keeps none.
  const int64_t kept = std::clamp<int64_t>(n, 0, block_total_cells(block));
  // The hash index is told which cells leave while they are still in place, before the tail moves
  // past them.
  hash_cells_leaving(block, kept, block_total_cells(block) - kept);
  SeriesBuffer* buffer = series_buffer_of(block);
  // The tail is kept as a byte offset from the head.
  buffer->tail = buffer->head + static_cast<uint32_t>(kept * kCellBytes);
}

void block_drop_last(Cell& block) {
  int64_t total = block_total_cells(block);
  // An empty block is left as it is.
  if (total == 0) return;
  block_truncate(block, total - 1);
  // The index is pulled back only when it lies past the new last position: with 3 cells and index
  // 3, it becomes 2.
  if (series_index(block) > total - 1) series_set_index(block, total - 1);
}

// --- Appending and inserting ------------------------------------------------------------------

Cell* block_append_copy(const Cell& block, const Cell& value) {
  Cell copy = value;  // the value may lie in this block, which may grow
  // The fresh slot is the new last cell. The copy taken above is what gets written into it,
  // whatever growth did to the buffer.
  Cell* slot = block_append_fresh_slot(block);
  *slot = copy;
  // Only the one new cell at the end is handed to the hash index.
  hash_cells_written(block, block_total_cells(block) - 1, 1);
  return slot;  // indexing allocates for the table only: the block stays where it is
}

void block_append_cells(const Cell& target, const Cell& source) {
  int64_t from = series_clamped_index(source);
  // The source contributes its cells from its clamped index to its tail; with none to give,
  // nothing is reserved.
  int64_t count = block_total_cells(source) - from;
  if (count == 0) return;
  // The target's cell count is read before the reserve, because the reserve moves the tail past
  // the new room.
  const int64_t at_cell = block_total_cells(target);
  uint8_t* at = series_reserve_tail_bytes(target.w2, count * kCellBytes);
  // The source address is taken after the reserve. The cells are copied as raw bytes, with no
  // per-value copying.
  std::memcpy(at, block_cell_at(source, from), static_cast<size_t>(count * kCellBytes));
  hash_cells_written(target, at_cell, count);
}

void block_insert_value(Cell& block, const Cell& value, bool advance, bool at_head) {
  Cell copy = value;  // the value may lie in this block, which may grow
  // at_head inserts before cell 0; otherwise the value goes in at the clamped index.
  int64_t position = at_head ? 0 : series_clamped_index(block);
  series_open_gap(block, position, 1, Growth::doubled);
  *block_cell_at(block, position) = copy;
  hash_cells_written(block, position, 1);
  // Advancing moves the raw index one cell on, even when inserting at the head. With index 2, an
  // insert at the head leaves the index at 3, still on the same cell.
  if (advance) series_set_index(block, series_index(block) + 1);
}

void block_insert_cells(Cell& target, const Cell& source) {
  // Each insert advances the target's index, so the cells land one after another in the source's
  // order.
  for (int64_t i = series_clamped_index(source); i < block_total_cells(source); ++i)
    block_insert_value(target, *block_cell_at(source, i), true, false);
}

// --- Finding and removing ---------------------------------------------------------------------

namespace {

// The position of the first cell from `from` equal to the value under the find equality, or -1.
int64_t find_equal(const Cell& block, const Cell& value, int64_t from) {
  // The compare action is looked up once, from the value. It is then called with the value first
  // on every cell from `from`, under kCompareFind.
  auto compare = lookup_action_for_value<Act::Compare>(value);
  for (int64_t i = from; i < block_total_cells(block); ++i)
    if (compare(value, *block_cell_at(block, i), kCompareFind) == 0) return i;
  return -1;
}

// The cell after position i, or none when i is the last.
Cell cell_after(const Cell& block, int64_t i) {
  // With 3 cells, i = 1 answers cell 2. Both i = 2 and a not-found -1 answer none.
  return i >= 0 && i + 1 < block_total_cells(block) ? *block_cell_at(block, i + 1) : kNoneCell;
}

}  // namespace

Cell block_find_value(const Cell& block, const Cell& value) {
  return cell_after(block, find_equal(block, value, series_clamped_index(block)));
}

bool block_remove_value(const Cell& block, const Cell& value, bool from_head) {
  // The search starts at the head when from_head is set, and otherwise at the clamped index. Only
  // the first equal cell is cut.
  int64_t found = find_equal(block, value, from_head ? 0 : series_clamped_index(block));
  if (found < 0) return false;
  series_cut_units(block, found, 1);
  // The answer tells whether the removed cell lay at or before the raw index: with index 2, found
  // 2 gives true and found 3 gives false. The index itself is not moved.
  return found < series_index(block) + 1;
}

int64_t block_find_word_position(const Cell& block, const Cell& word, bool exact) {
  // An exact search compares the symbol ids themselves; any other search compares their canonical
  // forms.
  uint32_t wanted = exact ? word.w2 : symbol_canonical(word.w2);
  for (int64_t i = series_clamped_index(block); i < block_total_cells(block); ++i) {
    const Cell& cell = *block_cell_at(block, i);
    Type type = cell_type(cell);
    // Only the four word kinds named here are candidates; refinements and issues are skipped.
    bool word_kind = type == Type::word || type == Type::set_word || type == Type::lit_word || type == Type::get_word;
    if (word_kind && (exact ? cell.w2 : symbol_canonical(cell.w2)) == wanted) return i;
  }
  return -1;
}

Cell block_find_word(const Cell& block, const Cell& word, bool exact) {
  return cell_after(block, block_find_word_position(block, word, exact));
}

// --- Copies -----------------------------------------------------------------------------------

Cell* block_copy_deep(const Cell& block, DeepCopy deep) {
  // The headroom check guards the recursion through nested blocks.
  check_stack_headroom();
  std::optional<CyclePush> on_path;  // the blocks on the current copy path
  if (deep != DeepCopy::none) {
    // A block already on the copy path raises no-cycle instead of copying itself without end.
    if (cycle_stack_contains(block.w2)) raise_error(error_id("internal", "no-cycle"));
    // Held in an optional, the entry exists only for deep copies and is popped when the function
    // returns.
    on_path.emplace(block.w2);
  }
  // The copy is pushed onto the value stack, which roots it while the nested copies allocate; the
  // caller drops it.
  Cell* copy = stack_push_value(make_cell(Type::unset));
  series_copy_into(block, nullptr, *copy);
  // The header is set to the type alone, so no other header bits carry over from the block's cell.
  copy->header = static_cast<uint32_t>(cell_type(block));
  block_copy_nested(*copy, deep);
  return copy;
}

void block_copy_nested(const Cell& block, DeepCopy deep) {
  check_stack_headroom();
  if (deep == DeepCopy::none) return;
  // Every cell from the head is walked, whatever the index.
  for (int64_t i = 0; i < block_total_cells(block); ++i) {
    Cell cell = *block_cell_at(block, i);
    if (!copied_deeply(cell_type(cell), deep)) continue;
    Cell* copy = plain_block_type(cell_type(cell)) ? block_copy_deep(cell, deep)
                                                    : &call_action(Act::Copy, std::array{cell}, {{kCopyDeep}});
    // The slot is fetched only after the nested copy, because copying can allocate.
    Cell& slot = *block_cell_at(block, i);
    slot = *copy;
    // The original header is put back, so flags such as the new-line marker carry over to the
    // copy.
    slot.header = cell.header;
    stack_drop(1);
  }
}

void block_copy_by_types(const Cell& block, int64_t step, bool deep, const Cell& types) {
  // The walk runs from the clamped index in steps of `step`, so only every step-th cell is looked
  // at.
  for (int64_t i = series_clamped_index(block); i < block_total_cells(block); i += step) {
    Cell cell = *block_cell_at(block, i);
    if (!types_select(types, cell_type(cell)) || !copyable_by_types(cell_type(cell))) continue;
    const std::array passed_types{types};
    // Under deep, copy gets /deep and also /types with the same types, so nested values are
    // selected the same way.
    Cell copy = deep ? call_action(Act::Copy, std::array{cell}, {{kCopyDeep}, {kCopyTypes, true, passed_types}})
                     : call_action(Act::Copy, std::array{cell});
    // The copy is taken off the stack into a local before the drop, then stored.
    stack_drop(1);
    *block_cell_at(block, i) = copy;
  }
}

void block_copy_contents(NodeId origin, const Cell& copy, int64_t first, int64_t step, bool deep, const Cell* types) {
  if (types) {
    // A local cell carries the start position, so the caller's cell keeps its own index.
    Cell from = copy;
    series_set_index(from, first);
    block_copy_by_types(from, step, deep, *types);
  } else if (deep) {
    // The cycle check uses `origin`, the node copied from, because the fresh copy cannot yet be on
    // the path.
    if (cycle_stack_contains(origin)) raise_error(error_id("internal", "no-cycle"));
    CyclePush on_path(origin);
    block_copy_nested(copy, DeepCopy::series);
  }
}

// --- Constructors -----------------------------------------------------------------------------

void block_make_at(Cell& cell, int64_t n) { cell = make_cell(Type::block, 0, new_cell_series(std::max<int64_t>(n, 1))); }

void block_make_at_sized(Cell& cell, int64_t n, bool preallocate) {
  n = std::max<int64_t>(n, 1);
  // A preallocated series gets heap room for n cells. Otherwise a series of n unset cells is made.
  // Either way n is at least 1.
  cell = make_cell(Type::block, 0, preallocate ? new_heap_series(n, kCellBytes, 0) : new_cell_series_unset(n));
}

Cell* block_make_in(const Cell& parent, int64_t capacity) {
  // A none! parent means the new block is pushed on the value stack; otherwise it is appended to
  // the parent, and its slot there is answered.
  if (cell_type(parent) == Type::none) return block_push_new(capacity);
  Cell made;
  block_make_at(made, capacity);
  return block_append_copy(parent, made);
}

Cell* block_push(const Cell& block) { return stack_push_value(block); }

Cell* block_push_new(int64_t capacity) {
  // The pushed unset cell is rooted before the series is made into it.
  Cell* cell = stack_push_value(make_cell(Type::unset));
  block_make_at(*cell, capacity);
  return cell;
}

// --- Mold and compare ---------------------------------------------------------------------------

int32_t block_mold_cells(const Cell& block, Cell& buffer, bool only, bool all, bool flat, bool part, int32_t limit,
                         int32_t indent) {
  check_stack_headroom();
  // The block stays on the cycle path while its cells are molded, so nested molds can see it.
  CyclePush level(block.w2);
  bool first = true;
  // For example, in [a b] with only b marked, a space-free line feed and indent go before b. If a
  // is marked instead, the indent rises by one, and the ] goes on its own line at the old indent.
  bool closing_break = false;  // a marker on the first cell: the end goes on a line of its own
  for (int64_t i = series_clamped_index(block); i < block_total_cells(block); ++i) {
    // When the budget is spent the function answers at once, without the closing break.
    if (part && limit < 1) return limit;
    Cell cell = *block_cell_at(block, i);
    if (!flat && (cell.header & kNewLineFlag)) {
      if (!only && first) {
        ++indent;
        closing_break = true;
      }
      // Under /only, a marked first cell gets its indent but no leading line feed.
      if (!(only && first)) limit = output_text(buffer, "\n", limit);
      limit = emit_indent(buffer.w2, indent, limit);
    } else if (!first) {
      limit = output_text(buffer, " ", limit);
    }
    // Each cell is molded through its own type's action, with `only` false, so nested blocks keep
    // their brackets.
    limit = lookup_action_for_value<Act::Mold>(cell)(cell, buffer, false, all, flat, part, limit, indent);
    first = false;
  }
  if (closing_break) {
    limit = output_text(buffer, "\n", limit);
    limit = emit_indent(buffer.w2, indent - 1, limit);
  }
  return limit;
}

int32_t block_compare_cells(const Cell& a, const Cell& b, int32_t op) {
  check_stack_headroom();
  // Cells with the same w2 and w1 words are equal without any walk.
  if (a.w2 == b.w2 && a.w1 == b.w1) return 0;
  if (op == kCompareSame) return -1;
  // When `a` is already on the cycle path, the answer is 0 only if `b` is on it too; otherwise it
  // is -1.
  if (cycle_stack_contains(a.w2)) return cycle_stack_contains(b.w2) ? 0 : -1;
  int64_t from_a = series_clamped_index(a), from_b = series_clamped_index(b);
  int64_t length_a = block_total_cells(a) - from_a, length_b = block_total_cells(b) - from_b;
  // For example, [1 2] against [1 2 3] answers 1 at once under an equality code. Under ordering
  // codes the walk runs and the shorter block comes out as -1.
  if (length_a != length_b && equality_code(op)) return 1;
  CyclePush walking_a(a.w2);
  CyclePush walking_b(b.w2);
  for (int64_t i = 0; i < std::min(length_a, length_b); ++i) {
    Cell x = *block_cell_at(a, from_a + i), y = *block_cell_at(b, from_b + i);
    // The first pair of cells that differ decides the result.
    if (int32_t answer = compare_element_cells(x, y, op)) return answer;
  }
  return length_a < length_b ? -1 : length_a > length_b ? 1 : 0;
}

int32_t compare_element_cells(const Cell& x, const Cell& y, int32_t op) {
  // The type ids themselves order such a pair; their values are never looked at.
  if (!comparable(cell_type(x), cell_type(y))) return cell_type(x) < cell_type(y) ? -1 : 1;
  return dispatch_compare(x, y, op);
}

// block_init calls this for Type::block.
void block_register_element_hooks(Type type) { series_set_element_hooks(type, &kBlockHooks); }

}  // namespace qel
