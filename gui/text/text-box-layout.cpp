// text-box-layout.cpp: laying out faces' text, and the layout cache of rich-text faces.
#include "gui/text/text-box-layout.h"

#include "datatypes/scalars/handle.h"
#include "datatypes/scalars/logic.h"
#include "datatypes/series/block-core.h"
#include "evaluator/object.h"
#include "gui/backend/gui-core.h"
#include "gui/draw/draw-values.h"
#include "gui/draw/draw-walk.h"
#include "gui/draw/draw-words.h"
#include "gui/text/text-format.h"
#include "gui/text/text-styles.h"
#include "runtime/extres.h"
#include "runtime/series.h"
#include "runtime/contexts.h"
#include "runtime/text/string-core.h"

namespace qel {

namespace {

// Cache values, 0-based from the block's head: 0 layout handle, 1 target, 2 text copy, 3 stale
// flag.
constexpr int64_t kCacheLength = 4;  // layout, target, text, stale flag

// One alignment axis of a para: the flag of each word, and the default's.
uint32_t axis_flags(const Cell& word, const char* near, const char* middle, uint32_t middle_flag, const char* far,
                    uint32_t far_flag, uint32_t default_flag) {
  // The near word (left or top) sets no flag, since the absence of flags is that alignment. For
  // example, 'right gives `far_flag`, and any other value gives the default.
  if (is_word_spelled(word, near)) return 0;
  if (is_word_spelled(word, middle)) return middle_flag;
  if (is_word_spelled(word, far)) return far_flag;
  return default_flag;
}

// A number! facet's value (tabs, line-spacing), none for others.
std::optional<double> number_facet(const Cell& face, const char* name) {
  const Cell value = object_field(face, name);
  if (!is_number(value)) return std::nullopt;
  return number_of(value);
}

// A `size` that is not a point leaves the box at its defaults; a non-finite dimension becomes 0.
TextBox face_box(const Cell& face, bool rich) {
  TextBox box;
  const Cell size = object_field(face, "size");
  if (is_point(size)) {
    const DrawPoint extent = point_of(size);
    box.width = std::isfinite(extent.x) ? extent.x : 0;
    box.height = std::isfinite(extent.y) ? extent.y : 0;
  }
  box.flags = text_box_flags(face);
  // Tabs and line spacing are read only for rich text.
  if (rich) {
    box.tab_width = number_facet(face, "tabs");
    box.line_spacing = number_facet(face, "line-spacing");
  }
  return box;
}

// The layout a handle! holds: a live resource of kind "layout".
TextLayout* held_layout(const Cell& handle) {
  // Type, slot and kind are all checked before the slot's object is cast to a layout.
  if (cell_type(handle) != Type::handle || handle.w3 == kNoResourceSlot || extres_slot_kind(handle.w3) != layout_resource_kind())
    return nullptr;
  return static_cast<TextLayout*>(extres_slot_object(handle.w3));
}

// The face's cache block, made [none target none false] when it is none or too short; none when
// the face has no `handles` facet.
Cell* cache_of(const Cell& face) {
  Cell* handles = is_rich_text_face(face) ? object_field_cell(face, "handles") : nullptr;
  // An existing block of at least four values is kept as it is; none, a non-block or a shorter
  // block is replaced by a fresh one whose layout handle is the null handle.
  if (!handles || (cell_type(*handles) == Type::block && block_length(*handles) >= kCacheLength)) return handles;
  Cell block;
  block_make_at(block, kCacheLength);
  *block_append_fresh_slot(block) = make_cell(Type::none);
  handle_make_at(*block_append_fresh_slot(block), 0, HandleClass::none);
  *block_append_fresh_slot(block) = make_cell(Type::none);
  logic_make_at(*block_append_fresh_slot(block), false);
  handles = object_field_cell(face, "handles");
  *handles = block;
  return handles;
}

Cell& cache_item(const Cell& cache, int64_t n) { return *block_cell_at(cache, cache.w1 + n); }

// The stale flag: the cache's last value.
Cell& stale_flag(const Cell& cache) { return *block_cell_at(cache, block_total_cells(cache) - 1); }

// The layout the cache holds, or a new one put there in a resource slot of its own.
TextLayout& cached_layout(const Cell& cache) {
  // Reusing the held layout keeps the face on the same resource each time it is laid out again.
  if (TextLayout* held = held_layout(cache_item(cache, 0))) return *held;
  auto* made = new TextLayout();
  // A new layout gets a slot of kind "layout", and the handle at value 0 points to it.
  const uint32_t slot = extres_slot_acquire(made, layout_resource_kind());
  Cell& handle = *handle_make_at(cache_item(cache, 0), slot, HandleClass::rich_text);
  handle.w3 = slot;
  return *made;
}

// The face's view (state/1), or the null handle: the shared text context.
Cell target_of(const Cell& face) {
  const Cell state = object_field(face, "state");
  // Only a block whose first value is a handle supplies a target.
  if (cell_type(state) == Type::block && block_length(state) > 0 && cell_type(*block_cell_at(state, state.w1)) == Type::handle)
    return *block_cell_at(state, state.w1);
  Cell null;
  return *handle_make_at(null, 0, HandleClass::none);
}

void apply_face_styles(const Cell& face, TextLayout& layout, bool drawing) {
  const Cell font_colour = object_field(object_field(face, "font"), "color");
  const Cell data = object_field(face, "data");
  // A `data` block counts as styled only with more than one value.
  const bool styled = cell_type(data) == Type::block && block_length(data) > 1;
  if (cell_type(font_colour) != Type::tuple && !styled) return;
  PangoAttrList* attributes = layout.base_attributes();
  TextStyles styles(layout, attributes);
  struct ListRelease {
    PangoAttrList* list;
    TextLayout& layout;
    ~ListRelease() { layout.apply_styles(list); }  // what was styled before an error stays
  } applied{attributes, layout};
  // The font's colour is applied to the whole text first, so ranges styled from `data` afterwards
  // override it.
  if (cell_type(font_colour) == Type::tuple) {
    styles.select_all();
    styles.colour(packed_colour(font_colour));
  }
  if (!styled) return;
  try {
    interpret_text_styles(styles, data);
  } catch (const DrawStopped&) {
    if (drawing) throw;
  }
}

}  // namespace

bool is_rich_text_face(const Cell& value) {
  return cell_type(value) == Type::object && is_word_spelled(object_field(value, "type"), "rich-text");
}

uint32_t text_box_flags(const Cell& face) {
  const bool rich = is_rich_text_face(face);
  const Cell para = object_field(face, "para");
  // Without a para object, rich text gets wrapping with no alignment flags (top left), and other
  // faces get centring both ways.
  if (cell_type(para) != Type::object) return rich ? kAlignWrap : kAlignCentre | kAlignMiddle;
  const Cell wrap = object_field(para, "wrap?");
  // Only a logic false turns wrapping off; none, a missing value or any other type wraps.
  const bool wraps = cell_type(wrap) != Type::logic || wrap.w1 != 0;
  // For example, a rich-text face whose para has align 'center, no v-align and wrap? false gets
  // kAlignCentre | 0 | 0.
  return axis_flags(object_field(para, "align"), "left", "center", kAlignCentre, "right", kAlignRight, rich ? 0 : kAlignCentre) |
         axis_flags(object_field(para, "v-align"), "top", "middle", kAlignMiddle, "bottom", kAlignBottom,
                    rich ? 0 : kAlignMiddle) |
         (wraps ? kAlignWrap : 0);
}

void lay_out_face_text(const Cell& face, UnitText text, TextLayout& layout, bool drawing) {
  draw_words_ready();
  layout.lay_out(text, font_description(object_field(face, "font")), face_box(face, is_rich_text_face(face)));
  apply_face_styles(face, layout, drawing);
}

TextLayout& lay_out_text_box(const Cell& face, SpareLayout& spare, bool drawing) {
  const Cell text = object_field(face, "text");
  // Text that is not a string is laid out as empty text.
  const UnitText units = cell_type(text) == Type::string ? string_text(text) : UnitText{};
  const Cell* cache = cache_of(face);
  TextLayout* layout;
  // The target, a copy of the text and a cleared stale flag are recorded before laying out.
  if (cache) {
    layout = &cached_layout(*cache);
    cache_item(*cache, 1) = target_of(face);
    cache_item(*cache, 2) = cell_type(text) == Type::string ? string_from_text(units) : make_cell(Type::none);
    logic_make_at(stale_flag(*cache), false);
  } else {
    // The spare layout is made only once, and reused when the caller passes the same holder again.
    if (!spare) spare = std::make_unique<TextLayout>();
    layout = spare.get();
  }
  lay_out_face_text(face, units, *layout, drawing);
  return *layout;
}

TextLayout& current_text_box(const Cell& face, SpareLayout& spare) {
  const Cell handles = is_rich_text_face(face) ? object_field(face, "handles") : make_cell(Type::none);
  if (cell_type(handles) == Type::block && block_length(handles) >= kCacheLength) {
    const Cell& stale = stale_flag(handles);
    TextLayout* held = held_layout(cache_item(handles, 0));
    // The held layout is answered only when the stale flag is a logic false; otherwise the text is
    // laid out again with `drawing` false.
    if (held && cell_type(stale) == Type::logic && stale.w1 == 0) return *held;
  }
  return lay_out_text_box(face, spare, false);
}

void mark_layout_stale(const Cell& face) {
  const Cell handles = is_rich_text_face(face) ? object_field(face, "handles") : make_cell(Type::none);
  // Faces that are not rich text, or that have no cache block, are left alone.
  if (cell_type(handles) == Type::block && block_length(handles) > 0) logic_make_at(stale_flag(handles), true);
}

}  // namespace qel
