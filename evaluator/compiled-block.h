// compiled-block.h: the compiled form of a block: its statements turned once into a flat list of
// steps, with the words, callees and operators resolved as they stood, so that the dispatch loop
// (compiled-run.h) runs them without walking the block or looking at each cell's type.
//
// A compiled block covers its own cells and those of the parens, the literal branches of
// `either`, `if` and `unless` and the literal blocks of `any` and `all` inside it, each compiled in
// line. What it assumed is guarded:
// - the cells of every block it covers, by the code epoch (code-epoch.h) and a copy of the cells:
//   when the epoch has moved, the cells are compared with the copy, and any difference sends the
//   run to the general evaluator;
// - the kind of value each word holds where the kind decides how the code reads (a word that
//   held a plain value, a callee with the argument layout the call was compiled for, an infix
//   operator's op! value), by a test at the step that reads it.
// A guard that fails leaves the run at that step: the general evaluator goes on from there with
// the same frames and values (a resume chain, below), reading the live cells.
//
// Values lie on the value stack as the general evaluator lays them out, with some cells fewer
// where nothing can tell: a callee's value is kept in the activation's scratch cells instead of
// under its frame, the branches of a compiled conditional and the block of a compiled `any` or
// `all` are not pushed as their arguments, and a constant left operand of an operator whose right
// operand is a call is not pushed before it.
// So a level of plain recursion takes only its arguments' cells.
//
// Positions are offsets from the statement base of the block the run entered (the activation's
// root): every step a statement takes pushes a known number of cells, so the compiler knows
// where each value lies.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "runtime/cell.h"

