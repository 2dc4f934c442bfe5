// facet-change.cpp: ownership and change bits of facet assignments.
#include "gui/backend/facet-change.h"

#include <algorithm>
#include <optional>
#include <span>
#include <utility>

#include "datatypes/scalars/integer.h"
#include "datatypes/series/block-core.h"
#include "evaluator/interpreter.h"
#include "evaluator/library-values.h"
#include "evaluator/object.h"
#include "gui/backend/view-routines.h"
#include "gui/text/text-box-layout.h"
#include "runtime/action-lookup.h"
#include "runtime/contexts.h"
#include "runtime/ownership.h"
#include "runtime/root-block.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// The facets whose change takes more than the common steps, by what it takes: nothing more
// (quiet), nothing for an equal value (geometry), the pane's, a sub-object's link, the text or
// data of a text face, the items of a list (its selection kept within them), the selected item of
// a list (face-changed in face-model.qel); and the faces each rule concerns: every face, the
// faces whose text follows their data, the lists of items, the lists whose text follows the
// selected item, the faces with a state (whose sub-objects link back to them). A facet may have
// a rule for each kind of face: the first that concerns the face holds.
enum class FacetKind : uint8_t { quiet, geometry, pane, sub, text, data, items, selected, count };
constexpr const char* kKindNames[] = {"quiet", "geometry", "pane", "sub", "text", "data", "items", "selected"};
static_assert(std::size(kKindNames) == static_cast<size_t>(FacetKind::count));
enum class Concerns : uint8_t { every_face, text_faces, list_faces, listing_faces, live_faces };
struct FacetRule {
  const char* facet;
  FacetKind kind;
  Concerns concerns;
};
constexpr FacetRule kFacetRules[] = {
    {"state", FacetKind::quiet, Concerns::every_face},      {"extra", FacetKind::quiet, Concerns::every_face},
    {"size", FacetKind::geometry, Concerns::every_face},    {"offset", FacetKind::geometry, Concerns::every_face},
    {"pane", FacetKind::pane, Concerns::every_face},        {"font", FacetKind::sub, Concerns::live_faces},
    {"para", FacetKind::sub, Concerns::live_faces},         {"text", FacetKind::text, Concerns::text_faces},
    {"data", FacetKind::data, Concerns::text_faces},        {"data", FacetKind::items, Concerns::list_faces},
    {"selected", FacetKind::selected, Concerns::listing_faces}};
constexpr const char* kTextFaces[] = {"field", "text"};
constexpr const char* kListFaces[] = {"drop-list", "drop-down", "text-list"};
constexpr const char* kListingFaces[] = {"drop-list", "drop-down", "text-list", "field", "area"};

// The words the handler reads, interned once per runtime: a facet assignment is too frequent to
// intern its names each time.
struct FacetWords {
  uint32_t generation = 0;  // the root block's generation the ids were interned in
  uint32_t unowned[5];      // the facets that own nothing: font, para, edge, actors, extra (canonical)
  uint32_t ruled[std::size(kFacetRules)];  // the canonical symbols of kFacetRules' facets
  uint32_t kinds[std::size(kKindNames)];
  uint32_t text_faces[std::size(kTextFaces)];        // canonical symbols, as the lists above
  uint32_t list_faces[std::size(kListFaces)];
  uint32_t listing_faces[std::size(kListingFaces)];
  uint32_t type, state, pane, window, rich_text, view, debug_q, auto_sync_q, reactivity, relations;
  uint32_t extra, selected, moved, on_face_deep_change;
};
// The single words, by the field that keeps each.
constexpr std::pair<uint32_t FacetWords::*, const char*> kSingleWords[] = {
    {&FacetWords::type, "type"},           {&FacetWords::state, "state"},
    {&FacetWords::pane, "pane"},           {&FacetWords::window, "window"},
    {&FacetWords::rich_text, "rich-text"}, {&FacetWords::view, "view"},
    {&FacetWords::debug_q, "debug?"},      {&FacetWords::auto_sync_q, "auto-sync?"},
    {&FacetWords::reactivity, "reactivity"}, {&FacetWords::relations, "relations"},
    {&FacetWords::extra, "extra"},         {&FacetWords::selected, "selected"},
    {&FacetWords::moved, "moved"},         {&FacetWords::on_face_deep_change, "on-face-deep-change*"}};

// The canonical symbols of a list of names.
template <size_t N>
void intern_canonical(const char* const (&names)[N], uint32_t (&symbols)[N]) {
  for (size_t k = 0; k < N; ++k) symbols[k] = symbol_canonical(symbol_intern_cstring(names[k]));
}

