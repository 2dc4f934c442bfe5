// paints.cpp: solid paints and the source of each shape.
#include "gui/draw/paints.h"

#include <algorithm>

#include "gui/draw/gradients.h"

namespace qel {

namespace {

// The line width 0 hides the pen: its kind waits in hidden_pen_kind until a width comes back.
void put_pen_kind(DrawState& state, PaintKind kind) {
  if (state.line.width == 0) {
    state.hidden_pen_kind = kind;
    state.pen.kind = PaintKind::off;
  } else {
    state.pen.kind = kind;
  }
}

// A fitted extent: a shape without width or height spans one unit.
double fitted(double extent) { return extent > 0 ? extent : 1; }

// From the paint's own space to the drawing's for this shape: the fitted gradient's span, the
// paint's transform, then the move to the shape's corner (fitted and image paints only).
Matrix paint_to_drawing(const Paint& paint, const DrawBox& shape) {
  if (paint.kind == PaintKind::fixed_gradient) return paint.transform;
  Matrix span;
  if (paint.kind == PaintKind::fitted_gradient && paint.gradient == GradientShape::linear) {
    span = matrix_scale(fitted(shape.width()), 1, {});
  } else if (paint.kind == PaintKind::fitted_gradient && paint.gradient == GradientShape::radial) {
    const double radius = std::min(fitted(shape.width()), fitted(shape.height())) / 2;
    span = matrix_then(matrix_scale(radius, radius, {}), matrix_translate(fitted(shape.width()) / 2, fitted(shape.height()) / 2));
  }
  return matrix_then(matrix_then(span, paint.transform), matrix_translate(shape.left, shape.top));
}

}  // namespace

void set_pen_colour(DrawContext& context, std::optional<PackedColour> colour) {
  DrawState& state = context.state;
  if (!colour) {
    state.pen.kind = state.hidden_pen_kind = PaintKind::off;
    return;
  }
  if (!state.text_colour_locked) state.text_colour = *colour;
  if (state.pen.kind != PaintKind::solid) state.pen = Paint{};
  state.pen.colour = *colour;
  put_pen_kind(state, PaintKind::solid);
}

void set_fill_colour(DrawContext& context, std::optional<PackedColour> colour) {
  Paint& fill = context.state.fill;
  if (!colour) {
    fill.kind = PaintKind::off;
    return;
  }
  if (fill.kind != PaintKind::solid) fill = Paint{};
  fill.colour = *colour;
  fill.kind = PaintKind::solid;
}

void set_pen_paint(DrawContext& context, Paint paint) {
  const PaintKind kind = paint.kind;
  context.state.pen = std::move(paint);
  put_pen_kind(context.state, kind);
}

void set_fill_paint(DrawContext& context, Paint paint) { context.state.fill = std::move(paint); }

bool use_paint(DrawContext& context, const Paint& paint, const DrawBox& shape) {
  switch (paint.kind) {
    case PaintKind::off:
      return false;
    case PaintKind::solid: {
      const Rgba c = rgba_of(paint.colour);
      libcairo.cairo_set_source_rgba(context.cr, c.r, c.g, c.b, c.a);
      return true;
    }
    default:
      break;
  }
  if (paint.pattern.get() == nullptr) return false;
  if (paint.gradient == GradientShape::diamond) {
    const DrawBox box = paint.kind == PaintKind::fixed_gradient ? box_of_corners(paint.diamond_upper, paint.diamond_lower)
                                                                : DrawBox{0, 0, fitted(shape.width()), fitted(shape.height())};
    return use_diamond_gradient(context, paint, paint_to_drawing(paint, shape), box);
  }
  const std::optional<Matrix> drawing_to_paint = matrix_invert(paint_to_drawing(paint, shape));
  if (!drawing_to_paint) return false;
  const cairo_matrix_t matrix = to_cairo(*drawing_to_paint);
  libcairo.cairo_pattern_set_matrix(paint.pattern.get(), &matrix);
  libcairo.cairo_set_source(context.cr, paint.pattern.get());
  return true;
}

}  // namespace qel
