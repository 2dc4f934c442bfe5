// draw-text.cpp: `font` and `text` on pango and cairo.
#include "gui/text/draw-text.h"

#include <cmath>

#include "evaluator/object.h"
#include "gui/draw/draw-values.h"
#include "gui/text/pango-library.h"
#include "gui/text/text-box-layout.h"
#include "gui/text/text-format.h"
#include "runtime/text/string-core.h"

namespace qel {

namespace {

// What the fill of a backdrop box covers: its left and top rounded, its width rounded, its
// height rounded up unless it is all but whole.
void fill_snapped(cairo_t* cr, double left, double top, double width, double height) {
  // Rounds left, top and width to the nearest whole number; the height gets 0.99 added before
  // truncation, so it rounds up unless it is within 0.01 of a whole number. For example, a height
  // of 14.3 becomes trunc(15.29) = 15, while 14.005 becomes trunc(14.995) = 14.
  libcairo.cairo_rectangle(cr, std::trunc(left + 0.5), std::trunc(top + 0.5), std::trunc(width + 0.5), std::trunc(height + 0.99));
}

// Fills the boxes of each backdrop's characters, line by line, behind the text at the origin.
void paint_backdrops(const DrawContext& context, TextLayout& layout, DrawPoint origin) {
  // With no backdrops, no line iterator is made.
  if (layout.backdrops().empty()) return;
  cairo_t* cr = context.cr;
  // Each backdrop gets one path of its own: the boxes from all of its lines are gathered, then
  // filled once in its colour.
  for (const Backdrop& backdrop : layout.backdrops()) {
    const Rgba c = rgba_of(backdrop.colour);
    libcairo.cairo_set_source_rgba(cr, c.r, c.g, c.b, c.a);
    libcairo.cairo_new_path(cr);
    PangoLayoutIter* lines = libpango.pango_layout_get_iter(layout.layout());
    do {
      const PangoLayoutLine* line = libpango.pango_layout_iter_get_line_readonly(lines);
      // Clamps the backdrop's byte range to this line. For example, a backdrop 3..20 over a line
      // starting at 10 with length 8 becomes 10..18.
      const int start = std::max<int>(int(backdrop.start), line->start_index);
      const int end = std::min<int>(int(backdrop.end), line->start_index + line->length);
      // Inside a do-while, `continue` jumps to the loop condition, so the iterator still moves on
      // to the next line.
      if (start >= end) continue;
      PangoRectangle logical;
      // The logical extents give the line's top and height in pango units; `pixels` converts them.
      libpango.pango_layout_iter_get_line_extents(lines, nullptr, &logical);
      int* ranges = nullptr;
      int count = 0;
      // This yields `count` pairs of start and end x positions in pango units; a range split by
      // direction changes gives several pairs.
      libpango.pango_layout_line_get_x_ranges(const_cast<PangoLayoutLine*>(line), start, end, &ranges, &count);
      for (int k = 0; k < count; ++k)
        fill_snapped(cr, origin.x + pixels(ranges[2 * k]), origin.y + pixels(logical.y), pixels(ranges[2 * k + 1] - ranges[2 * k]),
                     pixels(logical.height));
      // The ranges are allocated by pango and released through GLib's `g_free`.
      libgobject.g_free(ranges);
    } while (libpango.pango_layout_iter_next_line(lines));
    libpango.pango_layout_iter_free(lines);
    libcairo.cairo_fill(cr);
  }
}

// Draws the layout with its top-left at the origin, in the text colour where no style colours it.
void show(const DrawContext& context, TextLayout& layout, DrawPoint origin) {
  const Rgba c = rgba_of(context.state.text_colour);
  // This colour applies wherever no foreground attribute in the layout overrides it.
  libcairo.cairo_set_source_rgba(context.cr, c.r, c.g, c.b, c.a);
  libcairo.cairo_new_path(context.cr);
  // `pango_cairo_show_layout` places the layout's top-left at the current point set here.
  libcairo.cairo_move_to(context.cr, origin.x, origin.y);
  libpangocairo.pango_cairo_show_layout(context.cr, layout.layout());
  // Clears the path again, so the current point left by showing the layout does not carry into
  // later drawing.
  libcairo.cairo_new_path(context.cr);
}

// Adds the layout's own offset to the point. For example, at (10,20) with offset (5,0) gives
// (15,20).
DrawPoint placed(TextLayout& layout, DrawPoint at) {
  const DrawPoint offset = layout.offset();
  return {at.x + offset.x, at.y + offset.y};
}

// The face's layout at the point: its backdrops, then its text.
void show_text_box(DrawContext& context, TextLayout& layout, DrawPoint at) {
  const DrawPoint origin = placed(layout, at);
  // Backdrops are painted first so that the text lies on top of them.
  paint_backdrops(context, layout, origin);
  show(context, layout, origin);
}

}  // namespace

void set_font(DrawContext& context, const Cell& font) {
  DrawState& state = context.state;
  state.text_format = font_description(font);
  const Cell colour = object_field(font, "color");
  // Without a colour tuple, the text colour copies the pen's colour as it is at this moment.
  state.text_colour_locked = is_colour_tuple(colour);
  state.text_colour = state.text_colour_locked ? packed_colour(colour) : state.pen.colour;
}

void draw_text_string(DrawContext& context, DrawPoint at, const Cell& text) {
  // One layout, reused for every string and never freed; it is laid out again on each call.
  static TextLayout* strings = new TextLayout();
  const PangoFontDescription* font = context.state.text_format ? context.state.text_format : default_font_description();
  strings->lay_out(string_text(text), font, TextBox{});
  // The string is laid out even when nothing is drawn: an unusable matrix or a non-finite point
  // only skips `show`.
  if (context.state.matrix_usable && is_finite(at)) show(context, *strings, placed(*strings, at));
}

void draw_text_face(DrawContext& context, DrawPoint at, const Cell& face) {
  SpareLayout spare;
  // Laying out comes before the check below, so a rich-text face's cache is refreshed even when
  // nothing is drawn. With `drawing` true, a stopped styling ends the drawing.
  TextLayout& layout = lay_out_text_box(face, spare, true);
  if (!context.state.matrix_usable || !is_finite(at)) return;
  const Cell colour = object_field(face, "color"), size = object_field(face, "size");
  if (is_colour_tuple(colour) && is_point(size) && is_finite(point_of(size))) {
    const DrawPoint extent = point_of(size);
    const Rgba c = rgba_of(packed_colour(colour));
    libcairo.cairo_set_source_rgba(context.cr, c.r, c.g, c.b, c.a);
    libcairo.cairo_new_path(context.cr);
    // The background rectangle starts at the given point, not at the offset origin the text uses.
    libcairo.cairo_rectangle(context.cr, at.x, at.y, extent.x, extent.y);
    libcairo.cairo_fill(context.cr);
  }
  show_text_box(context, layout, at);
}

void paint_face_text(DrawContext& context, const Cell& face, PackedColour colour) {
  SpareLayout spare;
  TextLayout& layout = lay_out_text_box(face, spare, true);
  // The colour is set only for this paint, then reset to 0 rather than to the earlier value.
  context.state.text_colour = colour;
  show_text_box(context, layout, {0, 0});
  context.state.text_colour = 0;
}

}  // namespace qel