namespace qel {

// What a compiled step does. `a`, `b`, `c` and `cell` are its operands, as each row says.
enum class Step : uint8_t {
  // Statements and blocks.
  statement,       // a: its index, b: its block; kFirst: the block's first (no reset, no safe point)
  block_enter,     // b: an inline block: its statements' base is the top; kPrefix: a paren, its cell
                   // pushed first; kFirst: its first statement begins, cell: the current expression
  block_unset,     // an empty block's value
  block_leave,     // b: the block's value goes to its `into`; the base and expression come back;
                   // kJump: then to step a
  end,             // the root block's end
  rest,            // a: index, b: block: the rest of the block by the general evaluator
  general,         // a: index, b: block, c: the index after it; kPrefix: one expression, pushed
  // Simple expressions, in the accumulator: they raise nothing, run no code and reach no safe
  // point, so a failing guard restarts them by the general evaluator. kPushed: the value is also
  // pushed (every step to acc_operator_acc but acc_pop, and the three after it).
  acc_constant,    // cell
  acc_local,       // a: the slot among the home function's arguments, cell: the word
  acc_word,        // cell: the word; kPrefix: a get-word (any value)
  acc_field,       // a: the field cache, cell: a path of an object's word and a field's word
  acc_pop,         // the value so far, from the stack
  acc_in_place,    // cell: an action's word: its call on the value pushed and the accumulator, done
                   // in place
  // An in-place operator on the accumulator: a: its entry in `cells` (its word, then its op!
  // value), c: the in-place code; the right operand by kind: the constant `cell`, the home
  // argument of slot b, the word `cell`, the field of path `cell` through cache b, or the
  // accumulator (the value so far then pushed).
  acc_operator_constant,
  acc_operator_local,
  acc_operator_word,
  acc_operator_field,
  acc_operator_acc,
  // A home argument and the in-place operator after it, in one step: b: the left operand's slot,
  // a and c as above; the right operand the constant `cell`, or the home argument of slot cell.w1.
  acc_local_operator_constant,
  acc_local_operator_local,
  // A word (or get-word) and the in-place operator after it with a constant right operand: b: the
  // word's entry in `cells`, a, c and cell as acc_operator_constant.
  acc_word_operator_constant,
  push_acc,
  // The accumulator assigned, and pushed as the expression's value.
  set_local_acc,   // a: slot, cell: the set-word
  set_word_acc,    // cell: the set-word (a word whose context tells an owner: under its frame)
  set_field_acc,   // a: the field cache, cell: a set-path of an object's word and a field's word
  // A word of a plain context set to its own value and an in-place operator with a constant right
  // operand (`n: n + 1`): acc_word_operator_constant's operands, the value set where it was read,
  // and pushed.
  set_word_operator_constant,
  // Effects.
  constant,        // cell: pushed
  set_word_open,   // cell: the set-word: its frame, the word pushed
  set_word_assign, // cell: the set-word: the value assigned, the frame closed
  call_open,       // cell: the callee's word, a: scratch slot, b: its call shape; kPathCall: c: the
                   // path's cells in `cells` (their count, then each); kInfix: an operator's word
                   // (any op! will do), its frame opening on the value below
  argument_check,  // a: scratch slot, c: the description entry of the value pushed last, cell: the name
  call_invoke,     // a: scratch slot, b: the call shape, cell: the name; kGuard: a call of simple
                   // arguments, already pushed: the callee read and guarded here, as call_open
                   // does (kPathCall: c as there); kSetWord: the value of the set-word pushed below
                   // the arguments (simple ones): a call done in place sets it without frames and
                   // goes on at the shape's set_word_next, else the set-word's frame opens first;
                   // kRanged (never with kSetWord): the frame of the expression it is opens first
                   // (range_open, kLazy)
  call_place,      // a: scratch slot, cell: the name
  leave,           // b: the native slot of `return` (its value in the accumulator) or `exit`, cell:
                   // the callee's word: the function's body ends when the run is in the body and
                   // the word still holds that native; else the call's own steps follow
  operator_open,   // a: the operator's entry in `cells`; kConstantLeft: the left operand is the
                   // constant `cell`, not pushed
  operator_apply,  // b: the operator's entry, c: the in-place code; kConstantLeft
  branch_open,     // cell: the conditional's word, b: its native slot
  branch_test,     // a: the step of the other branch (or of the none answer), b: the native slot,
                   // c: the native's entry in `cells`, cell: the name
  branch_acc,      // a simple condition in the accumulator: branch_open's guard and frame, then
                   // branch_test on it (operands as there); kLogic: the condition is an in-place
                   // comparison's logic!, which every conditional takes: not checked again
  branch_none,     // the answer of an `if` or `unless` whose branch does not run (of an `any` whose
                   // expressions were all false, of an `all` of none)
  branch_place,    // the conditional's frame closed with its answer
  // The expressions of `any` and `all`, each in a frame of its own, its value at the frame's base.
  range_open,      // an expression's frame opened; kLazy: the expression is a call of simple
                   // arguments, whose frame opens only when it is needed: when the call is not done
                   // in place, or the run is handed over before the expression's end
  range_test,      // b: the RangeNative: the expression's frame closed on its value; when its
                   // truth is the native's (true for `any`), the answer (`any`: the value, `all`:
                   // none) and then step a, else the top back to the base for the next
  all_end,         // an `all` whose every value was true: the last one its answer
  follower,        // cell: a word that must not hold an operator (else the expression goes on)
};

// Which native a range of `any` or `all` expressions runs for: range_test's operand b.
enum class RangeNative : uint8_t { all, any };

// Flags of a step. A few bits mean one thing to some steps and another to others (each row
// above says which it reads).
enum StepFlag : uint8_t {
  kFirst = 1,
  kPushed = 1,   // the acc steps
  kGuard = 1,    // call_invoke
  kLazy = 1,     // range_open
  kPrefix = 2,
  kRanged = 2,   // call_invoke: the call an `any` or `all` expression is, whose frame waits (kLazy)
  kJump = 2,     // block_leave
  kLogic = 2,    // branch_acc
  kInfix = 4,
  kPathCall = 8,
  kConstantLeft = 16,
  kEither = 32,
  kStaticCallee = 64,
  kSetWord = 128,
};

inline constexpr uint32_t kNone = 0xFFFFFFFF;

struct CompiledOp {
  Step step;
  uint8_t flags;
  uint16_t chain;  // the resume chain of a guard failing here, or of the run going on after an
                   // effect when the code changed meanwhile (0: none)
  uint32_t a;
  uint32_t b;
  uint32_t c;
  Cell cell;
};

// How the general evaluator goes on from a step of compiled code: each resume step finishes one
// construct around the point, innermost first, from the code's position.
enum class Resume : uint8_t {
  operand,         // one expression from the code's index, pushed; kPrefix: an operand alone
  infix,           // a: the value so far's offset: the infix operators after it
  arguments,       // a call: a: scratch slot, b: arguments pushed, c: of which checked, cell: the
                   // name; the rest fetched, the entry or body run, the result placed; kPathCall:
                   // the path at `index`; kInfix; kStaticCallee: the callee in `cells` at `index`
  place,           // a call whose entry or body has run: a: scratch slot, cell: the name;
                   // kStaticCallee as above
  operator_tail,   // an in-place operator after its right operand: a: the operator's entry in
                   // `cells`, b: the left operand's offset, c: the in-place code, cell: the name;
                   // kConstantLeft: `left`
  set_word,        // b: the frame's offset, c: the set-word's index, cell: the set-word
  statements,      // b: the block; a: 0 at a statement's start, 1 with one under way
  block_end,       // b: the block: its value into its `into`, the code to its parent
  any_all,         // the expressions of an `any` or `all` block from the code's index: a: the
                   // AnyAllPoint, b: the mark's offset, c: the block; its own fields `native` and
                   // `so_far`; then the code to its parent
};

struct ResumeStep {
  Resume resume;
  uint8_t flags;        // StepFlag bits, for the resumes whose rows name them
  RangeNative native;   // Resume::any_all: which native the block's expressions run for
  bool so_far;          // Resume::any_all: the value so far stands at the mark
  uint32_t a;
  uint32_t b;
  uint32_t c;
  uint32_t index;  // arguments with kPathCall: the path's index in the block
  Cell cell;
  Cell left;
};

// A resume chain: where the code is (its block and index) and the value stack's top, then the
// steps. A chain that restarts an expression (a guard failed before it did anything) has the
// top at the expression's start.
struct ResumeChain {
  uint32_t block;
  uint32_t index;
  uint32_t top;             // the top's offset; kKeepTop: as the step left it
  std::vector<ResumeStep> steps;
};
inline constexpr uint32_t kKeepTop = 0xFFFFFFFF;

// A block the compiled form covers: the root (0) or a paren or branch inside it.
struct CoveredBlock {
  Cell cell;            // the block value as its parent holds it (the root's: as entered)
  uint32_t parent;      // the parent's number (the root's: itself)
  uint32_t resume_at;   // in the parent: where the code goes on after this block's value
  uint32_t base;        // the offset of its statements' base
  uint32_t into;        // the offset its value goes to
  uint32_t caller_base; // the offset of the base around it
  uint32_t shown;       // the block whose statement is the current expression once it is left:
                        // its parent, or for a block inside an `any` or `all` block the one that
                        // block shows (those expressions set no current expression)
  uint32_t statement;   // that block's statement then
  uint32_t length;      // its cells when compiled
  uint32_t copy;        // its cells' copy: the first in CompiledBlock::copies
  bool library;
};

struct CompiledBlock;
struct ArgDescription;

// What a call pushes for its callee and how it is guarded.
inline constexpr uint32_t kFillOn = 0xFFFFFFFD;
inline constexpr uint32_t kFillOff = 0xFFFFFFFE;
inline constexpr uint32_t kFillAbsent = 0xFFFFFFFF;
struct CallShape {
  uint64_t serial;                   // the callee's description; 0: any plain one of `arguments`
  uint32_t arguments;                // the arguments, pushed in the fetch's order
  bool late;                         // computed before the frame opens under them (they are simple)
  bool refined;                      // names a refinement
  std::vector<uint16_t> entries;     // the description entry each argument is checked against
  std::vector<uint32_t> fills;       // a function's slots: an argument's number, kFillOn, kFillOff
                                     // or kFillAbsent; empty when the arguments are the slots
  std::vector<int32_t> positions;    // a native's or action's refinement positions; empty: none
  uint32_t set_word_next = 0;        // a call a set-word takes: the step after the assignment
  // What the call site remembers while no collection and no dropped compiled form came between
  // (a freed node may come back to another series): the callee last met, its description found
  // to fit (its more series' node), and the compiled form of its body.
  uint64_t era = 0;                  // the collections and the compiled forms' generation then
  NodeId fitting = 0;
  const ArgDescription* described = nullptr;  // the fitting callee's description
  NodeId function = 0;               // the function (its more series) whose body's form is `form`
  CompiledBlock* form = nullptr;
};

// An object's field found through a path: the context it was found in, the field word's symbol
// and the slot.
struct FieldCache {
  NodeId context;
  uint32_t symbol;
  uint32_t slot;
};

struct CompiledBlock {
  NodeId node;                        // the root block
  uint32_t start;                     // the index it is entered at
  NodeId home;                        // the function context whose words are `local`, or 0
  uint32_t scratch;                   // the scratch cells an activation takes
  std::vector<CompiledOp> ops;
  std::vector<ResumeChain> chains;    // chain 0 is unused
  std::vector<CoveredBlock> blocks;
  std::vector<Cell> copies;           // the covered blocks' cells as compiled
  std::vector<Cell> cells;            // operator words and their op! values
  std::vector<CallShape> calls;
  std::vector<FieldCache> fields;
  uint32_t interp = 0;                // the interpreter mark of its frames (none in library code)
  bool library = false;               // library code: it sets no current expression
  uint64_t epoch = 0;                 // the code epoch at which the copies last matched
  uint32_t pins = 0;                  // the activations running it
  uint32_t failures = 0;              // the runs a guard sent to the general evaluator
  bool retired = false;               // no longer reachable from its block: freed when unpinned
};

// Compiles the block (at its index) as its cells and words stand, when at least one statement
// takes compiled steps; null otherwise.
std::unique_ptr<CompiledBlock> compile_block(const Cell& block);

// Whether the covered blocks' cells still match the copies (a cell resolved since, or given
// another new-line mark, still matches). Marks each covered block as code again.
bool compiled_cells_match(const CompiledBlock& compiled);

// The compiled block is current: its copies were checked since the code epoch last moved, or
// they match now. False when a covered block changed.
inline bool compiled_block_current(CompiledBlock& compiled, uint64_t epoch) {
  if (compiled.epoch == epoch) return true;
  if (!compiled_cells_match(compiled)) return false;
  compiled.epoch = epoch;
  return true;
}

// Lets go of a compiled block: freed now, or when its last activation ends. Either way the
// generation of compiled forms moves on, so that no call site keeps it.
void release_compiled_block(CompiledBlock* compiled);
inline uint32_t compiled_generation = 1;

}  // namespace qel
