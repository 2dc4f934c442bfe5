// compiled-run.h: running blocks by their compiled form (compiled-block.h).
//
// A run is a loop over the steps of the compiled blocks on an activation stack of its own: one
// activation for the block the general evaluator entered, and one for the body of each function
// the compiled code calls, so that language calls do not recurse on the machine stack. Natives
// that evaluate code (loops, `do`, `try` ...) enter a run of their own, on top.
//
// Invariants:
// - A block's statements run under a base of their own, as the general evaluator runs a block
//   without a frame of its own: a function's body has no frame of its own either, so the frame
//   above the function's is opened from the body's statement base, and `return` lands its value
//   there; the run moves it to the function's base.
// - The frames, the current expression, the safe points and the errors are the general
//   evaluator's: a frame opens where it would open a frame, and nothing else can tell.
// - Compiled code runs only while tracing is off; a step after which code has run checks that
//   tracing is still off and that no covered block changed (the code epoch), else the run goes
//   on by the general evaluator from there.
// - An activation pins its compiled block (and the blocks it covers, for the collector) until it
//   ends.
#pragma once

#include "evaluator/eval-plan.h"
#include "runtime/cell.h"
#include "runtime/throw.h"

namespace qel {

// Runs the block's statements by its compiled form, under the current base (their value left
// there), when it has a form that holds now: compiled when due, its cells as compiled. True
// with `status` the run's; false when the general evaluator is to run them.
bool run_compiled(Plan& plan, const Cell& block, Status& status);

struct CompiledBlock;

// The steps a loop takes between two runs of its body: after the run, the safe point, before
// the next. False when the loop ends there; true with the value stack reset for the next run.
class LoopTurn {
 public:
  // The whole turn: ahead() && next().
  virtual bool again() = 0;
  // After the run, then the safe point: false when the loop ends there.
  virtual bool ahead() = 0;
  // The steps before the next run (while's condition and its test): false when the loop ends
  // there; true with the value stack reset.
  virtual bool next() = 0;

 protected:
  ~LoopTurn() = default;
};

// A block a loop evaluates again and again (its body, `while`'s condition): each run is
// eval_block_into's, by the block's compiled form while it has one that holds, looked up once
// for all the runs rather than at each.
class RepeatedBlock {
 public:
  explicit RepeatedBlock(const Cell& block) : block_(block) {}
  ~RepeatedBlock() { let_go(); }
  RepeatedBlock(const RepeatedBlock&) = delete;
  RepeatedBlock& operator=(const RepeatedBlock&) = delete;

  // eval_block_into(block, into).
  Status run_into(Cell* into);

  // run_into(into) and, while `turn.again()`, again. While the block's form holds, the runs
  // follow one another inside one compiled run, the turn taken at its end. A `condition` (while's)
  // is what the turn's next() runs and tests: while its form holds too, it runs in that same run
  // after the turn's ahead(), as the body does, and its value is tested as while tests it.
  Status run_while(Cell* into, LoopTurn& turn, RepeatedBlock* condition = nullptr);

  // The block's form when one holds now, and its home function's arguments: what a run going on
  // takes the block by. Null when the block runs by run_into. Inline, for the runs' own use.
  inline CompiledBlock* form_now(Cell*& arguments);
  const Cell& block() const { return block_; }

 private:
  void take_form();
  inline void check_form();
  Status run_general(Cell* into);
  void let_go();

  Cell block_;
  CompiledBlock* compiled_ = nullptr;  // pinned while held
  Cell* arguments_ = nullptr;
  uint32_t looks_ = 0;                  // the times the form was looked for
};

// Registers the runs' cells and blocks with the collector (once).
void compiled_run_init();

}  // namespace qel
