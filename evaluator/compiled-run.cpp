// compiled-run.cpp: the dispatch loop of compiled code, its activations, and the hand-over to the
// general evaluator.
#include "evaluator/compiled-run.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "datatypes/scalars/truth.h"
#include "evaluator/argument-fetch.h"
#include "evaluator/compiled-block.h"
#include "evaluator/compiled-resume.h"
#include "evaluator/eval-continue.h"
#include "evaluator/eval-support.h"
#include "evaluator/function.h"
#include "evaluator/in-place-calls.h"
#include "evaluator/native-table.h"
#include "evaluator/routine.h"
#include "runtime/call-stack.h"
#include "runtime/code-epoch.h"
#include "runtime/collector.h"
#include "runtime/contexts.h"
#include "runtime/error-raise.h"
#include "runtime/quit.h"
#include "runtime/shortcuts.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

// A compiled block whose guards sent this many runs to the general evaluator is compiled again,
// as the values then stand.
constexpr uint32_t kMostFailures = 16;
// A block whose compiled form was dropped this many times is left to the general evaluator.
constexpr uint32_t kMostCompiles = 6;

// A loop whose body a run's bottom activation runs: the cell its value goes into, the base under
// that, the loop's turn, while's condition (or null), the body, and what the turn said at the
// run's end.
struct Looping {
  LoopTurn* turn;
  Cell* into;
  Cell* caller_base;
  RepeatedBlock* condition;
  RepeatedBlock* body;
  bool again = false;
};

// One compiled block running: the block a run entered (a while loop's bottom one runs its body and
// its condition by turns), or the body of a function the compiled code called. Its scratch cells
// follow it.
struct Activation {
  Activation* previous;      // the one below it
  CompiledBlock* compiled;
  const CompiledOp* resume;  // where it goes on when the activation above it ends
  Cell* base;                // its root block's statement base
  Cell* arguments;           // the home function's arguments, or null
  CallFrame* frame;          // a function's body: the function's frame; else null
  Cell* frame_base;          // a function's body: the function's frame base
  Cell expression;           // the current expression when it began
  const Cell* entry;         // the root block as entered
  Looping* looping;          // the bottom one of a loop's run: the loop
  Cell* lazy_range;          // where the frame of an `any` or `all` expression (kLazy) opens when
                             // it is needed, until its end or then; else null
  uint32_t cells;            // its scratch cells: its block's, or the most of while's two blocks
  bool tests;                // the bottom one of a while loop's run, running its condition
  Cell* scratch() { return reinterpret_cast<Cell*>(this + 1); }
  size_t bytes() const { return sizeof(Activation) + cells * sizeof(Cell); }
};
static_assert(sizeof(Activation) % alignof(Cell) == 0);

// The activations, each with its scratch cells, in chunks that never move, so that pointers
// into them hold while runs nested in code they call push more.
class ActivationStack {
 public:
  Activation* top() const { return top_; }
  uint32_t count() const { return count_; }

  [[gnu::always_inline]] Activation* push(CompiledBlock* compiled, uint32_t cells) {
    const size_t bytes = sizeof(Activation) + cells * sizeof(Cell);
    if (next_ + bytes > limit_) [[unlikely]] next_chunk(bytes);
    Activation* activation = reinterpret_cast<Activation*>(next_);
    next_ += bytes;
    activation->previous = top_;
    activation->compiled = compiled;
    activation->cells = cells;
    top_ = activation;
    ++count_;
    return activation;
  }

  void pop() {
    Activation* activation = top_;
    top_ = activation->previous;
    --count_;
    next_ = reinterpret_cast<uint8_t*>(activation);
    if (next_ == chunks_[chunk_].get() && chunk_ > 0) [[unlikely]] previous_chunk();
  }

  void clear() {
    top_ = nullptr;
    count_ = 0;
    chunk_ = 0;
    if (chunks_.empty()) chunks_.push_back(std::make_unique<uint8_t[]>(kChunkBytes));
    next_ = chunks_[0].get();
    limit_ = next_ + kChunkBytes;
  }

 private:
  static constexpr size_t kChunkBytes = size_t{64} << 10;

  void next_chunk(size_t bytes) {
    if (bytes > kChunkBytes) fatal_assertion();
    if (++chunk_ == chunks_.size()) chunks_.push_back(std::make_unique<uint8_t[]>(kChunkBytes));
    next_ = chunks_[chunk_].get();
    limit_ = next_ + kChunkBytes;
  }

  // The chunk below, its top record the one on top now.
  void previous_chunk() {
    --chunk_;
    limit_ = chunks_[chunk_].get() + kChunkBytes;
    next_ = top_ ? reinterpret_cast<uint8_t*>(top_) + top_->bytes() : chunks_[chunk_].get();
  }

  std::vector<std::unique_ptr<uint8_t[]>> chunks_;
  size_t chunk_ = 0;
  uint8_t* next_ = nullptr;
  uint8_t* limit_ = nullptr;
  Activation* top_ = nullptr;
  uint32_t count_ = 0;
};

// Each activation of a function's body holds a call frame: the call stack bounds them.
constexpr uint32_t kMostActivations = kCallStackFrames + 64;

ActivationStack activations;
// The accumulator of simple expressions: in memory, since in registers across the loop its
// words would be shuffled at every step.
Cell accumulator;

void mark_runs() {
  for (Activation* activation = activations.top(); activation; activation = activation->previous) {
    collector_mark_cells(activation->scratch(), activation->scratch() + activation->cells);
    // The blocks it covers stay while it runs, whatever becomes of the cells that held them.
    for (const CoveredBlock& block : activation->compiled->blocks) collector_mark_block(block.cell.w2);
  }
}

// Drops a compiled block from its block's plan (its cells changed, or its guards fail too often):
// the block is compiled again after twice as many evaluations as the last time.
void discard(CompiledBlock* compiled) {
  const NodeId node = compiled->node;
  if (!node_is_in_use(node)) return;
  Plan* plan = plan_of(series_buffer(node), node);
  if (!plan || plan->compiled != compiled) return;
  plan->compiled = nullptr;
  plan->compile_in = plan->compiles < kMostCompiles ? 1u << plan->compiles : 0;
  release_compiled_block(compiled);
}

