// compiled-block.cpp: checking a compiled block's cells against the blocks it covers, and
// letting compiled blocks go.
#include "evaluator/compiled-block.h"

#include <cstring>

#include "evaluator/eval-plan.h"
#include "evaluator/eval-support.h"
#include "runtime/series-buffer.h"

namespace qel {

namespace {

// Whether a cell still reads as its copy did: the same cell, or one that only gained a resolved
// slot (a word resolved since) or another new-line mark.
bool same_cell(const Cell& now, const Cell& then) {
  if (std::memcmp(&now, &then, sizeof(Cell)) == 0) return true;
  if (((now.header ^ then.header) & ~kNewLineFlag) != 0 || now.w1 != then.w1 || now.w2 != then.w2) return false;
  return now.w3 == then.w3 || (then.w3 == kUnresolved && any_word_type(cell_type(then)));
}

}  // namespace

bool compiled_cells_match(const CompiledBlock& compiled) {
  // Parents come before the blocks they hold: a block is looked at only while the cell that
  // holds it in its parent is as it was, so it is alive.
  for (const CoveredBlock& block : compiled.blocks) {
    SeriesBuffer* buffer = series_buffer(block.cell.w2);
    if ((buffer->tail - buffer->head) / sizeof(Cell) != block.length) return false;
    const Cell* cells = buffer->head_cell();
    const Cell* copies = compiled.copies.data() + block.copy;
    if (std::memcmp(cells, copies, block.length * sizeof(Cell)) != 0)
      for (uint32_t i = 0; i < block.length; ++i)
        if (!same_cell(cells[i], copies[i])) return false;
    if (buffer->spare == 0) buffer->spare = kPlanSeen;
  }
  return true;
}

void release_compiled_block(CompiledBlock* compiled) {
  if (!compiled) return;
  ++compiled_generation;
  if (compiled->pins == 0)
    delete compiled;
  else
    compiled->retired = true;
}

}  // namespace qel
