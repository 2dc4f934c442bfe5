// face-walk.cpp: foreach-face's walk over a face tree.
#include "gui/backend/face-walk.h"

#include "datatypes/series/block-core.h"
#include "evaluator/interpreter.h"
#include "runtime/contexts.h"
#include "runtime/cycle-guard.h"
#include "runtime/exits.h"
#include "runtime/gc-root.h"
#include "runtime/language-thread.h"
#include "runtime/services.h"
#include "runtime/symbols.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

struct Walk {
  uint32_t pane_symbol;
  GcRoot<Cell> word;
  GcRoot<Cell> body;
  GcRoot<Cell> condition;
  bool post;
};

bool is_truthy(const Cell& value) {
  const Type type = cell_type(value);
  return type != Type::none && !(type == Type::logic && value.w1 == 0);
}

// The block's value; an exit or an error goes on from here.
Cell value_of(const Cell& block) {
  Cell* const top = value_stack.top;
  throw_if_exit(eval_block(block, false));
  const Cell value = *stack_last_value();
  value_stack.top = top;
  return value;
}

// The body for the face, its error printed; a break, return or throw goes on (and ends the walk).
void run_body(Walk& walk, const Cell& face) {
  Cell* const top = value_stack.top;
  GcRoot<Cell> visited(face);
  const Caught caught = trap_errors([&]() -> Status {
    if (cell_type(*walk.body) == Type::block) return eval_block(*walk.body, false);
    call_function_with(*walk.body, {&*visited, 1});
    return {};
  });
  if (caught.taken == kThrowError) {
    GcRoot<Cell> error(*stack_last_value());
    value_stack.top = top;
    services().print(*error);
  } else if (caught.taken != 0) {
    throw_code(caught.taken);
  }
}

void visit(Walk& walk, const Cell& face) {
  Cell target = *walk.word;
  word_set_core(target, face, target.w1, false);
  if (cell_type(*walk.condition) == Type::block && !is_truthy(value_of(*walk.condition))) return;
  run_body(walk, face);
}

// The faces of the pane from its index, read afresh at each step: a body that changes the pane
// moves the walk with it. The pane comes by value (the cell of a context or block moves at a
// collection). Its series stays on the cycle stack while it is walked, which keeps it alive,
// stops a tree that holds itself from being walked again inside itself, and ends a tree too
// deep to walk with internal too-deep.
void walk_pane(Walk& walk, const Cell pane) {
  check_stack_headroom();
  const NodeId series = cycle_identity(pane);
  if (cycle_stack_contains(series)) return;
  const CyclePush level(series);
  for (int64_t at = pane.w1; at < block_total_cells(pane); ++at) {
    GcRoot<Cell> face(*block_cell_at(pane, at));
    if (cell_type(*face) != Type::object) continue;
    if (!walk.post) visit(walk, *face);
    const Cell* slot = context_word_value_cell(walk.pane_symbol, face->w1);
    const Cell children = slot ? *slot : make_cell(Type::none);  // a copy: the context moves
    if (cell_type(children) == Type::block) walk_pane(walk, children);
    if (walk.post) visit(walk, *face);
  }
}

}  // namespace

void walk_faces(const Cell& pane, const Cell& word, const Cell& body, const Cell& condition, bool post) {
  if (cell_type(pane) != Type::block) return;
  Walk walk{symbol_intern_cstring("pane"), GcRoot<Cell>(word), GcRoot<Cell>(body), GcRoot<Cell>(condition), post};
  walk_pane(walk, pane);
}

}  // namespace qel
