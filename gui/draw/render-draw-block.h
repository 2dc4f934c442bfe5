// render-draw-block.h: drawing a draw block on an image: the entries the back ends call.
#pragma once

#include "gui/draw/draw-context.h"
#include "runtime/cell.h"

namespace qel {

// Draws the block on the image in one drawing pass, which closes however the drawing ends.
// Nothing happens when the block is not a block!, is empty, or the image has no pixels. An error
// in the block ends the drawing, what was drawn before it staying: with system/view/silent?
// true quietly; in catch mode (painting) it is printed; otherwise it is raised. Loads cairo at
// the first drawing (internal not-here when it is missing).
void render_draw_block(const Cell& image, const Cell& block, bool catch_mode);

// Draws the block on a pass already open (a face's paint, and draw-face during it) in catch
// mode: an error ends this block's drawing and is printed; the pass goes on. Nothing happens
// when the block is not a block! or is empty.
void render_draw_block_in(DrawContext& context, const Cell& block);

// The work of system/view/platform/draw-image: the block drawn on the image, which an owner
// hears of as one change (poke, -1, -1) around the drawing. An image without pixels is left alone.
void draw_image(const Cell& image, const Cell& block);

}  // namespace qel
