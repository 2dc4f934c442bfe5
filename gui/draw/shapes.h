// shapes.h: the shape sub-dialect: paths of moves, lines, arcs and curves, which `shape` draws
// and `clip` with a block clips to.
//
// A word is a segment in absolute coordinates, a lit-word the same segment relative to the
// current point; a nested block continues the same path; set-words mark places as in draw
// blocks. Curves take their points in whole groups: a group cut short is refused at its first
// point, and nothing past the points is read.
#pragma once

#include "gui/draw/draw-context.h"
#include "runtime/cell.h"

namespace qel {

// The path of the block, filled (even-odd) and stroked with the context's paints.
void draw_shape(DrawContext& context, const Cell& block);

// Narrows the clip to the path of the block, every figure filled (winding). Under a matrix that
// is not usable, or with a coordinate that is not finite, nothing is left.
void clip_shape(DrawContext& context, const Cell& block);

}  // namespace qel