// The compiled form of a planned block to run now: compiled when due, for the index it is
// entered at, its cells as compiled. Null otherwise.
CompiledBlock* ready_form(Plan& plan, const Cell& block) {
  CompiledBlock* compiled = plan.compiled;
  if (!compiled) [[unlikely]] {
    if (!compiling_enabled || plan.compile_in == 0 || --plan.compile_in != 0) return nullptr;
    plan.compiled = compiled = compile_block(block).release();
    ++plan.compiles;
    if (!compiled) return nullptr;
  }
  if (compiled->start != block.w1 || !compiling_enabled) [[unlikely]] return nullptr;
  if (compiled->epoch != code_epoch && !compiled_block_current(*compiled, code_epoch)) [[unlikely]] {
    discard(compiled);
    return nullptr;
  }
  return compiled;
}

// The home function's arguments for a compiled block: where its values pointer points; null
// when it has no home. False when the home is not running.
bool home_arguments(const CompiledBlock& compiled, Cell*& arguments) {
  arguments = nullptr;
  if (compiled.home == 0) return true;
  const uint32_t values = *context_values_slot(compiled.home);
  if (values == 0) return false;
  arguments = stack_cell_at(values - 1);
  return true;
}

[[gnu::always_inline]] inline Activation* push_activation(CompiledBlock* compiled, Cell* base, Cell* arguments,
                                                          const Cell* entry, uint32_t cells) {
  if (activations.count() == kMostActivations) [[unlikely]] stack_overflow();
  Activation* activation = activations.push(compiled, cells);
  activation->base = base;
  activation->arguments = arguments;
  activation->entry = entry;
  activation->frame = nullptr;
  activation->lazy_range = nullptr;
  activation->tests = false;
  activation->expression = current_expression_cell;
  // The collector reads the scratch cells: none until a call fills one.
  std::fill_n(activation->scratch(), cells, make_cell(Type::none));
  ++compiled->pins;
  return activation;
}

[[gnu::always_inline]] inline void unpin(CompiledBlock* compiled) {
  if (--compiled->pins == 0 && compiled->retired) delete compiled;
}

[[gnu::always_inline]] inline void pop_activation() {
  CompiledBlock* compiled = activations.top()->compiled;
  activations.pop();
  unpin(compiled);
}

// Every activation of a run ended, from its bottom one on: the current expression as it began.
[[gnu::always_inline]] inline void end_run(Activation* bottom) {
  current_expression_cell = bottom->expression;
  Activation* below = bottom->previous;
  while (activations.top() != below) pop_activation();
}

// The body of a function, the top activation, ended with `result`: the value to the function's
// base, the body mark cleared, the activation popped; its caller closes the frame.
[[gnu::always_inline]] inline void end_body(Activation& body, const Cell& result) {
  value_stack.base = body.frame_base;
  stack_set_result_only(result);
  call_stack.top[-1].header &= ~kFrameBodyMark;
  current_expression_cell = body.expression;
  pop_activation();
}

// The field a two-word path reaches in the object its head word holds, through the cache; null
// when the path is not such a path now, the object has no such field or it is pending (the
// general path's step builds what it waits for).
Cell* path_field(const Cell& path, FieldCache& cache) {
  SeriesBuffer* buffer = series_buffer(path.w2);
  if ((buffer->tail - buffer->head) / sizeof(Cell) != uint64_t{path.w1} + 2) return nullptr;
  Cell* elements = buffer->head_cell() + path.w1;
  if (cell_type(elements[0]) != Type::word || cell_type(elements[1]) != Type::word) return nullptr;
  const Cell* object = word_fast_slot(elements[0], false);
  if (!object || cell_type(*object) != Type::object) return nullptr;
  const NodeId context = object->w1;
  if (context != cache.context || elements[1].w2 != cache.symbol) {
    const int32_t found = context_find_word(context, elements[1].w2, true);
    if (found < 0) return nullptr;
    cache = FieldCache{context, elements[1].w2, static_cast<uint32_t>(found)};
  }
  Cell* field = block_context_slot(context, cache.slot, false);
  return field && !is_pending(*field) ? field : nullptr;
}

// A word's value read quietly, through the fast routes, else resolved in a copy; null when the
// word has no value to read.
[[gnu::noinline]] const Cell* quiet_value_slow(const Cell& word) {
  Cell copy = word;
  return word_value_quiet_slow(copy);
}
[[gnu::always_inline]] inline const Cell* quiet_value(const Cell& word) {
  if (const Cell* value = word_fast_slot(word, false)) [[likely]] return value;
  return quiet_value_slow(word);
}

// The Code of a covered block at an index; `entry` is the root block as the run entered it.
Code code_at(const CompiledBlock& compiled, const Cell& entry, uint32_t block, uint32_t index) {
  const CoveredBlock& covered = compiled.blocks[block];
  return Code{block == 0 ? entry : covered.cell, index, covered.length, covered.library};
}

// Whether the run may go on by its compiled steps after code has run: tracing still off and no
// covered block changed. In torture mode the copies are compared even when the epoch did not
// move, so that a change the epoch missed shows at once.
[[gnu::noinline]] bool still_current_slow(CompiledBlock& compiled) {
  if (trace_enabled) return false;
  if (compiled.epoch == code_epoch) {
    if (collector_torture() && !compiled_cells_match(compiled)) fatal_assertion();
    return true;
  }
  if (compiled_block_current(compiled, code_epoch)) return true;
  discard(&compiled);
  return false;
}
[[gnu::always_inline]] inline bool still_current(CompiledBlock& compiled) {
  if (!trace_enabled && compiled.epoch == code_epoch && !gc_pending) [[likely]] return true;
  return still_current_slow(compiled);
}

// The frame of an `any` or `all` expression that range_open left unopened (kLazy) opens now, where
// it would have opened: the general evaluator or the call goes on inside it.
[[gnu::noinline]] void open_lazy_range_now(Activation& activation) {
  Cell* const top = value_stack.top;
  value_stack.top = activation.lazy_range;
  activation.lazy_range = nullptr;
  stack_open_frame(body_word(), kFrameNative | activation.compiled->interp);
  value_stack.top = top;
}
[[gnu::always_inline]] inline void open_lazy_range(Activation& activation) {
  if (activation.lazy_range) [[unlikely]] open_lazy_range_now(activation);
}

