// eval-continue.h: the general evaluator taken up in the middle of a construct: what a compiled
// run (compiled-run.h) hands over when a guard fails or the code changed under it. Each
// function is the tail of the construct's own evaluation, shared with it, so the general
// evaluator goes on exactly as if it had been evaluating from the start: the same frames,
// values, events and errors.
#pragma once

#include <cstdint>

#include "evaluator/interpreter.h"
#include "runtime/cell.h"
#include "runtime/throw.h"

namespace qel {

// The infix operators after a value so far at `expression_top` (the top cell), from the code's
// index; the value stays pushed there.
Status continue_infix(Code& code, Cell* expression_top);

// The statements of a block from the code's index under the current base, as eval_block runs
// them: with `under_way` a statement has just left its value (pushed at the base), so its end
// comes first. The block's value is at the base.
Status continue_statements(Code& code, const Cell& block, bool under_way);

// A block run without a frame of its own done: its `exit` event (should tracing be on by now),
// its value from the base into `into`, the top just above it, the base back to `caller_base`.
void finish_block_into(const Code& code, Cell* into, Cell* caller_base);

// A call whose frame is open with `pushed` arguments on the stack (the first `checked` of them
// checked against their parameters): the rest fetched from the code (through the path, when the
// call names refinements by one), the entry called or the body run, the frame closed and the
// result pushed where the frame began. With infix the left operand was the first argument.
Status continue_call(const Cell& function, Code& code, const CallPath* path, const Cell& name, uint32_t pushed,
                     uint32_t checked, bool infix);

// The end of a call whose entry or body has run: the frame closed, the result pushed where the
// frame began, the `return` event should tracing be on.
void finish_call(const Cell& function, const Code& code, const Cell& name);

// An operator computing in place after its right operand: the frame open on `left`, the left
// operand there and the right one above it. The value computed in place or by the call, the
// frame closed, the value pushed at `left`.
Status continue_operator(const Cell& function, int32_t in_place, Code& code, const Cell& name, Cell* left);

// A set-word's long way after its value: the frame open with the word and the value in it (the
// set-word at `at`). The word set, the frame closed, the value pushed.
Status continue_set_word(Code& code, const Cell& word, uint32_t at);

}  // namespace qel
