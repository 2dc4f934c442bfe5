// ownership.cpp: the ownership table, owning and releasing walks, and change notification.
#include "runtime/ownership.h"

#include <algorithm>
#include <vector>

#include "runtime/collector.h"
#include "runtime/contexts.h"
#include "runtime/cycle-guard.h"
#include "runtime/hash-table.h"
#include "runtime/language-thread.h"
#include "runtime/series.h"
#include "runtime/services.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

NodeId table = 0;

enum class Owning : uint8_t { none, walked, entered, image, object };

// How the walks treat a value of each type.
Owning owning_of(Type type) {
  if (any_block_type(type)) return Owning::walked;
  switch (type) {
    case Type::string: case Type::file: case Type::url: case Type::tag: case Type::email: case Type::ref:
    case Type::binary: case Type::vector: case Type::bitset: return Owning::entered;
    case Type::image: return Owning::image;
    case Type::object: return Owning::object;
    default: return Owning::none;
  }
}

void mark_ownership_table() { collector_mark_table(table); }

// After marking: entries whose series or owner died go (a series still alive loses its owned
// flag); what the surviving entries hold is kept alive with them.
void drop_dead_owners() {
  hashtable_for_each_entry(table, [](uint32_t key, Cell* values) {
    const bool series_alive = collector_is_marked(key);
    if (series_alive && collector_is_marked(values[1].w1)) {
      collector_mark_cells(values, values + 3);
      return;
    }
    if (series_alive) series_buffer(key)->flags &= ~kSeriesOwned;
    hashtable_remove_key(table, key);
  });
}

// Records an entry for the node unless it has one already.
void enter(NodeId node, const Cell& value, const Cell& owner, const Cell& field) {
  if (hashtable_get(table, node)) return;
  const Cell entry[] = {value, owner, field};
  Cell* values = hashtable_put(table, node);
  for (int i = 0; i < 3; ++i) values[i] = entry[i];
}

// The table's key of a value the walks meet: an object's context, a series' node; 0 for the
// other types.
NodeId owned_key(const Cell& value) {
  switch (owning_of(cell_type(value))) {
    case Owning::walked: case Owning::entered: case Owning::image: return value.w2;
    case Owning::object: return value.w1;
    case Owning::none: return 0;
  }
  return 0;
}

// Flags a series owned and enters it, when it is not owned yet: its buffer's flag, or an
// image!'s in the cell.
void own_one(Cell& value, const Cell& owner, const Cell& field) {
  switch (owning_of(cell_type(value))) {
    case Owning::walked:
    case Owning::entered: {
      SeriesBuffer* buffer = series_buffer(value.w2);
      if (buffer->flags & kSeriesOwned) return;
      buffer->flags |= kSeriesOwned;
      enter(value.w2, value, owner, field);
      break;
    }
    case Owning::image:
      if (value.header & kImageOwnedFlag) return;
      value.header |= kImageOwnedFlag;
      enter(value.w2, value, owner, field);
      break;
    default: break;
  }
}

// Takes a series' flag and its entry away.
void release_one(Cell& value) {
  switch (owning_of(cell_type(value))) {
    case Owning::walked:
    case Owning::entered: series_buffer(value.w2)->flags &= ~kSeriesOwned; break;
    case Owning::image: value.header &= ~kImageOwnedFlag; break;
    default: return;
  }
  hashtable_remove_key(table, value.w2);
}

// Calls fn on each cell of a block from the value's index to its tail; the cell stays valid as
// no walk reaches a safe point.
template <class Fn>
void each_cell_from_index(const Cell& block, Fn&& fn) {
  for (uint32_t i = block.w1; i < series_buffer_length(block.w2); ++i) fn(series_buffer(block.w2)->head_cell()[i]);
}

// The one walk of owning and releasing: `meet(value, field)` for the value and, when it is a
// block, paren, path or hash, for everything from its index on; an object is met and its values
// walked each under its own word, unless it is an owner itself, is being walked already, or the
// value is an object sharing the owner's context (`owner_context`, 0 for none).
template <class Meet>
void walk_owned(Cell& value, NodeId owner_context, const Cell& field, const Meet& meet) {
  check_stack_headroom();
  switch (owning_of(cell_type(value))) {
    case Owning::walked:
      meet(value, field);
      if (cycle_stack_contains(value.w2)) break;
      {
        CyclePush level(value.w2);
        each_cell_from_index(value, [&](Cell& cell) { walk_owned(cell, owner_context, field, meet); });
      }
      break;
    case Owning::entered:
    case Owning::image: meet(value, field); break;
    case Owning::object: {
      const NodeId context = value.w1;
      if (series_buffer(context)->flags & kSeriesOwnerMark || cycle_stack_contains(context)) break;
      meet(value, field);
      CyclePush level(context);
      for (uint32_t slot = 0; slot < context_length(context); ++slot) {
        Cell& held = series_buffer(context_cell(context).w2)->head_cell()[slot];
        if (cell_type(held) == Type::object && held.w1 == owner_context) continue;
        const Cell word = *context_word_at(context, slot);
        walk_owned(held, owner_context, word, meet);
      }
      break;
    }
    case Owning::none: break;
  }
}

