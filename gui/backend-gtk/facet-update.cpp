// facet-update.cpp: in-place changes of series facets (facet-update.h).
#include "gui/backend-gtk/facet-update.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "datatypes/scalars/float.h"
#include "datatypes/scalars/integer.h"
#include "datatypes/scalars/logic.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/change-case.h"
#include "datatypes/series/series.h"
#include "evaluator/object.h"
#include "gui/backend-gtk/facet-apply.h"
#include "gui/backend-gtk/widget-data.h"
#include "gui/backend-gtk/widget-kinds.h"
#include "runtime/gc-root.h"
#include "runtime/root-block.h"
#include "runtime/series.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

bool is_word(const Cell& word, const char* name) {
  return cell_type(word) == Type::word && symbol_canonical(word.w2) == symbol_canonical(symbol_intern_cstring(name));
}

// --- the changes, as the series tells them (datatypes/series: series_change_word)

// The canonical symbols of the change words, announced (done false) or done, interned once a
// boot: every change of a shown series asks which it is.
const std::array<uint32_t, kSeriesChangeCount>& change_symbols(bool done) {
  static std::array<std::array<uint32_t, kSeriesChangeCount>, 2> symbols{};
  static uint32_t generation = 0;
  if (generation != root_block_generation()) {
    generation = root_block_generation();
    for (size_t k = 0; k < kSeriesChangeCount; ++k)
      for (const bool told_done : {false, true})
        symbols[told_done][k] = symbol_canonical(symbol_intern_cstring(series_change_word(static_cast<SeriesChange>(k), told_done)));
  }
  return symbols[done];
}

// Which series change the word tells, announced (done false) or done; none for another word.
std::optional<SeriesChange> told_change(const Cell& word, bool done) {
  if (cell_type(word) != Type::word) return std::nullopt;
  const std::array<uint32_t, kSeriesChangeCount>& symbols = change_symbols(done);
  const auto found = std::find(symbols.begin(), symbols.end(), symbol_canonical(word.w2));
  if (found == symbols.end()) return std::nullopt;
  return static_cast<SeriesChange>(found - symbols.begin());
}

// What a change done does to a list's items: the items it announced taking go then, and those it
// made come after (a rewrite in place does both); anything else rebuilds the list.
enum class ItemEdit : uint8_t { takes, makes, takes_then_makes, clears, rebuilds };
// What a change done does to a text: it grows it where it was made, shrinks it there, rewrites
// characters in place, or moves them about the text (the whole text then).
enum class TextEdit : uint8_t { grows, shrinks, rewrites, spreads };

// Each series change's edits, in SeriesChange order: adding a change to the series' table asks
// for its row here.
struct ChangeEdits {
  ItemEdit items;
  TextEdit text;
};
constexpr ChangeEdits kChangeEdits[] = {
    {ItemEdit::rebuilds, TextEdit::rewrites},          // random
    {ItemEdit::clears, TextEdit::shrinks},             // clear
    {ItemEdit::takes_then_makes, TextEdit::rewrites},  // poke
    {ItemEdit::takes, TextEdit::shrinks},              // remove
    {ItemEdit::takes_then_makes, TextEdit::rewrites},  // reverse
    {ItemEdit::takes, TextEdit::shrinks},              // take
    {ItemEdit::takes_then_makes, TextEdit::spreads},   // move
    {ItemEdit::makes, TextEdit::grows},                // append
    {ItemEdit::makes, TextEdit::grows},                // insert
    {ItemEdit::rebuilds, TextEdit::rewrites},          // change
    {ItemEdit::rebuilds, TextEdit::spreads},           // put (an absent key comes too, unnamed)
    {ItemEdit::rebuilds, TextEdit::rewrites},          // sort
    {ItemEdit::rebuilds, TextEdit::rewrites},          // swap
    {ItemEdit::rebuilds, TextEdit::rewrites},          // trim
};
static_assert(std::size(kChangeEdits) == kSeriesChangeCount);

const ChangeEdits& edits_of(SeriesChange change) { return kChangeEdits[static_cast<size_t>(change)]; }

// What the word tells a text: a series change done, or a change of case (told once, when done).
std::optional<TextEdit> told_text_edit(const Cell& word) {
  if (const std::optional<SeriesChange> change = told_change(word, true)) return edits_of(*change).text;
  if (is_word(word, case_change_word(Case::upper)) || is_word(word, case_change_word(Case::lower))) return TextEdit::rewrites;
  return std::nullopt;
}

// The string-like values of data's cells [from, to) (positions in the whole block) as items.
std::vector<std::string> items_between(const Cell& data, int64_t from, int64_t to) {
  std::vector<std::string> items;
  for (int64_t at = from; at < std::min(to, block_total_cells(data)); ++at)
    if (const Cell& item = *block_cell_at(data, at); is_string_like(item)) items.push_back(facet_text(item));
  return items;
}

