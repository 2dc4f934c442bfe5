// cursors.cpp: the pointer's shape over a face (cursors.h).
#include "gui/backend-gtk/cursors.h"

#include "evaluator/object.h"
#include "gui/backend-gtk/facet-apply.h"
#include "gui/backend-gtk/image-pixels.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

struct CursorWord {
  const char* word;
  const char* name;
};
// Entries are scanned in order and the first canonical match wins; resize-ew and resize-we both
// give "ew-resize".
constexpr CursorWord kCursorWords[] = {{"I-beam", "text"},         {"hand", "pointer"},       {"cross", "crosshair"},
                                       {"resize-ns", "ns-resize"}, {"resize-ew", "ew-resize"}, {"resize-we", "ew-resize"}};
constexpr const char* kOtherCursor = "default";

// Each entry's word is interned and its canonical symbol compared with the word's own, so
// spellings with the same canonical symbol match; a word in no entry gives kOtherCursor.
const char* cursor_name(const Cell& word) {
  for (const CursorWord& entry : kCursorWords)
    if (symbol_canonical(word.w2) == symbol_canonical(symbol_intern_cstring(entry.word))) return entry.name;
  return kOtherCursor;
}

}  // namespace

void set_cursor_from_options(GtkState& state, FaceView& view, const Cell& face) {
  const Cell options = object_field(face, "options");
  // Options that are not a block count as no cursor, which leads to the last branch: an empty name
  // with no image.
  const Cell cursor = cell_type(options) == Type::block ? option_value(options, "cursor") : make_cell(Type::none);
  // An image with pixels wins over the name, which is left empty; a word passes only its looked-up
  // name.
  if (has_pixels(cursor))
    with_image_pixels(cursor, [&](const ImagePixels& image) { state.module->set_cursor(view, "", &image); });
  else if (cell_type(cursor) == Type::word)
    state.module->set_cursor(view, cursor_name(cursor), nullptr);
  else
    state.module->set_cursor(view, "", nullptr);
}

}  // namespace qel
