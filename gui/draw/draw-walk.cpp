// draw-walk.cpp: the walk of a draw block and its argument readers.
#include "gui/draw/draw-walk.h"

#include <cassert>

#include "datatypes/series/block-core.h"
#include "evaluator/eval-support.h"
#include "evaluator/library-values.h"
#include "gui/draw/draw-commands.h"
#include "runtime/contexts.h"
#include "runtime/cycle-guard.h"
#include "runtime/error-raise.h"
#include "runtime/language-thread.h"

namespace qel {

namespace {

bool view_silent() {
  // Silence holds only when system/view/silent? is a logic! value set to true; any other type
  // counts as not silent.
  const Cell silent = system_field({"view", "silent?"});
  return cell_type(silent) == Type::logic && silent.w1 != 0;
}

}  // namespace

// `tail_` is the block's total cell count, the end of the walk whatever the block's index.
DrawCursor::DrawCursor(const Cell& block) : block_(block), tail_(block_total_cells(block)) {}

const Cell* DrawCursor::word_value(int64_t at) const {
  if (!type_at(at, Type::word)) return nullptr;
  return word_value_quiet(cell(at));
}

std::optional<PackedColour> DrawCursor::colour_at(int64_t at) const {
  if (!has(at)) return std::nullopt;
  // A word is resolved quietly to its value. A word with no value, or a value that is not a colour
  // tuple, gives nullopt rather than an error.
  const Cell* value = cell_type(cell(at)) == Type::word ? word_value(at) : &cell(at);
  if (value == nullptr || !is_colour_tuple(*value)) return std::nullopt;
  return packed_colour(*value);
}

const Cell* DrawCursor::value_of_type(int64_t at, Type type) const {
  if (!has(at)) return nullptr;
  const Cell* value = cell_type(cell(at)) == Type::word ? word_value(at) : &cell(at);
  return value != nullptr && cell_type(*value) == type ? value : nullptr;
}

// Counts consecutive points from `at` and stops at the first non-point or the tail; the result is
// 0 when `at` holds none.
int64_t DrawCursor::points_from(int64_t at) const {
  int64_t count = 0;
  while (point_at(at + count)) ++count;
  return count;
}

DrawPoint DrawCursor::point(int64_t at) const {
  if (!point_at(at)) fail(at);
  return point_of(cell(at));
}

double DrawCursor::number(int64_t at) const {
  if (!number_at(at)) fail(at);
  return number_of(cell(at));
}

double DrawCursor::scale(int64_t at) const {
  if (!has(at) || !is_scale(cell(at))) fail(at);
  return number_of(cell(at));
}

int32_t DrawCursor::integer(int64_t at) const {
  if (!type_at(at, Type::integer)) fail(at);
  return integer_value(cell(at));
}

PackedColour DrawCursor::colour(int64_t at) const {
  const std::optional<PackedColour> colour = colour_at(at);
  if (!colour) fail(at);
  return *colour;
}

std::span<const Cell> DrawCursor::points(int64_t at, int64_t minimum) const {
  const int64_t count = points_from(at);
  // Fails at the first cell that is not a point, for example at + 1 when `line` has one point. The
  // span covers the counted cells in place.
  if (count < minimum) fail(at + count);
  return {&cell(at), static_cast<size_t>(count)};
}

void DrawCursor::fail(int64_t at, ErrorId id) const {
  // When silent, the error is replaced by a `DrawStopped` throw that stops the drawing.
  if (view_silent()) throw DrawStopped{};
  Cell position = block_;
  // The error's position is a copy of the block whose index is the failing cell.
  position.w1 = static_cast<uint32_t>(at);
  value_clear_flag_30(position);
  raise_error(id, position);
}

namespace {

// The check runs before the push: a block met inside itself is refused, not entered again.
NodeId entered(const DrawCursor& walk) {
  check_stack_headroom();
  // The cycle check runs on the block's node, so a block that contains itself fails at its own
  // index.
  if (cycle_stack_contains(walk.block().w2)) walk.fail(walk.block().w1, error_id("script", "draw-infinite"));
  return walk.block().w2;
}

}  // namespace

DrawLevel::DrawLevel(const DrawCursor& walk) : push_(entered(walk)) {}

void mark_set_word(const DrawCursor& walk, int64_t at) {
  Cell here = walk.block();
  // The set-word is given the walked block positioned at the next cell: a set-word at index 4
  // gives index 5.
  here.w1 = static_cast<uint32_t>(at + 1);
  value_clear_flag_30(here);
  Cell& word = walk.cell(at);
  word_set_core(word, here, word.w1, false);
}

void interpret_draw_block(DrawContext& context, const Cell& block) {
  DrawWalk walk(context, block);
  DrawLevel level(walk);
  // The walk starts at the block's index rather than its head. Each command returns where the next
  // one starts.
  for (int64_t at = block.w1; at < walk.tail();) {
    Cell& cell = walk.cell(at);
    switch (cell_type(cell)) {
      case Type::word: {
        const DrawCommand command = draw_command(draw_word_of(cell));
        if (command == nullptr) walk.fail(at);
        at = command(walk, at);
        // Commands rely on cairo never entering an error state, as the context's matrix handling
        // promises.
        assert(libcairo.cairo_status(context.cr) == CAIRO_STATUS_SUCCESS);
        break;
      }
      case Type::set_word:
        mark_set_word(walk, at);
        ++at;
        break;
      case Type::block: {
        // The nested block is drawn without saving the state, unlike `push`, so its transforms,
        // clips and pens stay after it ends.
        const Cell nested = cell;
        interpret_draw_block(context, nested);
        ++at;
        break;
      }
      default:
        // Any other value, such as a bare point or number between commands, fails at its position.
        walk.fail(at);
    }
  }
}

}  // namespace qel
