// transforms.h: the transformations of the drawing and of the pen's and fill's paints, and
// clipping by rectangles.
//
// Every operation is put in front of the matrix in force (new = operation, then current), so an
// operation written later in a block acts on the coordinates first. A paint's matrix changes only
// for gradients and images; solid and absent paints ignore transformations.
#pragma once

#include "gui/draw/draw-context.h"

namespace qel {

enum class TransformTarget : uint8_t { drawing, pen, fill };

void apply_transform(DrawContext& context, TransformTarget target, const Matrix& operation);
void reset_matrix(DrawContext& context, TransformTarget target);
// Replaces the matrix by its inverse; a matrix without one stays as it is.
void invert_matrix(DrawContext& context, TransformTarget target);

// Narrows the clip to the rectangle between two corners, under the current matrix (a turned
// matrix clips to the turned rectangle). Under a matrix that is not usable, nothing is left.
void clip_rectangle(DrawContext& context, DrawPoint a, DrawPoint b);

}  // namespace qel