// The run goes on by the general evaluator from the step's chain, the code at `index`; counts a
// guard's failure.
[[gnu::noinline]] Status hand_over(Activation& activation, const CompiledOp& op, uint32_t index, bool guard) {
  open_lazy_range(activation);
  CompiledBlock& compiled = *activation.compiled;
  const ResumeChain& chain = compiled.chains[op.chain];
  if (chain.top != kKeepTop) value_stack.top = activation.base + chain.top;
  if (guard && ++compiled.failures == kMostFailures) discard(&compiled);
  return resume_chain(compiled, chain, index, *activation.entry, activation.base, activation.scratch());
}

// A non-local exit that reached the run: `return` and `exit` end the body of a function whose
// frame they landed on (its caller goes on), when that body runs in this run; every other exit,
// and one that lands below the run, ends the run. True when an activation goes on. A break or
// continue out of while's condition is refused as while refuses it, the condition's run ended.
[[gnu::noinline]] bool land(Status status, Activation* bottom) {
  if ((status.code() == kThrowBreak || status.code() == kThrowContinue) && bottom->tests) {
    end_run(bottom);
    raise_error(error_id("throw", "while-cond"));
  }
  if (status.code() == kThrowReturn || status.code() == kThrowExit) {
    const CallFrame* target = call_stack.top - 1;
    for (Activation* body = activations.top(); body != bottom; body = body->previous) {
      if (body->frame != target) continue;
      const Cell result = *value_stack.base;
      while (activations.top() != body) pop_activation();
      end_body(*body, result);
      return true;
    }
  }
  end_run(bottom);
  return false;
}

// Whether a compiled form may run now: tracing off, not dropped, no covered block changed.
[[gnu::always_inline]] inline bool form_holds(CompiledBlock& compiled) {
  return !trace_enabled && !compiled.retired &&
         (compiled.epoch == code_epoch || compiled_block_current(compiled, code_epoch));
}

}  // namespace

// Lets the form go when it no longer holds.
[[gnu::always_inline]] inline void RepeatedBlock::check_form() {
  if (compiled_ && !form_holds(*compiled_)) let_go();
}

[[gnu::always_inline]] inline CompiledBlock* RepeatedBlock::form_now(Cell*& arguments) {
  check_form();
  arguments = arguments_;
  return compiled_;
}

