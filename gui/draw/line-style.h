// line-style.h: the line width, joins, caps and dashes of the pen, and anti-aliasing.
#pragma once

#include <vector>

#include "gui/draw/draw-context.h"

namespace qel {

// A width of 0 hides the pen until another width brings it back (line widths are finite and
// not negative: the dialect refuses others).
void set_line_width(DrawContext& context, double width);
void set_line_join(DrawContext& context, cairo_line_join_t join);
void set_line_cap(DrawContext& context, cairo_line_cap_t cap);
// Dash lengths in multiples of the line width (none, or only zeros: a solid line; the dialect
// refuses negative lengths).
void set_line_pattern(DrawContext& context, std::vector<double> dashes);
void set_anti_alias(DrawContext& context, bool on);

// Puts the context's line style, anti-aliasing, fill rule and matrix on its cairo context: a
// fresh one starts so.
void prepare_cairo_context(DrawContext& context);

}  // namespace qel
