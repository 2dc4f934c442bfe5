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
  const Cell silent = system_field({"view", "silent?"});
  return cell_type(silent) == Type::logic && silent.w1 != 0;
}

}  // namespace

DrawWalk::DrawWalk(DrawContext& context, const Cell& block) : context_(context), block_(block), tail_(block_total_cells(block)) {}

const Cell* DrawWalk::word_value(int64_t at) const {
  if (!type_at(at, Type::word)) return nullptr;
  return word_value_quiet(cell(at));
}

std::optional<PackedColour> DrawWalk::colour_at(int64_t at) const {
  if (!has(at)) return std::nullopt;
  const Cell* value = cell_type(cell(at)) == Type::word ? word_value(at) : &cell(at);
  if (value == nullptr || !is_colour_tuple(*value)) return std::nullopt;
  return packed_colour(*value);
}

const Cell* DrawWalk::value_of_type(int64_t at, Type type) const {
  if (!has(at)) return nullptr;
  const Cell* value = cell_type(cell(at)) == Type::word ? word_value(at) : &cell(at);
  return value != nullptr && cell_type(*value) == type ? value : nullptr;
}

int64_t DrawWalk::points_from(int64_t at) const {
  int64_t count = 0;
  while (point_at(at + count)) ++count;
  return count;
}

DrawPoint DrawWalk::point(int64_t at) const {
  if (!point_at(at)) fail(at);
  return point_of(cell(at));
}

double DrawWalk::number(int64_t at) const {
  if (!number_at(at)) fail(at);
  return number_of(cell(at));
}

double DrawWalk::scale(int64_t at) const {
  if (!has(at) || !is_scale(cell(at))) fail(at);
  return number_of(cell(at));
}

int32_t DrawWalk::integer(int64_t at) const {
  if (!type_at(at, Type::integer)) fail(at);
  return integer_value(cell(at));
}

PackedColour DrawWalk::colour(int64_t at) const {
  const std::optional<PackedColour> colour = colour_at(at);
  if (!colour) fail(at);
  return *colour;
}

std::span<const Cell> DrawWalk::points(int64_t at, int64_t minimum) const {
  const int64_t count = points_from(at);
  if (count < minimum) fail(at + count);
  return {&cell(at), static_cast<size_t>(count)};
}

void DrawWalk::fail(int64_t at, ErrorId id) const {
  if (view_silent()) throw DrawStopped{};
  Cell position = block_;
  position.w1 = static_cast<uint32_t>(at);
  value_clear_flag_30(position);
  raise_error(id, position);
}

void interpret_draw_block(DrawContext& context, const Cell& block) {
  check_stack_headroom();
  DrawWalk walk(context, block);
  if (cycle_stack_contains(block.w2)) walk.fail(block.w1, error_id("script", "draw-infinite"));
  CyclePush level(block.w2);
  for (int64_t at = block.w1; at < walk.tail();) {
    Cell& cell = walk.cell(at);
    switch (cell_type(cell)) {
      case Type::word: {
        const DrawCommand command = draw_command(draw_word_of(cell));
        if (command == nullptr) walk.fail(at);
        at = command(walk, at);
        assert(libcairo.cairo_status(context.cr) == CAIRO_STATUS_SUCCESS);
        break;
      }
      case Type::set_word: {
        // The word is set, quietly, to the block at the value after it: a script can find and
        // change the commands from there.
        Cell here = block;
        here.w1 = static_cast<uint32_t>(at + 1);
        value_clear_flag_30(here);
        word_set_core(cell, here, cell.w1, false);
        ++at;
        break;
      }
      case Type::block: {
        const Cell nested = cell;
        interpret_draw_block(context, nested);
        ++at;
        break;
      }
      default:
        walk.fail(at);
    }
  }
}

}  // namespace qel