namespace {

// A run of the loop's body or condition ended: its value into the loop's cell, as after
// eval_block_into, and the current expression as the run began.
[[gnu::always_inline]] inline void leave_loop_block(Looping& looping, const Cell& expression) {
  *looping.into = *value_stack.base;
  value_stack.top = looping.into + 1;
  value_stack.base = looping.caller_base;
  current_expression_cell = expression;
}

// The run's bottom activation goes on with `form`, its statements under a base of their own from
// the top, as run_into gives them: the loop's body, or while's condition (`tests`).
[[gnu::always_inline]] inline void take_up(Activation& bottom, CompiledBlock* form, Cell* arguments,
                                           const RepeatedBlock& block, bool tests) {
  value_stack.base = value_stack.top;
  bottom.base = value_stack.base;
  if (form != bottom.compiled) {
    ++form->pins;
    unpin(bottom.compiled);
    bottom.compiled = form;
  }
  bottom.arguments = arguments;
  bottom.entry = &block.block();
  bottom.tests = tests;
}

// The turn said the body runs again (looping.again true): true when it does in this run, its form
// still holding.
[[gnu::always_inline]] inline bool body_again(Looping& looping, Activation& bottom) {
  if (!form_holds(*bottom.compiled)) return false;
  looping.again = false;
  value_stack.base = value_stack.top;
  bottom.base = value_stack.base;
  return true;
}

// The loop's turn at the end of its body's run: the body's value into its cell, then the turn.
// True when the body runs again in this run: the turn says so and the form still holds.
[[gnu::always_inline]] inline bool turn_again(Activation& bottom) {
  Looping& looping = *bottom.looping;
  leave_loop_block(looping, bottom.expression);
  looping.again = looping.turn->again();
  return looping.again && body_again(looping, bottom);
}

// The turn of a while loop at the end of its body's run: the body's value into its cell, the
// turn's ahead(), then the condition: by the bottom activation when its form holds and fits the
// activation's scratch cells, else by the turn's next(). True when the run goes on: the condition
// next, or the body again. A condition's form too big for the activation ends the run after its
// test, so that the next run is made for both.
[[gnu::always_inline]] inline bool condition_turn(Activation& bottom) {
  Looping& looping = *bottom.looping;
  leave_loop_block(looping, bottom.expression);
  looping.again = looping.turn->ahead();
  if (!looping.again) return false;
  Cell* arguments;
  CompiledBlock* form = looping.condition->form_now(arguments);
  if (form && form->scratch <= bottom.cells) [[likely]] {
    stack_reset_top();
    take_up(bottom, form, arguments, *looping.condition, true);
    return true;
  }
  looping.again = looping.turn->next();
  return looping.again && !form && body_again(looping, bottom);
}

// The end of while's condition run by the bottom activation: its value into the loop's cell and
// tested as while tests it (an unset! value raises). True when the body runs again in this run, by
// the bottom activation; false when the run ends (looping.again says whether the loop goes on).
[[gnu::always_inline]] inline bool condition_tested(Activation& bottom) {
  Looping& looping = *bottom.looping;
  leave_loop_block(looping, bottom.expression);
  looping.again = condition_true();
  if (!looping.again) return false;
  stack_reset_top();
  Cell* arguments;
  CompiledBlock* form = looping.body->form_now(arguments);
  if (!form) [[unlikely]] return false;
  looping.again = false;
  take_up(bottom, form, arguments, *looping.body, false);
  return true;
}

// The end of a loop's block in its run: the body's, or while's condition's. True when the run goes
// on, on the top activation.
[[gnu::always_inline]] inline bool next_turn(Activation& activation) {
  if (!activation.looping->condition) return turn_again(activation);
  return activation.tests ? condition_tested(activation) : condition_turn(activation);
}

// Opens the kind-1 frame of a call of a function! named `name`, saving its context's values
// pointer, and answers where the context keeps that pointer.
[[gnu::always_inline]] inline uint32_t* open_function_frame(const Cell& function, const Cell& name, uint32_t interp) {
  uint32_t* values = context_values_slot(function.w1);
  stack_open_frame(name, kFrameCall | interp);
  CallFrame& frame = call_stack.top[-1];
  frame.function_context = function.w1;
  frame.saved_values = *values;
  return values;
}

// Opens the frame of a call named `name`: kind 1 for a function!, else kind 2.
inline void open_frame(const Cell& function, const Cell& name, uint32_t interp) {
  if (cell_type(function) == Type::function)
    open_function_frame(function, name, interp);
  else
    stack_open_frame(name, kFrameNative | interp);
}

// Whether what a call site remembers still holds: no collection and no dropped compiled form
// since it was found.
inline uint64_t era() { return uint64_t{collector_cycles()} << 32 | compiled_generation; }
inline bool remembers(const CallShape& site) { return site.era == era(); }

// A call site starts remembering anew.
inline void remember(CallShape& site) {
  if (remembers(site)) return;
  site.era = era();
  site.fitting = 0;
  site.function = 0;
}

// The callee a call step reads now, when it is one the call was compiled for; null otherwise.
[[gnu::always_inline]] inline const Cell* callee_of(const CompiledOp& op, CompiledBlock& compiled) {
  const Cell* value = quiet_value(op.cell);
  if (!value || !callable_type(cell_type(*value))) [[unlikely]] return nullptr;
  if (op.flags & kPathCall) {
    // The path's cells as compiled: its refinements decide the call's shape.
    const Cell& path = compiled.cells[op.c];
    SeriesBuffer* buffer = series_buffer(path.w2);
    if ((buffer->tail - buffer->head) / sizeof(Cell) != uint64_t{path.w1} + path.w3 ||
        std::memcmp(buffer->head_cell() + path.w1, &compiled.cells[op.c + 1], path.w3 * sizeof(Cell)) != 0)
      return nullptr;
  }
  CallShape& shape = compiled.calls[op.b];
  if (value->w3 == shape.fitting && remembers(shape)) [[likely]] return value;
  const ArgDescription& description = arg_description(*value);
  const bool fits = shape.serial ? description.serial == shape.serial
                                 : description.plain && description.fixed_count == shape.arguments;
  if (!fits) return nullptr;
  remember(shape);
  shape.fitting = value->w3;
  shape.described = &description;
  return value;
}

// A function's slots in the frame from its arguments (at the base, in the fetch's order) as the
// fills say. The arguments wait in the free cells above the top meanwhile.
void fill_slots(const CallShape& shape) {
  Cell* base = value_stack.base;
  const uint32_t count = static_cast<uint32_t>(shape.fills.size());
  if (base + count + shape.arguments >= stack_end()) stack_overflow();
  Cell* arguments = base + count;
  std::copy_backward(base, base + shape.arguments, arguments + shape.arguments);
  uint32_t k = 0;
  for (uint32_t fill : shape.fills) {
    base[k++] = fill == kFillOn       ? make_cell(Type::logic, 1)
                : fill == kFillOff    ? make_cell(Type::logic, 0)
                : fill == kFillAbsent ? make_cell(Type::none)
                                      : arguments[fill];
  }
  value_stack.top = base + k;
}

// A function's or routine's frame before its call: its slots as the fills say, its locals, and
// the result cell of a call without arguments.
[[gnu::always_inline]] inline void ready_slots(const CallShape& shape, const ArgDescription& description) {
  if (!shape.fills.empty()) fill_slots(shape);
  function_init_locals(description.local_count);
  if (value_stack.top == value_stack.base) *value_stack.base = make_cell(Type::unset);
}

// The compiled form of a function's body to run now, with its home's arguments; null when the
// body runs by the general evaluator (not compiled, traced, its home elsewhere not running). The
// call site remembers the form it found for the function.
[[gnu::noinline]] CompiledBlock* body_form_slow(const Cell& function, Cell* frame_base, Cell*& arguments,
                                                CallShape& site) {
  const Cell body = *function_more_cell(function, kMoreBody);
  if (cell_type(body) != Type::block || (function.header & kFunctionTracingFlags)) return nullptr;
  Plan* plan = plan_for_evaluation(series_buffer(body.w2), body);
  CompiledBlock* form = plan ? ready_form(*plan, body) : nullptr;
  if (!form || !compiling_enabled) return nullptr;
  arguments = frame_base;
  if (form->home == 0 || form->home == function.w1) {
    remember(site);
    site.function = function.w3;
    site.form = form;
  } else if (!home_arguments(*form, arguments)) {
    return nullptr;
  }
  return form;
}
// `remembered`: the site is known to remember (its callee was just guarded).
[[gnu::always_inline]] inline CompiledBlock* body_form(const Cell& function, Cell* frame_base, Cell*& arguments,
                                                        CallShape& site, bool remembered) {
  if (site.function == function.w3 && (remembered || remembers(site)) && site.form->epoch == code_epoch &&
      !(function.header & kFunctionTracingFlags)) [[likely]] {
    arguments = frame_base;
    return site.form;
  }
  return body_form_slow(function, frame_base, arguments, site);
}

// Runs the activations from the top one down to `bottom`. Each step keeps its own tail: merged
// into jumps between steps (cross-jumping), the tails lengthened every step's path.
__attribute__((optimize("no-crossjumping"))) Status execute(Activation* bottom) {
  static const void* const kSteps[] = {
      &&statement, &&block_enter, &&block_unset, &&block_leave, &&end, &&rest, &&general,
      &&acc_constant, &&acc_local, &&acc_word, &&acc_field, &&acc_pop, &&acc_in_place, &&acc_operator_constant,
      &&acc_operator_local, &&acc_operator_word, &&acc_operator_field, &&acc_operator_acc,
      &&acc_local_operator_constant, &&acc_local_operator_local, &&acc_word_operator_constant, &&push_acc,
      &&set_acc, &&set_acc, &&set_field_acc, &&set_word_operator_constant, &&constant, &&set_word_open, &&set_word_assign,
      &&call_open, &&argument_check, &&call_invoke, &&call_place, &&leave, &&operator_open, &&operator_apply,
      &&branch_open, &&branch_test, &&branch_acc, &&branch_none, &&branch_place, &&range_open, &&range_test,
      &&all_end, &&follower};
  static_assert(sizeof(kSteps) / sizeof(kSteps[0]) == static_cast<size_t>(Step::follower) + 1);
  // The top activation and its compiled block. What else the steps read of them (its steps, its
  // scratch cells, the root block as entered, the frames' interpreter mark, whether it is library
  // code) is read where it is used: kept in locals it was spilled around the loop and loaded again
  // at every call and return.
  Activation* activation;
  CompiledBlock* compiled;
  const CompiledOp* op;
  const CompiledOp* next;
  Cell& acc = accumulator;
  Status status;
  const auto load = [&] {
    activation = activations.top();
    compiled = activation->compiled;
  };
  load();
  next = activation->resume;
#define DISPATCH() goto* kSteps[static_cast<uint8_t>((op = next++)->step)]
// An acc step's value computed: pushed too when the step says so.
#define ACC_DONE()                                   \
  do {                                               \
    if (op->flags & kPushed) stack_push_value(acc);  \
    DISPATCH();                                      \
  } while (0)
// A guard failed at the step: the general evaluator goes on from the chain's position.
#define GUARD_FAILED()                                                             \
  do {                                                                             \
    status = hand_over(*activation, *op, compiled->chains[op->chain].index, true); \
    goto handed_over;                                                              \
  } while (0)
// Code ran: the run goes on compiled when nothing it assumed changed, else by the general
// evaluator from the step's chain.
#define AFTER_EFFECT(index)                                 \
  do {                                                      \
    if (!status.ok()) goto exited;                          \
    if (!still_current(*compiled)) {                        \
      status = hand_over(*activation, *op, (index), false); \
      goto handed_over;                                     \
    }                                                       \
  } while (0)
  DISPATCH();

statement:
  if (!(op->flags & kFirst)) {
    stack_reset_top();
    gc_safepoint();
  }
  if (!compiled->library) {
    // A nested block's statement: the cell holds it positioned; the root's comes as entered.
    current_expression_cell = op->b == 0 ? *activation->entry : op->cell;
    current_expression_cell.w1 = op->a;
  }
  DISPATCH();

block_enter:
  if (op->flags & kPrefix) stack_push_value(op->cell);
  value_stack.base = value_stack.top;
  if ((op->flags & kFirst) && !compiled->library) current_expression_cell = op->cell;
  DISPATCH();

block_unset:
  stack_set_result_only(make_cell(Type::unset));
  DISPATCH();

block_leave: {
  const CoveredBlock& block = compiled->blocks[op->b];
  Cell* into = activation->base + block.into;
  *into = *value_stack.base;
  value_stack.top = into + 1;
  value_stack.base = activation->base + block.caller_base;
  if (!compiled->library) {
    current_expression_cell = block.shown == 0 ? *activation->entry : compiled->blocks[block.shown].cell;
    current_expression_cell.w1 = block.statement;
  }
  if (op->flags & kJump) next = compiled->ops.data() + op->a;
  DISPATCH();
}

end: {
  if (!activation->frame) {
    // A loop's turn in this run: its body or while's condition runs next, on the top activation.
    if (activation->looping && next_turn(*activation)) {
      load();
      next = compiled->ops.data();
      DISPATCH();
    }
    end_run(bottom);
    return {};
  }
  end_body(*activation, *value_stack.base);
  load();
  // The caller goes on at its call's place.
  next = activation->resume;
  DISPATCH();
}

rest:
  status = hand_over(*activation, *op, op->a, false);
  goto handed_over;

general: {
  Code code = code_at(*compiled, *activation->entry, op->b, op->a);
  status = eval_argument(code, op->flags & kPrefix);
  if (!status.ok()) goto exited;
  if (code.index != op->c) {
    status = hand_over(*activation, *op, code.index, true);
    goto handed_over;
  }
  AFTER_EFFECT(op->c);
  DISPATCH();
}

acc_constant:
  acc = op->cell;
  ACC_DONE();

acc_local:
  acc = activation->arguments[op->a];
  if (!kPlainWordValues[acc.header & kTypeByteMask]) [[unlikely]] GUARD_FAILED();
  ACC_DONE();

acc_word: {
  // A get-word takes any value but a pending one, which the general step builds.
  const Cell* value = quiet_value(op->cell);
  if (!value || (op->flags & kPrefix ? is_pending(*value) : !kPlainWordValues[value->header & kTypeByteMask])) [[unlikely]]
    GUARD_FAILED();
  acc = *value;
  ACC_DONE();
}

acc_field: {
  const Cell* field = path_field(op->cell, compiled->fields[op->a]);
  if (!field || callable_type(cell_type(*field))) [[unlikely]] GUARD_FAILED();
  acc = *field;
  ACC_DONE();
}

acc_pop:
  acc = *--value_stack.top;
  DISPATCH();

acc_in_place: {
  const Cell* callee = quiet_value(op->cell);
  if (!callee || cell_type(*callee) != Type::action) [[unlikely]] GUARD_FAILED();
  const ArgDescription& description = arg_description(*callee);
  const Cell arguments[kInPlaceArguments] = {value_stack.top[-1], acc};
  Cell value;
  if (!description.plain || description.fixed_count != kInPlaceArguments ||
      !call_in_place(*callee, arguments, kInPlaceArguments, value)) [[unlikely]]
    GUARD_FAILED();
  --value_stack.top;
  acc = value;
  ACC_DONE();
}

// The operator word still holds the op! value it held, or the guard fails.
#define OPERATOR_HELD()                                                                                   \
  do {                                                                                                    \
    const Cell* held = quiet_value(compiled->cells[op->a]);                                               \
    if (!held || std::memcmp(held, &compiled->cells[op->a + 1], sizeof(Cell)) != 0) [[unlikely]] GUARD_FAILED(); \
  } while (0)
#define IN_PLACE(right)                                                                                   \
  do {                                                                                                    \
    if (!integer_in_place_by_code(static_cast<int32_t>(op->c), (right), acc)) [[unlikely]] GUARD_FAILED(); \
  } while (0)

acc_operator_constant:
  OPERATOR_HELD();
  IN_PLACE(op->cell);
  ACC_DONE();

acc_operator_local:
  OPERATOR_HELD();
  IN_PLACE(activation->arguments[op->b]);
  ACC_DONE();

acc_operator_word: {
  OPERATOR_HELD();
  const Cell* right = quiet_value(op->cell);
  if (!right) [[unlikely]] GUARD_FAILED();
  IN_PLACE(*right);
  ACC_DONE();
}

acc_operator_field: {
  OPERATOR_HELD();
  const Cell* right = path_field(op->cell, compiled->fields[op->b]);
  if (!right) [[unlikely]] GUARD_FAILED();
  IN_PLACE(*right);
  ACC_DONE();
}

acc_operator_acc: {
  OPERATOR_HELD();
  const Cell right = acc;
  acc = value_stack.top[-1];
  IN_PLACE(right);
  --value_stack.top;
  ACC_DONE();
}

// In-place arithmetic fails on anything but integers, which covers acc_local's guard.
acc_local_operator_constant:
  OPERATOR_HELD();
  acc = activation->arguments[op->b];
  IN_PLACE(op->cell);
  ACC_DONE();

acc_local_operator_local:
  OPERATOR_HELD();
  acc = activation->arguments[op->b];
  IN_PLACE(activation->arguments[op->cell.w1]);
  ACC_DONE();

acc_word_operator_constant: {
  OPERATOR_HELD();
  const Cell* value = quiet_value(compiled->cells[op->b]);
  if (!value) [[unlikely]] GUARD_FAILED();
  acc = *value;
  IN_PLACE(op->cell);
  ACC_DONE();
}

push_acc:
  stack_push_value(acc);
  DISPATCH();

set_acc: {
  Cell* target = nullptr;
  if (cell_type(acc) != Type::unset)
    target = op->step == Step::set_local_acc ? &activation->arguments[op->a] : word_fast_slot(op->cell, true);
  if (target) [[likely]] {
    *target = acc;
    stack_push_value(acc);
    DISPATCH();
  }
  // The long way: under the set-word's frame, telling an owner.
  stack_open_frame(op->cell, kFrameNative | compiled->interp);
  stack_push_value(op->cell);
  stack_push_value(acc);
  goto set_word_assign;
}

set_field_acc: {
  Cell* field = path_field(op->cell, compiled->fields[op->a]);
  const FieldCache& cache = compiled->fields[op->a];
  if (!field || cell_type(acc) == Type::unset || context_kind(cache.context) != kObjectContext) [[unlikely]]
    GUARD_FAILED();
  const Cell& owner = context_owner(cache.context);
  if (cell_type(owner) == Type::object && owner.w3 != 0) [[unlikely]] GUARD_FAILED();
  context_word_at(cache.context, cache.slot)->header |= kWordSetInObject;
  *field = acc;
  stack_push_value(acc);
  DISPATCH();
}

set_word_operator_constant: {
  OPERATOR_HELD();
  Cell* value = word_fast_slot(compiled->cells[op->b], true);
  if (!value) [[unlikely]] GUARD_FAILED();
  acc = *value;
  IN_PLACE(op->cell);
  *value = acc;
  stack_push_value(acc);
  DISPATCH();
}

constant:
  stack_push_value(op->cell);
  DISPATCH();

set_word_open:
  stack_open_frame(op->cell, kFrameNative | compiled->interp);
  stack_push_value(op->cell);
  DISPATCH();

set_word_assign: {
  const ResumeChain& chain = compiled->chains[op->chain];
  Code code = code_at(*compiled, *activation->entry, chain.block, chain.index);
  status = continue_set_word(code, op->cell, chain.index);
  AFTER_EFFECT(chain.index);
  DISPATCH();
}

call_open: {
  Cell function;
  if (op->flags & kInfix) {
    const Cell* value = quiet_value(op->cell);
    if (!value || cell_type(*value) != Type::op) [[unlikely]] GUARD_FAILED();
    function = op_function(*value);
    if (cell_type(function) == Type::routine) [[unlikely]] GUARD_FAILED();
    const ArgDescription& description = arg_description(function);
    if (!description.plain || description.fixed_count != 2) [[unlikely]] GUARD_FAILED();
    activation->scratch()[op->a] = function;
    // The frame opens on the left operand, its first argument.
    Cell* left = --value_stack.top;
    open_frame(function, op->cell, compiled->interp);
    value_stack.top = left + 1;
    check_argument(description, description.entries()[0], *left, op->cell);
    DISPATCH();
  }
  const Cell* value = callee_of(*op, *compiled);
  if (!value) [[unlikely]] GUARD_FAILED();
  function = *value;
  activation->scratch()[op->a] = function;
  if (!compiled->calls[op->b].late) open_frame(function, op->cell, compiled->interp);
  DISPATCH();
}

argument_check: {
  const ArgDescription& description = arg_description(activation->scratch()[op->a]);
  check_argument(description, description.entries()[op->c], value_stack.top[-1], op->cell);
  DISPATCH();
}

call_invoke: {
  CallShape& shape = compiled->calls[op->b];
  Cell function;
  const ArgDescription* described;
  if (op->flags & kGuard) {
    // Nothing ran since the guard: the description it found fitting is the callee's.
    const Cell* value = callee_of(*op, *compiled);
    if (!value) [[unlikely]] GUARD_FAILED();
    function = *value;
    activation->scratch()[op->a] = function;
    described = shape.described;
  } else {
    function = activation->scratch()[op->a];
    described = &arg_description(function);
  }
  const ArgDescription& description = *described;
  uint32_t* values = nullptr;  // where the function's context keeps its values pointer, once found
  if (shape.late) {
    Cell* first = value_stack.top - shape.arguments;
    // An action's call done in place needs no frame: its call_place is passed over.
    if (!shape.refined && call_in_place(function, first, shape.arguments, first[0])) {
      if (!(op->flags & kSetWord)) {
        value_stack.top = first + 1;
        ++next;
        DISPATCH();
      }
      // The value of a set-word, pushed below: set without the set-word's frame when nothing
      // hears of it, else by the set-word's long way.
      Cell* word = first - 1;
      Cell* target = cell_type(first[0]) != Type::unset ? word_fast_slot(*word, true) : nullptr;
      if (target) {
        *word = *target = first[0];
        value_stack.top = first;
        next = compiled->ops.data() + shape.set_word_next;
        DISPATCH();
      }
      value_stack.top = word;
      stack_open_frame(*word, kFrameNative | compiled->interp);
      value_stack.top = first + 1;
      next = compiled->ops.data() + shape.set_word_next - 1;
      DISPATCH();
    }
    if (op->flags & kSetWord) {
      // The set-word's frame, opening on its word, below the call's.
      value_stack.top = first - 1;
      stack_open_frame(first[-1], kFrameNative | compiled->interp);
    } else if (op->flags & kRanged) [[unlikely]] {
      open_lazy_range(*activation);  // the expression's frame: the call was not done in place
    }
    value_stack.top = first;
    if (cell_type(function) == Type::function)
      values = open_function_frame(function, op->cell, compiled->interp);
    else
      stack_open_frame(op->cell, kFrameNative | compiled->interp);
    value_stack.top = first + shape.arguments;
    const ArgEntry* entries = description.entries();
    for (uint32_t k = 0; k < shape.arguments; ++k) check_argument(description, entries[shape.entries[k]], first[k], op->cell);
  }
  if (cell_type(function) != Type::function) {
    if (cell_type(function) == Type::routine) {
      ready_slots(shape, description);
      // a routine that evaluates code lets its exits out as the exception
      status = exits_as_status([&] { eval_checked_call(function); });
    } else {
      if (value_stack.top == value_stack.base) *value_stack.base = make_cell(Type::unset);
      status = eval_call_entry(function, shape.positions.empty() ? kNoPositions.data() : shape.positions.data());
    }
    if (!status.ok()) goto exited;
    DISPATCH();
  }
  ready_slots(shape, description);
  Cell* const frame_base = value_stack.base;
  // The arguments are the function's values from now on (the compiler reads them, should it
  // compile the body now).
  if (!values) values = context_values_slot(function.w1);
  *values = stack_index(frame_base) + 1;
  Cell* arguments = nullptr;
  CompiledBlock* form = body_form(function, frame_base, arguments, shape, op->flags & kGuard);
  if (!form) {
    status = eval_function_body(function, op->cell, 0);
    if (!status.ok()) goto exited;
    DISPATCH();
  }
  // The body runs as an activation of this run: no machine stack for the call. Its function's
  // frame is the top one, the target of return and exit unless the function lets them through.
  if (!(function.header & kFunctionReturnTransparentFlag)) call_stack.top[-1].header |= kFrameBodyMark;
  activation->resume = next;
  activation = push_activation(form, value_stack.top, arguments, &form->blocks[0].cell, form->scratch);
  activation->frame = call_stack.top - 1;
  activation->frame_base = frame_base;
  value_stack.base = value_stack.top;
  load();
  next = compiled->ops.data();
  DISPATCH();
}

call_place: {
  if (cell_type(activation->scratch()[op->a]) == Type::function)
    stack_close_call_frame();
  else
    stack_close_frame();
  if (still_current(*compiled)) [[likely]] DISPATCH();
  const ResumeChain& chain = compiled->chains[op->chain];
  if (trace_enabled && !compiled->library) {
    const Code code = code_at(*compiled, *activation->entry, chain.block, chain.index);
    trace_fire(kTraceReturnEvent, code.value, chain.index, op->cell, value_stack.top[-1]);
  }
  status = hand_over(*activation, *op, chain.index, false);
  goto handed_over;
}

leave: {
  // In a function's body the innermost body frame is its function's: the frames above it are
  // the ones its own steps opened.
  const Cell* callee = quiet_value(op->cell);
  if (!activation->frame || !callee || cell_type(*callee) != Type::native || callee->w1 != op->b)
    DISPATCH();
  stack_pop_frames_to(static_cast<uint32_t>(activation->frame + 1 - call_stack_begin()));
  const bool value = op->b == kReturnSlot;
  note_thrown_code(value ? kThrowReturn : kThrowExit);
  end_body(*activation, value ? acc : make_cell(Type::unset));
  load();
  next = activation->resume;
  DISPATCH();
}

operator_open: {
  const Cell* operator_value = quiet_value(compiled->cells[op->a]);
  if (!operator_value || std::memcmp(operator_value, &compiled->cells[op->a + 1], sizeof(Cell)) != 0) [[unlikely]]
    GUARD_FAILED();
  if (op->flags & kConstantLeft) {
    stack_open_frame(compiled->cells[op->a], kFrameNative | compiled->interp);
  } else {
    Cell* left = --value_stack.top;
    stack_open_frame(compiled->cells[op->a], kFrameNative | compiled->interp);
    value_stack.top = left + 1;
  }
  DISPATCH();
}

operator_apply: {
  Cell* left = value_stack.base;
  const int32_t in_place = static_cast<int32_t>(op->c);
  if (op->flags & kConstantLeft) {
    Cell value = op->cell;
    if (integer_in_place_by_code(in_place, left[0], value)) [[likely]] {
      left[0] = value;
      stack_close_frame();
      DISPATCH();
    }
    left[1] = left[0];
    left[0] = op->cell;
    value_stack.top = left + 2;
  } else if (integer_in_place_by_code(in_place, left[1], left[0])) [[likely]] {
    stack_close_frame();
    DISPATCH();
  }
  const ResumeChain& chain = compiled->chains[op->chain];
  Code code = code_at(*compiled, *activation->entry, chain.block, chain.index);
  status = continue_operator(op_function(compiled->cells[op->b + 1]), in_place, code, compiled->cells[op->b], left);
  AFTER_EFFECT(chain.index);
  DISPATCH();
}

branch_open: {
  const Cell* value = quiet_value(op->cell);
  if (!value || cell_type(*value) != Type::native || value->w1 != op->b) [[unlikely]] GUARD_FAILED();
  stack_open_frame(op->cell, kFrameNative | compiled->interp);
  DISPATCH();
}

branch_test: {
  const Cell condition = *value_stack.base;
  const ArgDescription& description = arg_description(compiled->cells[op->c]);
  check_argument(description, description.entries()[0], condition, op->cell);
  if ((op->flags & kEither) && cell_type(condition) == Type::unset) raise_no_return();
  value_stack.top = value_stack.base;
  if (cell_truthy(condition) == (op->b == kUnlessSlot)) next = compiled->ops.data() + op->a;
  DISPATCH();
}

branch_acc: {
  const Cell* value = quiet_value(op->cell);
  if (!value || cell_type(*value) != Type::native || value->w1 != op->b) [[unlikely]] GUARD_FAILED();
  stack_open_frame(op->cell, kFrameNative | compiled->interp);
  if (!(op->flags & kLogic)) {
    const ArgDescription& description = arg_description(compiled->cells[op->c]);
    check_argument(description, description.entries()[0], acc, op->cell);
    if ((op->flags & kEither) && cell_type(acc) == Type::unset) raise_no_return();
  }
  if (cell_truthy(acc) == (op->b == kUnlessSlot)) next = compiled->ops.data() + op->a;
  DISPATCH();
}

branch_none:
  stack_set_result_only(make_cell(Type::none));
  DISPATCH();

branch_place:
  stack_close_frame();
  DISPATCH();

range_open:
  if (op->flags & kLazy)
    activation->lazy_range = value_stack.top;
  else
    stack_open_frame(body_word(), kFrameNative | compiled->interp);
  DISPATCH();

range_test: {
  // An expression done without its frame leaves its value where the frame's result would be.
  if (activation->lazy_range)
    activation->lazy_range = nullptr;
  else
    eval_range_close();
  const bool stop_when = static_cast<RangeNative>(op->b) == RangeNative::any;
  if (cell_truthy(value_stack.base[0]) == stop_when) {
    if (!stop_when) stack_set_result_only(make_cell(Type::none));
    next = compiled->ops.data() + op->a;
  } else {
    value_stack.top = value_stack.base;
  }
  DISPATCH();
}

all_end:
  stack_set_result_only(value_stack.base[0]);
  DISPATCH();

follower: {
  const Cell* value = quiet_value(op->cell);
  if (value && cell_type(*value) == Type::op) [[unlikely]] {
    status = hand_over(*activation, *op, compiled->chains[op->chain].index, true);
    goto handed_over;
  }
  DISPATCH();
}

handed_over:
  // The general evaluator ran the root block to its end.
  if (status.ok()) {
    next = &compiled->ops.back();
    DISPATCH();
  }
exited:
  if (!land(status, bottom)) return status;
  load();
  next = activation->resume;
  DISPATCH();
#undef DISPATCH
#undef ACC_DONE
#undef GUARD_FAILED
#undef AFTER_EFFECT
#undef OPERATOR_HELD
#undef IN_PLACE
}

}  // namespace

