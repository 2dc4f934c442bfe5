// shadows.h: the shadows that boxes, circles, ellipses and full arcs cast (`shadow`).
#pragma once

#include "gui/draw/draw-context.h"
#include "gui/draw/primitives.h"

namespace qel {

// `shadow` with an offset: the first shadow while none is on replaces them all, a further one
// adds to them. `shadow off`: none.
void add_shadow(DrawContext& context, const Shadow& shadow);
void shadows_off(DrawContext& context);

// Paints the figure's shadows, in the order they were given, where the figure is about to be
// drawn: each is the figure's alpha (as its paints and pen draw it), grown by the spread on each
// side, moved by the offset, blurred with a standard deviation of blur / 1.88 and painted in the
// shadow's colour. Only the part that can reach the target is made, so a huge figure costs no
// more than the target.
void draw_shadows(DrawContext& context, const Figure& figure);

}  // namespace qel
