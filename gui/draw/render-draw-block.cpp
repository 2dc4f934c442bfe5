// render-draw-block.cpp: the drawing pass around the walk of a draw block.
#include "gui/draw/render-draw-block.h"

#include "datatypes/scalars/none.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/image.h"
#include "datatypes/series/series.h"
#include "gui/draw/cairo-library.h"
#include "gui/draw/draw-pass.h"
#include "gui/draw/draw-walk.h"
#include "gui/draw/draw-words.h"
#include "runtime/exits.h"
#include "runtime/services.h"

namespace qel {

namespace {

// Walks the block on an open pass; a quiet stop (silent?) ends the walk.
void walk(DrawContext& context, const Cell& block) {
  try {
    interpret_draw_block(context, block);
  } catch (const DrawStopped&) {
  }
}

void draw_in_pass(NodeId record, const Cell& block) {
  require_cairo();
  draw_words_ready();
  DrawContext context;
  ImageDrawPass pass(context, record);
  if (!pass.open()) return;
  walk(context, block);
}

// Runs the drawing; an error in it is printed once it has returned.
template <class Drawing>
void printing_errors(Drawing drawing) {
  const Caught caught = trap_errors(drawing);
  if (caught.taken != kThrowError) return;
  services().print(*stack_last_value());
  stack_drop(1);
}

}  // namespace

void render_draw_block(const Cell& image, const Cell& block, bool catch_mode) {
  const NodeId record = image.w2;
  if (cell_type(block) != Type::block || block_length(block) <= 0 || record == 0) return;
  if (!catch_mode) return draw_in_pass(record, block);
  // The pass has closed before the error is printed.
  printing_errors([&] { draw_in_pass(record, block); });
}

void render_draw_block_in(DrawContext& context, const Cell& block) {
  if (cell_type(block) != Type::block || block_length(block) <= 0) return;
  draw_words_ready();
  printing_errors([&] { walk(context, block); });
}

void draw_image(const Cell& image, const Cell& block) {
  if (image_cell_pixels(image) == 0) return;
  notified_change(image, SeriesChange::poke, kNoneCell, {-1, -1}, [&](bool) {
    render_draw_block(image, block, false);
    return ChangePlace{-1, -1};
  });
}

}  // namespace qel