namespace {

// Runs a compiled block's statements from the current base, again at each of the loop's turns
// when it is a loop's body; `cells`, the scratch cells of its activation, when it needs more than
// the block's own.
[[gnu::always_inline]] inline Status run_statements(CompiledBlock* compiled, const Cell& block, Cell* arguments,
                                                    Looping* looping = nullptr, uint32_t cells = 0) {
  Activation* bottom =
      push_activation(compiled, value_stack.base, arguments, &block, std::max(cells, compiled->scratch));
  bottom->resume = compiled->ops.data();
  bottom->looping = looping;
  try {
    return execute(bottom);
  } catch (...) {
    end_run(bottom);
    throw;
  }
}

// The most times a repeated block's form is looked for after general runs.
constexpr uint32_t kMostLooks = 3;

}  // namespace

bool run_compiled(Plan& plan, const Cell& block, Status& status) {
  CompiledBlock* compiled = ready_form(plan, block);
  Cell* arguments;
  if (!compiled || !home_arguments(*compiled, arguments)) return false;
  status = run_statements(compiled, block, arguments);
  return true;
}

Status RepeatedBlock::run_into(Cell* into) {
  check_form();
  if (!compiled_) return run_general(into);
  // As eval_block_into: the statements above the top, the value into `into`.
  Cell* const caller_base = value_stack.base;
  value_stack.base = value_stack.top;
  QEL_TRY(run_statements(compiled_, block_, arguments_));
  *into = *value_stack.base;
  value_stack.top = into + 1;
  value_stack.base = caller_base;
  return {};
}