// Whether an entry records the owner context's field of that symbol (an entry made by modify may
// name its field with any value).
bool entry_of(const Cell* entry, NodeId owner_context, uint32_t field_symbol) {
  return entry && entry[1].w1 == owner_context && is_any_word(cell_type(entry[2])) &&
         symbol_canonical(entry[2].w2) == symbol_canonical(field_symbol);
}

// Owns again, each under its own field, the values of the context's fields that are (by their
// series or context) among the sorted keys.
void own_fields_holding(NodeId context, const std::vector<NodeId>& keys) {
  const Cell owner = context_owner(context);
  for (uint32_t slot = 0; slot < context_length(context); ++slot) {
    Cell& value = series_buffer(context_cell(context).w2)->head_cell()[slot];
    if (!std::binary_search(keys.begin(), keys.end(), owned_key(value))) continue;
    const Cell word = *context_word_at(context, slot);
    CycleScope scope;
    walk_owned(value, context, word, [&](Cell& met, const Cell& field) { own_one(met, owner, field); });
  }
}

}  // namespace

void ownership_table_init() {
  table = hashtable_new(kOwnershipExpected, 0, TableKind::ownership, 3);
  collector_remove_root(mark_ownership_table);
  collector_add_root(mark_ownership_table);
  collector_remove_post_mark(drop_dead_owners);
  collector_add_post_mark(drop_dead_owners);
}

NodeId ownership_table() { return table; }

void series_set_owned_deep(Cell& value, const Cell& owner, const Cell& field) {
  walk_owned(value, owner.w1, field, [&](Cell& met, const Cell& met_field) { own_one(met, owner, met_field); });
}

void series_set_owned(Cell& value, const Cell& owner, const Cell& field) {
  CycleScope scope;
  series_set_owned_deep(value, owner, field);
  series_buffer(owner.w1)->flags |= kSeriesOwnerMark;
}

void series_clear_owned(Cell& value) {
  CycleScope scope;
  walk_owned(value, 0, make_cell(Type::none), [](Cell& met, const Cell&) { release_one(met); });
}

void series_release_replaced(NodeId context, uint32_t slot, const Cell& replaced) {
  if (!(series_buffer(context)->flags & kSeriesOwnerMark)) return;
  const NodeId key = owned_key(replaced);
  if (key == 0 || owned_key(series_buffer(context_cell(context).w2)->head_cell()[slot]) == key) return;
  const Cell word = *context_word_at(context, slot);
  // A series is owned for the field with all it holds, so a replaced series this field does not
  // own holds nothing it owns; an object is never entered itself, only its values.
  if (cell_type(replaced) != Type::object && !entry_of(hashtable_get(table, key), context, word.w2)) return;
  std::vector<NodeId> met;
  Cell value = replaced;
  {
    CycleScope scope;
    walk_owned(value, context, word, [&](Cell& cell, const Cell& field) {
      met.push_back(owned_key(cell));
      if (entry_of(hashtable_get(table, owned_key(cell)), context, field.w2)) release_one(cell);
    });
  }
  std::sort(met.begin(), met.end());
  own_fields_holding(context, met);
}

const Cell* series_owner_lookup(NodeId node) { return hashtable_get(table, node); }

int notify_owner_change(const Cell& value, const Cell& action, const Cell& new_value, int32_t index, int32_t part) {
  const NodeId key = owned_key(value);
  if (key == 0) return 0;
  const bool flagged = cell_type(value) == Type::image ? (value.header & kImageOwnedFlag) != 0
                                                        : (series_buffer(key)->flags & kSeriesOwned) != 0;
  if (!flagged) return 0;
  const Cell* entry = hashtable_get(table, key);
  if (!entry || entry[1].w3 == 0) return 0;
  services().object_fire_on_change(OwnerChange{entry[1], entry[2], value, action, new_value, index, part});
  return 1;
}

}  // namespace qel
