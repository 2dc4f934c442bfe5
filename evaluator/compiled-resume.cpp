// compiled-resume.cpp: a compiled run handed over to the general evaluator: each resume step
// finishes one construct around the point where the run stopped, innermost first, by the
// general evaluator's own tail of that construct.
#include "evaluator/compiled-resume.h"

#include "evaluator/conditional-natives.h"
#include "evaluator/eval-continue.h"
#include "evaluator/eval-support.h"
#include "evaluator/interpreter.h"

namespace qel {

namespace {

// The Code of a covered block at an index.
Code covered_code(const CompiledBlock& compiled, uint32_t block, uint32_t index, const Cell& entry) {
  const CoveredBlock& covered = compiled.blocks[block];
  // Block 0 is the root, so its cell is the one the run entered, with its position as entered;
  // every nested block takes its cell from its covered entry instead.
  return Code{block == 0 ? entry : covered.cell, index, covered.length, covered.library};
}

}  // namespace

Status resume_chain(const CompiledBlock& compiled, const ResumeChain& chain, uint32_t index, const Cell& entry,
                    Cell* base, const Cell* scratch) {
  Code code = covered_code(compiled, chain.block, index, entry);
  // Steps run innermost first. Each step goes on with `code` where the one before left it. Only
  // block_end and any_all move `code` out, to the parent block at resume_at. QEL_TRY returns the
  // first failing status at once, leaving the later steps unfinished.
  for (const ResumeStep& step : chain.steps) {
    switch (step.resume) {
      case Resume::operand:
        QEL_TRY(eval_argument(code, step.flags & kPrefix));
        break;
      case Resume::infix:
        QEL_TRY(continue_infix(code, base + step.a));
        break;
      case Resume::arguments: {
        const bool through_path = step.flags & kPathCall;
        // For a path call, the path is read from the current code's series at step.index; for any
        // other call, no path is passed.
        const CallPath path{through_path ? series_buffer(code.value.w2)->head_cell()[step.index] : Cell{}, 0};
        // A static callee comes from the compiled cells; otherwise it is the one that the call's
        // opening step stored in the scratch cells.
        const Cell function = (step.flags & kStaticCallee) ? compiled.cells[step.index] : scratch[step.a];
        QEL_TRY(continue_call(function, code, through_path ? &path : nullptr, step.cell, step.b, step.c,
                              step.flags & kInfix));
        break;
      }
      case Resume::place: {
        const Cell function = (step.flags & kStaticCallee) ? compiled.cells[step.index] : scratch[step.a];
        finish_call(function, code, step.cell);
        break;
      }
      case Resume::operator_tail: {
        Cell* left = base + step.b;
        // A constant left operand was never pushed. The right operand moves up one cell, the
        // constant goes under it, and the top is set to two above left, as operator_apply does
        // before it falls back.
        if (step.flags & kConstantLeft) {
          left[1] = left[0];
          left[0] = step.left;
          value_stack.top = left + 2;
        }
        QEL_TRY(continue_operator(op_function(compiled.cells[step.a + 1]), static_cast<int32_t>(step.c), code,
                                  step.cell, left));
        break;
      }
      case Resume::set_word:
        QEL_TRY(continue_set_word(code, step.cell, step.c));
        break;
      case Resume::statements:
        QEL_TRY(continue_statements(code, code.value, step.a == 1));
        break;
      case Resume::block_end: {
        const CoveredBlock& block = compiled.blocks[step.b];
        // The block's value goes into its cell and the base returns to the caller's. The current
        // expression is restored only for code outside the library.
        finish_block_into(code, base + block.into, base + block.caller_base);
        const CoveredBlock& shown = compiled.blocks[block.shown];
        if (!shown.library) {
          current_expression() = block.shown == 0 ? entry : shown.cell;
          current_expression().w1 = block.statement;
        }
        code = covered_code(compiled, block.parent, block.resume_at, entry);
        break;
      }
      case Resume::any_all: {
        // The value so far is read from base[step.b] only when the step carries one; otherwise it
        // is none.
        const Cell so_far = step.so_far ? base[step.b] : make_cell(Type::none);
        QEL_TRY(continue_any_all(code, step.native == RangeNative::any, base + step.b, static_cast<AnyAllPoint>(step.a), so_far));
        const CoveredBlock& block = compiled.blocks[step.c];
        code = covered_code(compiled, block.parent, block.resume_at, entry);
        break;
      }
    }
  }
  return {};
}

}  // namespace qel