Status RepeatedBlock::run_while(Cell* into, LoopTurn& turn, RepeatedBlock* condition) {
  for (;;) {
    check_form();
    if (!compiled_) {
      QEL_TRY(run_general(into));
      if (!turn.again()) return {};
      continue;
    }
    // The run ends at a turn that ends the loop or finds the form no longer holding. Its bottom
    // activation runs while's condition too, by turns with the body.
    Looping looping{&turn, into, value_stack.base, condition, this};
    value_stack.base = value_stack.top;
    const uint32_t cells = condition && condition->compiled_ ? condition->compiled_->scratch : 0;
    QEL_TRY(run_statements(compiled_, block_, arguments_, &looping, cells));
    if (!looping.again) return {};
  }
}


Status RepeatedBlock::run_general(Cell* into) {
  QEL_TRY(eval_block_into(block_, into));
  if (looks_ < kMostLooks && !trace_enabled) take_form();
  return {};
}

void RepeatedBlock::take_form() {
  ++looks_;
  if (!compiling_enabled || !shortcuts_enabled) return;
  Plan* plan = plan_of(series_buffer(block_.w2), block_.w2);
  CompiledBlock* compiled = plan ? plan->compiled : nullptr;
  if (!compiled || compiled->start != block_.w1 || !home_arguments(*compiled, arguments_)) return;
  compiled_ = compiled;
  ++compiled_->pins;
}

void RepeatedBlock::let_go() {
  if (!compiled_) return;
  if (--compiled_->pins == 0 && compiled_->retired) delete compiled_;
  compiled_ = nullptr;
}

void compiled_run_init() {
  activations.clear();
  collector_remove_root(mark_runs);
  collector_add_root(mark_runs);
}

}  // namespace qel