// Leaves the change bit of the facet clear: the widget follows the change already.
void clear_bit(const Cell& face, uint32_t bit) {
  const Cell state = object_field(face, "state");
  if (cell_type(state) != Type::block || block_length(state) < 2) return;
  Cell* bits = block_cell_at(state, state.w1 + 1);
  if (cell_type(*bits) == Type::integer) integer_make_at(*bits, static_cast<int32_t>(static_cast<uint32_t>(integer_value(*bits)) & ~bit));
}

// A list follows its data where it changed: the items of a range removed as a change that takes
// them is announced, the new values inserted once a change that makes them is done, an item
// string edited in place at its own position. The change's index is its place in the whole block
// (a move's, where its values landed); one before the data's index shifts the values the list shows
// as one made at the index would. Answers false for what it does not follow (a sort rebuilds the
// list through update-view).
bool edit_list(GtkState& state, FaceView& view, const FacetChange& change) {
  const Cell data = object_field(change.owner, "data");
  if (!is_list_data(data)) return false;
  int64_t from = std::max<int64_t>(change.index, data.w1);
  const int64_t part = std::max(change.part, 0);
  const int64_t total = block_total_cells(data);
  if (is_string_like(change.target)) {
    if (change.index != from || from >= total || !is_string_like(*block_cell_at(data, from))) return true;
    state.module->edit_items(view, list_items_before(data, from), 1, items_between(data, from, from + 1));
    return true;
  }
  const auto takes_items = [&](int64_t to) {
    const auto removed = static_cast<int32_t>(items_between(data, from, to).size());
    state.module->edit_items(view, list_items_before(data, from), removed, {});
    return true;
  };
  if (const std::optional<SeriesChange> announced = told_change(change.action, false)) {
    const ItemEdit edit = edits_of(*announced).items;
    if (edit == ItemEdit::clears) return takes_items(total);
    if (edit == ItemEdit::takes || edit == ItemEdit::takes_then_makes) return takes_items(from + part);
    return false;
  }
  if (const std::optional<SeriesChange> done = told_change(change.action, true)) {
    const ItemEdit edit = edits_of(*done).items;
    if (edit != ItemEdit::makes && edit != ItemEdit::takes_then_makes) return false;
    state.module->edit_items(view, list_items_before(data, from), 0, items_between(data, from, from + part));
    return true;
  }
  return false;
}

// Whether the face has deep changes queued for its next show (auto-sync off): its widget does
// not show them yet.
bool changes_queued(const Cell& face) {
  const Cell state = object_field(face, "state");
  if (cell_type(state) != Type::block || block_length(state) < 3) return false;
  const Cell& queue = *block_cell_at(state, state.w1 + 2);
  return cell_type(queue) == Type::block && block_length(queue) > 0;
}

// The characters of a widget's text an edit takes away from its place and the characters of the
// face's text it puts there.
struct TextPiece {
  int64_t removed = 0, inserted = 0;
};

// The piece a change of the text made, by its word told after it: `grown` characters more than the
// widget shows. An insertion puts what it grew by at the index, a removal takes what it shrank
// by, and a rewrite (a change, poke, reverse, sort, trim, case change ...) puts `part`
// characters in place of as many less what it grew by. nullopt for a change spread over the text
// (a move) or a word that tells no change done.
std::optional<TextPiece> text_piece(const FacetChange& change, int64_t grown, int64_t total) {
  switch (told_text_edit(change.action).value_or(TextEdit::spreads)) {
    case TextEdit::grows: return TextPiece{0, grown};
    case TextEdit::shrinks: return TextPiece{-grown, 0};
    case TextEdit::rewrites: {
      const int64_t written = std::clamp<int64_t>(change.part, 0, total - change.index);
      return TextPiece{written - grown, written};
    }
    case TextEdit::spreads: return std::nullopt;
  }
  return std::nullopt;
}

// A field's or area's widget follows a change of its text where the change was made, so that
// its caret, selection and view stay on the text around it (a log appended to keeps the user's
// place) and the change costs what it changed, not the whole text. The change's announcement
// needs nothing; once made, the piece replaces its place in the widget, and the selection the
// widget then holds is the face's. Answers false when the widget does not show the text as it
// was before the change (a change queued for the next show, another string given, a text the
// widget cut at a NUL, a user's edit the face has not heard of yet: the widget's count of edits
// is not the one it had when last in step), or for a change it does not follow: the whole text
// then.
bool edit_text(GtkState& state, FaceView& view, const FacetChange& change) {
  const Cell text = object_field(change.owner, "text");
  if (!is_string_like(text) || !is_string_like(change.target) || change.target.w2 != text.w2 || text.w2 != view.text_node ||
      changes_queued(change.owner))
    return false;
  const TextState widget = state.module->text_state(view);
  if (widget.edits != view.text_edits) return false;
  const int64_t from = series_clamped_index(text);  // the widget shows the text from its index
  const int64_t total = series_total_length(text);
  const int64_t shown = widget.length;
  const int64_t grown = total - from - shown;
  if (told_change(change.action, false)) return grown == 0;  // announced: the widget shows the text as it is
  const std::optional<TextPiece> piece = text_piece(change, grown, total);
  const int64_t at = change.index - from;
  if (!piece || at < 0 || piece->removed < 0 || piece->inserted < 0 || at + piece->removed > shown ||
      change.index + piece->inserted > total)
    return false;
  const std::string inserted = facet_text_part(text, change.index, piece->inserted);
  if (inserted.find('\0') != std::string::npos) return false;
  state.module->splice_text(view, static_cast<int32_t>(at), static_cast<int32_t>(piece->removed), inserted);
  const TextState after = state.module->text_state(view);
  if (after.length != total - from) return false;
  write_facet(change.owner, "selected", selection_value(after.start, after.end));
  return true;
}

