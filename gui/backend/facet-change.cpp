// facet-change.cpp: ownership and change bits of facet assignments.
#include "gui/backend/facet-change.h"

#include "datatypes/scalars/integer.h"
#include "datatypes/series/map.h"
#include "datatypes/series/block-core.h"
#include "evaluator/library-values.h"
#include "evaluator/object.h"
#include "gui/backend/view-routines.h"
#include "gui/text/text-box-layout.h"
#include "runtime/action-lookup.h"
#include "runtime/contexts.h"
#include "runtime/ownership.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

constexpr const char* kUnownedFacets[] = {"font", "para", "edge", "actors", "extra"};

bool names(const Cell& word, const char* name) {
  return is_any_word(cell_type(word)) && symbol_canonical(word.w2) == symbol_canonical(symbol_intern_cstring(name));
}

bool truthy(const Cell& value) {
  return cell_type(value) != Type::none && cell_type(value) != Type::unset &&
         !(cell_type(value) == Type::logic && value.w1 == 0);
}

bool same_block(const Cell& a, const Cell& b) {
  return cell_type(a) == Type::block && cell_type(b) == Type::block && a.w2 == b.w2;
}

// Whether show has nothing to do for the live face but send its bits: no pane to walk, no queued
// deep change to replay, no window to show, no trace to print.
bool updates_alone(const Cell& face, const Cell& state) {
  return cell_type(object_field(face, "pane")) == Type::none && block_length(state) >= 3 &&
         cell_type(*block_cell_at(state, state.w1 + 2)) == Type::none && !names(object_field(face, "type"), "window") &&
         !truthy(system_field({"view", "debug?"}));
}

}  // namespace

void own_facet(const Cell& face, const Cell& word, const Cell& old_value, const Cell& new_value) {
  if (same_block(old_value, new_value)) return;
  Cell released = old_value;
  series_clear_owned(released);
  for (const char* facet : kUnownedFacets)
    if (names(word, facet)) return;
  Cell owned = new_value;
  series_clear_owned(owned);
  series_set_owned(owned, face, word);
}

FacetStep common_facet_change(const Cell& face, const Cell& word, const Cell& old_value, const Cell& new_value,
                               const Cell& kinds) {
  if (truthy(system_field({"view", "debug?"}))) return FacetStep::full;
  if (is_any_word(cell_type(word)) && cell_type(kinds) == Type::map) {
    Cell key = word;
    key.header = (key.header & ~0xFFu) | static_cast<uint32_t>(Type::word);
    const Cell kind = map_get(kinds, key, false);
    // the kinds are the map's own lowercase words: their spelling is compared, nothing interned
    const std::string_view spelling = cell_type(kind) == Type::word ? symbol_name(kind.w2) : std::string_view();
    if (spelling == "quiet") return FacetStep::done;
    if (spelling == "geometry") {
      if (values_equal(old_value, new_value)) return FacetStep::done;
    } else if (cell_type(kind) != Type::none) {
      return FacetStep::full;
    }
  }
  const bool same_image = cell_type(new_value) == Type::image && new_value.w1 == old_value.w1 && new_value.w2 == old_value.w2;
  if (cell_type(old_value) == Type::image && !same_image) return FacetStep::full;
  const Cell relations = system_field({"reactivity", "relations"});
  if (cell_type(relations) != Type::block || relations.w1 < block_total_cells(relations)) return FacetStep::full;
  own_facet(face, word, old_value, new_value);
  return flag_facet(face, word) ? FacetStep::show : FacetStep::done;
}

bool flag_facet(const Cell& face, const Cell& word) {
  mark_layout_stale(face);
  const Cell state = object_field(face, "state");
  if (cell_type(state) != Type::block) {
    if (names(object_field(face, "type"), "rich-text")) update_view_now(face);
    return false;
  }
  const int32_t slot = context_find_word(face.w1, word.w2, true);
  if (block_length(state) < 2 || slot < 0 || slot > 31) return false;
  Cell& bits = *block_cell_at(state, state.w1 + 1);
  const uint32_t pending = cell_type(bits) == Type::integer ? static_cast<uint32_t>(integer_value(bits)) : 0;
  integer_make_at(bits, static_cast<int32_t>(pending | (1u << slot)));
  if (!truthy(*block_cell_at(state, state.w1)) || !truthy(system_field({"view", "auto-sync?"}))) return false;
  if (!updates_alone(face, state)) return true;
  update_view_now(face);
  return false;
}

}  // namespace qel
