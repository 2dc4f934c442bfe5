// text-metrics.h: measures of laid-out text for the back ends' routines: the queries of
// text-box-metrics on a rich-text face and size-text of any face.
#pragma once

#include <pango/pango-font.h>

#include "runtime/cell.h"

namespace qel {

// A query of a rich-text face's layout, laid out again first when it is stale. Positions are
// 1-based characters, clamped to the text; points are pair! or point2D!, offset by where the
// layout stands in its box. 0: the caret's top-left at a position (point2D!, y at least 0);
// 6: that plus the caret box's width and height; 1: the caret nearest a point (integer!);
// 5: the character under a point; 2: the height of the line holding a position (float!, the
// line spacing included); 3: the text's size (point2D!, each line's width without its trailing
// white space); 4: the line count. A query of another number, or an argument of the wrong kind,
// is script invalid-arg.
Cell text_box_metrics(const Cell& face, const Cell& argument, int32_t query);

// The line count of another string laid out as the rich-text face lays out its own text (font,
// box, tabs, line spacing, styles), in a layout of its own: the face's stays as it is.
int32_t text_line_count(const Cell& face, const Cell& text);

// The size (point2D!) of the text in the face: base, rich-text, window and panel faces measure
// it in their font, wrapped at their width when their para wraps, and answer 0.98 of its width;
// other faces measure it in the font their widget draws with, unbounded, tabs every 8 characters.
Cell text_size(const Cell& face, const Cell& text);

// The font a native widget draws the face's text with; set by the native widgets' fonts. Until
// then the face's own font stands for it.
using WidgetFont = const PangoFontDescription* (*)(const Cell& face);
void set_widget_font(WidgetFont font);

}  // namespace qel
