// text-box-layout.h: the layout of a face's text in its box (its font, para and size; for rich
// text its tabs, line spacing and styles), kept with a rich-text face between uses.
//
// A rich-text face's `handles` facet is its layout cache: [the layout (a handle! to a resource
// of kind "layout", the same resource every time the face is laid out again), the target (the
// face's view, or the null handle for the shared text context), a copy of the text laid out, the
// stale flag (true: lay out again before answering a query)].
#pragma once

#include <memory>

#include "gui/text/text-layout.h"
#include "runtime/cell.h"

namespace qel {

// A layout made for a face that keeps none (it has no `handles` facet) lives here.
using SpareLayout = std::unique_ptr<TextLayout>;

// Whether the value is a face of type rich-text.
bool is_rich_text_face(const Cell& value);

// The alignment flags of a face's text: from its para object (align, v-align, wrap?), else rich
// text's default (top left, wrapping) or, for other faces, the centre both ways.
uint32_t text_box_flags(const Cell& face);

// Lays the face's text out again and answers the layout, clearing the stale flag. Styles it
// refuses raise draw-invalid at the value in its `data`; with system/view/silent? true they end
// the drawing in progress quietly, or, outside a drawing, only the styling.
TextLayout& lay_out_text_box(const Cell& face, SpareLayout& spare, bool drawing);

// Lays the text out in the layout as the face lays out its own: its font, box and styles.
void lay_out_face_text(const Cell& face, UnitText text, TextLayout& layout, bool drawing);

// The face's layout as it was last laid out, or laid out again (outside a drawing) when it is
// stale or has none.
TextLayout& current_text_box(const Cell& face, SpareLayout& spare);

// Marks a rich-text face's layout stale: its facets changed since.
void mark_layout_stale(const Cell& face);

}  // namespace qel