const FacetWords& facet_words() {
  static FacetWords words;
  if (words.generation == root_block_generation()) return words;
  words.generation = root_block_generation();
  constexpr const char* kUnownedFacets[] = {"font", "para", "edge", "actors", "extra"};
  intern_canonical(kUnownedFacets, words.unowned);
  intern_canonical(kTextFaces, words.text_faces);
  intern_canonical(kListFaces, words.list_faces);
  intern_canonical(kListingFaces, words.listing_faces);
  for (size_t k = 0; k < std::size(kFacetRules); ++k) words.ruled[k] = symbol_canonical(symbol_intern_cstring(kFacetRules[k].facet));
  for (size_t k = 0; k < std::size(kKindNames); ++k) words.kinds[k] = symbol_intern_cstring(kKindNames[k]);
  for (const auto& [member, name] : kSingleWords) words.*member = symbol_intern_cstring(name);
  return words;
}

bool truthy(const Cell& value) {
  return cell_type(value) != Type::none && cell_type(value) != Type::unset &&
         !(cell_type(value) == Type::logic && value.w1 == 0);
}

// An object's field by its word's id; none when the value is no object or has no such field.
Cell field(const Cell& object, uint32_t symbol) {
  const Cell* cell = cell_type(object) == Type::object ? context_word_value_cell(symbol, object.w1) : nullptr;
  return cell ? *cell : make_cell(Type::none);
}

// Whether the face's type is one of the types (canonical symbols).
bool typed_among(const Cell& face, std::span<const uint32_t> types, const FacetWords& words) {
  const Cell type = field(face, words.type);
  if (!is_any_word(cell_type(type))) return false;
  const uint32_t symbol = symbol_canonical(type.w2);
  return std::find(types.begin(), types.end(), symbol) != types.end();
}

bool concerns(const Cell& face, Concerns which, const FacetWords& words) {
  switch (which) {
    case Concerns::every_face: return true;
    case Concerns::text_faces: return typed_among(face, words.text_faces, words);
    case Concerns::list_faces: return typed_among(face, words.list_faces, words);
    case Concerns::listing_faces: return typed_among(face, words.listing_faces, words);
    case Concerns::live_faces: return truthy(field(face, words.state));
  }
  return true;
}

// The rule the facet a word names follows on this face; none for a facet without rules of its
// own, or whose rule does not concern the face.
std::optional<FacetKind> facet_rule(const Cell& face, const Cell& word, const FacetWords& words) {
  if (!is_any_word(cell_type(word))) return std::nullopt;
  const uint32_t symbol = symbol_canonical(word.w2);
  for (size_t k = 0; k < std::size(kFacetRules); ++k)
    if (words.ruled[k] == symbol && concerns(face, kFacetRules[k].concerns, words)) return kFacetRules[k].kind;
  return std::nullopt;
}

bool names(const Cell& word, uint32_t symbol) {
  return is_any_word(cell_type(word)) && symbol_canonical(word.w2) == symbol_canonical(symbol);
}

// system/view/<name> or system/reactivity/<name>.
Cell system_field(uint32_t object, uint32_t name) { return field(field(library_value(LibraryValue::system), object), name); }

bool debugging(const FacetWords& words) { return truthy(system_field(words.view, words.debug_q)); }

bool same_block(const Cell& a, const Cell& b) {
  return cell_type(a) == Type::block && cell_type(b) == Type::block && a.w2 == b.w2;
}

// Whether show has nothing to do for the live face but send its bits: no pane to walk, no queued
// deep change to replay, no window to show, no trace to print.
bool updates_alone(const Cell& face, const Cell& state, const FacetWords& words, bool traced) {
  return cell_type(field(face, words.pane)) == Type::none && block_length(state) >= 3 &&
         cell_type(*block_cell_at(state, state.w1 + 2)) == Type::none && !names(field(face, words.type), words.window) &&
         !traced;
}

// flag_facet, told whether a trace is on.
bool flag_facet_traced(const Cell& face, const Cell& word, bool traced) {
  const FacetWords& words = facet_words();
  const bool rich_text = names(field(face, words.type), words.rich_text);
  if (rich_text) mark_layout_stale(face);
  const Cell state = field(face, words.state);
  if (cell_type(state) != Type::block) {
    if (rich_text) update_view_now(face);
    return false;
  }
  const int32_t slot = context_find_word(face.w1, word.w2, true);
  if (block_length(state) < 2 || slot < 0 || slot > 31) return false;
  Cell& bits = *block_cell_at(state, state.w1 + 1);
  const uint32_t pending = cell_type(bits) == Type::integer ? static_cast<uint32_t>(integer_value(bits)) : 0;
  integer_make_at(bits, static_cast<int32_t>(pending | (1u << slot)));
  if (!truthy(*block_cell_at(state, state.w1)) || !truthy(system_field(words.view, words.auto_sync_q))) return false;
  if (!updates_alone(face, state, words, traced)) return true;
  update_view_now(face);
  return false;
}

