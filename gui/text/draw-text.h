// draw-text.h: the draw dialect's `font` and `text`: text laid out by pango, drawn with cairo.
#pragma once

#include "gui/draw/draw-context.h"
#include "runtime/cell.h"

namespace qel {

// `font`: the font object's description becomes the font of strings; its colour, when it has
// one, becomes the text colour and stays so whatever the pen; without one the text colour
// follows the pen again.
void set_font(DrawContext& context, const Cell& font);

// `text` with a string: laid out unbounded in the context's font (the default font when none
// was set), its top-left at the point, in the text colour.
void draw_text_string(DrawContext& context, DrawPoint at, const Cell& text);

// `text` with a rich-text face: its layout (its styles applied) at the point, in the text
// colour where no style colours it; first the rectangle of its size filled with its colour when
// it has both, then its backdrops.
void draw_text_face(DrawContext& context, DrawPoint at, const Cell& face);

// A face's own text as its paint shows it: laid out in its box (its font and para; a base
// centred both ways by default; a rich-text face with its styles and backdrops) at its top-left,
// in the colour where no style colours it.
void paint_face_text(DrawContext& context, const Cell& face, PackedColour colour);

}  // namespace qel
