// transforms.cpp: transformations and rectangle clips.
#include "gui/draw/transforms.h"

namespace qel {

namespace {

// The drawing's matrix, handed to cairo only when usable.
void set_drawing_matrix(DrawContext& context, const Matrix& matrix) {
  DrawState& state = context.state;
  state.matrix = matrix;
  state.matrix_usable = matrix_usable(matrix);
  if (!state.matrix_usable) return;
  const cairo_matrix_t cairo_matrix = to_cairo(matrix);
  libcairo.cairo_set_matrix(context.cr, &cairo_matrix);
}

// The paint a transformation acts on: a gradient's or an image's; none for other paints.
Paint* transformable_paint(DrawContext& context, TransformTarget target) {
  Paint& paint = target == TransformTarget::pen ? context.state.pen : context.state.fill;
  return paint.kind >= PaintKind::fixed_gradient ? &paint : nullptr;
}

// Sets the target's matrix to what `change` makes of it.
template <class Change>
void change_matrix(DrawContext& context, TransformTarget target, Change change) {
  if (target == TransformTarget::drawing) {
    set_drawing_matrix(context, change(context.state.matrix));
  } else if (Paint* paint = transformable_paint(context, target)) {
    paint->transform = change(paint->transform);
  }
}

}  // namespace

void apply_transform(DrawContext& context, TransformTarget target, const Matrix& operation) {
  change_matrix(context, target, [&](const Matrix& current) { return matrix_then(operation, current); });
}

void reset_matrix(DrawContext& context, TransformTarget target) {
  const Matrix reset = target == TransformTarget::drawing ? context.base : Matrix{};
  change_matrix(context, target, [&](const Matrix&) { return reset; });
}

void invert_matrix(DrawContext& context, TransformTarget target) {
  change_matrix(context, target, [](const Matrix& current) { return matrix_invert(current).value_or(current); });
}

void clip_rectangle(DrawContext& context, DrawPoint a, DrawPoint b) {
  const DrawBox box = box_of_corners(a, b);
  if (context.state.matrix_usable && is_finite(a) && is_finite(b))
    libcairo.cairo_rectangle(context.cr, box.left, box.top, box.width(), box.height());
  else
    libcairo.cairo_rectangle(context.cr, 0, 0, 0, 0);
  libcairo.cairo_clip(context.cr);
}

}  // namespace qel
