// line-style.cpp: the line style, kept in the context and on its cairo context.
#include "gui/draw/line-style.h"

#include <algorithm>

namespace qel {

namespace {

// Where the miter of a join gets longer than this many line widths, the join is bevelled.
constexpr double kMiterLimit = 10;

// cairo's dashes are lengths in the drawing's space: the multiples times the width. At width 0
// the pen is hidden and there is nothing to dash.
void put_dashes(const DrawContext& context) {
  const LineStyle& line = context.state.line;
  if (line.dashes.empty() || line.width == 0) {
    libcairo.cairo_set_dash(context.cr, nullptr, 0, 0);
    return;
  }
  std::vector<double> lengths(line.dashes);
  for (double& length : lengths) length *= line.width;
  libcairo.cairo_set_dash(context.cr, lengths.data(), static_cast<int>(lengths.size()), 0);
}

}  // namespace

void set_line_width(DrawContext& context, double width) {
  DrawState& state = context.state;
  if (width == state.line.width) return;
  if (width == 0) {
    state.hidden_pen_kind = state.pen.kind;
    state.pen.kind = PaintKind::off;
  } else if (state.line.width == 0) {
    state.pen.kind = state.hidden_pen_kind;
  }
  state.line.width = width;
  libcairo.cairo_set_line_width(context.cr, width);
  if (!state.line.dashes.empty()) put_dashes(context);
}

void set_line_join(DrawContext& context, cairo_line_join_t join) {
  context.state.line.join = join;
  libcairo.cairo_set_line_join(context.cr, join);
}

void set_line_cap(DrawContext& context, cairo_line_cap_t cap) {
  context.state.line.cap = cap;
  libcairo.cairo_set_line_cap(context.cr, cap);
}

void set_line_pattern(DrawContext& context, std::vector<double> dashes) {
  if (std::all_of(dashes.begin(), dashes.end(), [](double length) { return length == 0; })) dashes.clear();
  context.state.line.dashes = std::move(dashes);
  put_dashes(context);
}

void set_anti_alias(DrawContext& context, bool on) {
  context.state.anti_alias = on;
  libcairo.cairo_set_antialias(context.cr, on ? CAIRO_ANTIALIAS_DEFAULT : CAIRO_ANTIALIAS_NONE);
}

void prepare_cairo_context(DrawContext& context) {
  const DrawState& state = context.state;
  // Paths of figures that cross themselves fill by the even-odd rule.
  libcairo.cairo_set_fill_rule(context.cr, CAIRO_FILL_RULE_EVEN_ODD);
  libcairo.cairo_set_line_width(context.cr, state.line.width);
  libcairo.cairo_set_line_join(context.cr, state.line.join);
  libcairo.cairo_set_line_cap(context.cr, state.line.cap);
  libcairo.cairo_set_miter_limit(context.cr, kMiterLimit);
  put_dashes(context);
  set_anti_alias(context, state.anti_alias);
  if (state.matrix_usable) {
    const cairo_matrix_t matrix = to_cairo(state.matrix);
    libcairo.cairo_set_matrix(context.cr, &matrix);
  }
}

}  // namespace qel
