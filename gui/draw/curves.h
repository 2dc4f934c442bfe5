// curves.h: arcs, Bezier curves and splines of the draw dialect.
#pragma once

#include <span>

#include "gui/draw/draw-context.h"
#include "runtime/cell.h"

namespace qel {

// The arc of the ellipse about the centre with the radii, from the begin angle through the sweep
// (degrees, clockwise on screen, measured as the angle of a point from the centre); `closed`
// makes a pie. A sweep of a full turn or more is the whole ellipse, shadows included. Paints
// are not fitted to it.
void draw_arc(DrawContext& context, DrawPoint centre, DrawPoint radii, double begin, double sweep, bool closed);

// One Bezier curve: three points make a quadratic one (raised to a cubic), four a cubic one.
// Stroked only.
void draw_curve(DrawContext& context, std::span<const Cell> points);

// A Catmull-Rom spline through the points, 25 lines a segment, closed back to the first point
// or open; filled when a fill is set. Two points make a line.
void draw_spline(DrawContext& context, std::span<const Cell> points, bool closed);

}  // namespace qel