// Faces entering a pane: shown under the owner and stacked in pane order. A tab panel's pages
// keep their visibility and place.
void enter_pane(GtkState& state, FaceView& owner, const FacetChange& change) {
  // the changes done that bring faces into a pane
  constexpr SeriesChange kEntering[] = {SeriesChange::insert, SeriesChange::append, SeriesChange::poke,
                                        SeriesChange::put,    SeriesChange::move,   SeriesChange::change};
  const std::optional<SeriesChange> done = told_change(change.action, true);
  if (owner.kind == ViewKind::tab_panel || !done || std::find(std::begin(kEntering), std::end(kEntering), *done) == std::end(kEntering))
    return;
  const Cell pane = object_field(change.owner, "pane");
  if (cell_type(pane) != Type::block) return;
  const int64_t from = std::max(change.index, 0);
  for (int64_t at = pane.w1 + from; at < std::min(pane.w1 + from + std::max(change.part, 0), block_total_cells(pane)); ++at) {
    const Cell& face = *block_cell_at(pane, at);
    FaceView* child = face_view_of(state.views, face);
    if (!child) continue;
    Cell shown;
    write_facet(face, "visible?", *logic_make_at(shown, true));
    state.module->adopt(owner, *child);
    state.module->set_visible(*child, true);
  }
  std::vector<FaceView*> children;
  for (int64_t at = pane.w1; at < block_total_cells(pane); ++at)
    if (FaceView* child = face_view_of(state.views, *block_cell_at(pane, at))) children.push_back(child);
  state.module->restack(owner, children);
}

double number_field(const Cell& object, const char* field, double fallback) {
  const Cell value = object_field(object, field);
  if (cell_type(value) == Type::integer) return integer_value(value);
  if (cell_type(value) == Type::float_ || cell_type(value) == Type::percent) return float_value(value);
  return fallback;
}

bool logic_field(const Cell& object, const char* field) {
  const Cell value = object_field(object, field);
  return cell_type(value) != Type::logic || logic_value(value);
}

}  // namespace

void update_scroller(GtkState& state, const Cell& scroller) {
  GcRoot<Cell> kept(scroller);
  FaceView* view = face_view_of(state.views, object_field(*kept, "parent"));
  if (!view) return;
  ScrollBar bar;
  bar.vertical = logic_field(*kept, "vertical?");
  // The scroller's positions run from min-size to max-size, both shown: the adjustment's upper
  // is one past the last, so that a page at max-size - page-size + 1 reaches the end.
  bar.lower = number_field(*kept, "min-size", 1);
  bar.upper = std::max(number_field(*kept, "max-size", bar.lower), bar.lower) + 1;
  bar.page = std::max(number_field(*kept, "page-size", 0), 0.0);
  bar.value = std::clamp(number_field(*kept, "position", bar.lower), bar.lower, bar.upper - 1);
  bar.visible = logic_field(*kept, "visible?");
  state.module->set_scroll_bar(*view, bar);
}

void update_facet(GtkState& state, const FacetChange& change) {
  GcRoot<Cell> owner(change.owner);
  FaceView* view = face_view_of(state.views, *owner);
  if (!view) return;
  if (is_word(change.word, "pane")) {
    enter_pane(state, *view, change);
    clear_bit(*owner, kPaneChanged);
    return;
  }
  const bool in_place = is_word(change.word, "data") &&
                        (view->kind == ViewKind::text_list || (is_list(view->kind) && change.part != 0));
  if (in_place && edit_list(state, *view, change)) {
    apply_selected_of(state, *view, *owner);  // the selection stays the face's
    clear_bit(*owner, kDataChanged);
    return;
  }
  if (is_word(change.word, "text") && (view->kind == ViewKind::area || view->kind == ViewKind::field) &&
      edit_text(state, *view, change)) {
    clear_bit(*owner, kTextChanged);
    return;
  }
  update_face_view(state, *owner);
}

}  // namespace qel