// Whether a change of the facet moves a list's selection, whether the list shows or not: a change
// of its items while an item is selected, or a move landing in them (which may bring back the item
// selected before the move took it out).
bool moves_selection(const Cell& face, const Cell& word, const Cell& action, const FacetWords& words) {
  return facet_rule(face, word, words) == FacetKind::items &&
         (cell_type(field(face, words.selected)) == Type::integer || names(action, words.moved));
}

// What on-face-deep-change* does first: a change inside a face without a state, or inside its
// state or extra, needs nothing, unless a trace, a rich text's layout (gone stale) or a list's
// selection asks for the call.
bool deep_change_needs_nothing(std::span<const Cell, 7> change, const Cell& state, const FacetWords& words) {
  const Cell& face = change[0];
  const Cell& word = change[1];
  if (debugging(words) || names(field(face, words.type), words.rich_text) || moves_selection(face, word, change[3], words))
    return false;
  return cell_type(state) == Type::none || names(word, words.state) || names(word, words.extra);
}

}  // namespace

void own_facet(const Cell& face, const Cell& word, const Cell& old_value, const Cell& new_value) {
  if (same_block(old_value, new_value)) return;
  Cell released = old_value;
  series_clear_owned(released);
  const uint32_t facet = is_any_word(cell_type(word)) ? symbol_canonical(word.w2) : 0;
  for (uint32_t unowned : facet_words().unowned)
    if (facet == unowned) return;
  Cell owned = new_value;
  series_clear_owned(owned);
  series_set_owned(owned, face, word);
}

Cell facet_kind(const Cell& face, const Cell& word) {
  const FacetWords& words = facet_words();
  const std::optional<FacetKind> kind = facet_rule(face, word, words);
  if (!kind) return make_cell(Type::none);
  return make_cell(Type::word, 0, words.kinds[static_cast<size_t>(*kind)], kUnresolved);
}

FacetStep common_facet_change(const Cell& face, const Cell& word, const Cell& old_value, const Cell& new_value) {
  const FacetWords& words = facet_words();
  if (debugging(words)) return FacetStep::full;
  if (const std::optional<FacetKind> kind = facet_rule(face, word, words)) {
    if (*kind == FacetKind::quiet) return FacetStep::done;
    if (*kind != FacetKind::geometry) return FacetStep::full;
    if (values_equal(old_value, new_value)) return FacetStep::done;
  }
  const bool same_image = cell_type(new_value) == Type::image && new_value.w1 == old_value.w1 && new_value.w2 == old_value.w2;
  if (cell_type(old_value) == Type::image && !same_image) return FacetStep::full;
  const Cell relations = system_field(words.reactivity, words.relations);
  if (cell_type(relations) != Type::block || relations.w1 < block_total_cells(relations)) return FacetStep::full;
  own_facet(face, word, old_value, new_value);
  return flag_facet_traced(face, word, false) ? FacetStep::show : FacetStep::done;
}

Cell facet_owner(const Cell& word) {
  if (!is_any_word(cell_type(word)) || word.w1 == 0 || context_kind(word.w1) != kObjectContext)
    return make_cell(Type::none);
  return context_owner(word.w1);
}

// The routine's arguments hold the values while the calls run; the face is held by its context.
void face_change(const Cell& face, const Cell& word, const Cell& old_value, const Cell& new_value) {
  const FacetStep step = common_facet_change(face, word, old_value, new_value);
  if (step == FacetStep::show) {
    call_function_with(library_value(LibraryValue::show), {&face, 1});
  } else if (step == FacetStep::full) {
    const Cell arguments[] = {face, word, old_value, new_value};
    call_function_with(library_value(LibraryValue::face_changed), arguments);
  }
}

void face_deep_change(std::span<const Cell, 7> change) {
  const FacetWords& words = facet_words();
  const Cell& face = change[0];
  const Cell state = field(face, words.state);
  if (deep_change_needs_nothing(change, state, words)) return;
  const Cell new_value = cell_type(change[4]) == Type::unset ? make_cell(Type::none) : change[4];
  const Cell arguments[] = {face,      change[1], change[2], change[3], new_value,
                            change[5], change[6], state,     make_cell(Type::logic, 0)};
  // named as the handler's own call of it was, so a trace of the calls still shows it
  const Cell name = global_add_word(words.on_face_deep_change);
  call_function_named(library_value(LibraryValue::on_face_deep_change), arguments, name, 0);
}

bool flag_facet(const Cell& face, const Cell& word) { return flag_facet_traced(face, word, debugging(facet_words())); }

}  // namespace qel
