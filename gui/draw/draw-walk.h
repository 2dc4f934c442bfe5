// draw-walk.h: walking a draw block: the cursor over its cells, the readers of the argument
// classes (each refusing, with draw-invalid at the value, what does not fit) and the errors.
//
// The walk never evaluates and reaches no safe point, so it reads the block's cells where they
// stand; words of colours, images and fonts are fetched. Positions are indexes in the block.
#pragma once

#include <cstdint>
#include <optional>
#include <span>

#include "gui/draw/draw-context.h"
#include "gui/draw/draw-values.h"
#include "gui/draw/draw-words.h"
#include "runtime/cycle-guard.h"
#include "runtime/error-catalog.h"
#include "runtime/series-buffer.h"

namespace qel {

// What ends a drawing quietly (system/view/silent?): the drawing pass takes it.
struct DrawStopped {};

// The draw dialect's own fault, made once as a constant (an immediate function cannot stand in a
// default argument for every compiler).
inline constexpr ErrorId kDrawInvalid = error_id("script", "draw-invalid");

// A cursor over a block of the dialect (or of rich-text styles): its cells, the readers of the
// argument classes and the errors at a position.
class DrawCursor {
 public:
  explicit DrawCursor(const Cell& block);

  const Cell& block() const { return block_; }
  int64_t tail() const { return tail_; }
  bool has(int64_t at) const { return at < tail_; }
  Cell& cell(int64_t at) const { return series_buffer(block_.w2)->head_cell()[at]; }

  // Class tests: false at the tail.
  bool point_at(int64_t at) const { return has(at) && is_point(cell(at)); }
  bool number_at(int64_t at) const { return has(at) && is_number(cell(at)); }
  bool type_at(int64_t at, Type type) const { return has(at) && cell_type(cell(at)) == type; }
  // The dialect's word at the position (a word! value), or none_.
  DrawWord word_at(int64_t at) const { return has(at) ? draw_word_of(cell(at)) : DrawWord::none_; }
  // The value a word! at the position holds; null for other values and words without a value.
  const Cell* word_value(int64_t at) const;
  // A colour: a tuple of 3 or 4 bytes, or a word holding one.
  std::optional<PackedColour> colour_at(int64_t at) const;
  // The value, or the value a word holds, when it is of the type; else null.
  const Cell* value_of_type(int64_t at, Type type) const;
  // How many points stand from the position on.
  int64_t points_from(int64_t at) const;

  // Readers: draw-invalid at the position when the value is missing or of another class.
  DrawPoint point(int64_t at) const;
  double number(int64_t at) const;
  double scale(int64_t at) const;  // a number or a percent!
  int32_t integer(int64_t at) const;
  PackedColour colour(int64_t at) const;
  // Values of the type from the position on: `minimum` at least, else draw-invalid where they end.
  std::span<const Cell> points(int64_t at, int64_t minimum) const;

  // Reports the value at the position as the block's fault (draw-invalid unless another id is
  // given): quietly ends the drawing when system/view/silent? is true, else raises the error
  // with the block at that position.
  [[noreturn]] void fail(int64_t at, ErrorId id = kDrawInvalid) const;

 private:
  Cell block_;
  int64_t tail_;
};

// The walk of a draw block: a cursor and the drawing pass's context.
class DrawWalk : public DrawCursor {
 public:
  DrawWalk(DrawContext& context, const Cell& block) : DrawCursor(block), context_(context) {}
  DrawContext& context() const { return context_; }

 private:
  DrawContext& context_;
};

// One level of a walk into a block (of draw or shape commands): the stack's headroom checked, a
// block met again inside itself refused (draw-infinite at it), the block on the runtime's cycle
// stack while the level lasts (1,000 levels raise internal too-deep).
class DrawLevel {
 public:
  explicit DrawLevel(const DrawCursor& walk);
  DrawLevel(const DrawLevel&) = delete;
  DrawLevel& operator=(const DrawLevel&) = delete;

 private:
  CyclePush push_;
};

// Sets the set-word at the position, quietly, to the block at the value after it, so a script
// can find and change the commands from there.
void mark_set_word(const DrawCursor& walk, int64_t at);

// Draws the block, from its index to its tail, and the blocks it holds, on the context.
// A block met again inside itself raises draw-infinite.
void interpret_draw_block(DrawContext& context, const Cell& block);

}  // namespace qel
