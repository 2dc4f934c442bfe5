// block-compiler.cpp: turning a block into its compiled form. The statements are read as the
// general evaluator would read them now (which words call, how many arguments each callee
// takes, which words are infix operators), then turned into steps that do the same, each step
// that can fail a guard or run code with the resume chain that hands the run over to the
// general evaluator from there.
#include <algorithm>
#include <cstring>

#include "evaluator/argument-fetch.h"
#include "evaluator/compiled-block.h"
#include "evaluator/conditional-natives.h"
#include "evaluator/eval-plan.h"
#include "evaluator/eval-support.h"
#include "evaluator/in-place-calls.h"
#include "evaluator/interpreter.h"
#include "evaluator/library-code.h"
#include "evaluator/native-table.h"
#include "runtime/call-stack.h"
#include "runtime/contexts.h"
#include "runtime/quit.h"
#include "runtime/series.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// Blocks longer than this (data, whole scripts) are not compiled, nor expressions nested deeper.
constexpr uint32_t kMostCompiledCells = 1024;
constexpr uint32_t kMostNesting = 64;
constexpr uint32_t kNoSlot = 0xFFFFFFFF;

enum class NodeKind : uint8_t {
  constant,     // cell: the value
  local,        // a word of the home function's arguments: slot, cell: the word
  word,         // a word whose plain value is read: cell
  get_word,     // cell
  field,        // an object's field through a path of two words: cell: the path, slot: its cache
  paren,        // first: the covered block of its statements
  set_word,     // cell: the set-word, first: the value; slot: its home slot, or kNoSlot
  set_field,    // cell: the set-path, first: the value, slot: the field cache
  call,         // cell: the callee's word or path, value: the callee; args in the fetch's order,
                // slot: its call shape
  infix,        // first: the left operand, second: the right, cell: the operator's word, value:
                // its op!, slot: the in-place code or kNoSlot
  conditional,  // cell: the word, value: the native, args: the condition, branches: the blocks
  any_all,      // `any` or `all` of a literal block: cell: the word, value: the native, first: the block
  general,      // the general evaluator's, from `at` to `end`; `whole`: an expression, else an operand
};

struct Node {
  explicit Node(NodeKind kind, uint32_t block = 0, uint32_t at = 0, uint32_t end = 0)
      : kind(kind), block(block), at(at), end(end) {}
  NodeKind kind;
  bool pure = false;    // raises nothing, runs no code, reaches no safe point (its guards aside)
  bool prefix = false;  // no infix operator may follow it (a right operand, a literal argument)
  bool whole = false;
  uint32_t block = 0;
  uint32_t at = 0;
  uint32_t end = 0;
  uint32_t slot = kNoSlot;
  uint32_t first = 0;
  uint32_t second = 0;
  Cell cell{};
  Cell value{};
  std::vector<uint32_t> args;
  std::vector<uint32_t> branches;
};

// A covered block's statements, and where the general evaluator takes the rest over (its length
// when it does not).
struct BlockWork {
  std::vector<uint32_t> statements;
  uint32_t rest;
};

// A construct the code being written is inside: how the general evaluator goes on from where
// its child begins (restart) and from after the child's value (after). A context that inherits
// lets its parent's restart serve: its child begins where the parent's does, and nothing has
// happened in between.
struct Context {
  bool inherit;
  std::vector<ResumeStep> restart;
  std::vector<ResumeStep> after;
};

ResumeStep resume_step(Resume resume, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0, const Cell& cell = Cell{},
                       uint8_t flags = 0) {
  return ResumeStep{resume, flags, RangeNative::all, false, a, b, c, 0, cell, Cell{}};
}

// The cells of a block value from its index on.
uint32_t cells_after_index(const Cell& block) {
  const uint32_t length = series_buffer_length(block.w2);
  return block.w1 < length ? length - block.w1 : 0;
}

// The entry of the refinement a path's word names (by its spelling, as the general fetch finds
// it), or -1.
int32_t refinement_entry_of(const ArgDescription& description, uint32_t symbol) {
  const ArgEntry* entries = description.entries();
  const uint32_t canonical = symbol_canonical(symbol);
  for (uint32_t k = 0; k < description.entry_count; ++k)
    if (entries[k].kind == EntryKind::refinement && symbol_canonical(entries[k].symbol) == canonical)
      return static_cast<int32_t>(k);
  return -1;
}

class BlockCompiler {
 public:
  explicit BlockCompiler(const Cell& block) : out_(std::make_unique<CompiledBlock>()) {
    out_->node = block.w2;
    out_->start = block.w1;
    CoveredBlock root{};
    root.cell = block;
    add_block(root);
  }

  std::unique_ptr<CompiledBlock> run();

 private:
  // Reading.
  uint32_t add_block(CoveredBlock covered);
  Cell* cells_of(uint32_t block) { return series_buffer(out_->blocks[block].cell.w2)->head_cell(); }
  uint32_t length_of(uint32_t block) const { return out_->blocks[block].length; }
  uint32_t add_node(Node node);
  uint32_t general(uint32_t block, uint32_t at, uint32_t end, bool whole = false);
  bool home_word(const Cell& word, uint32_t& slot);
  void parse_statements(uint32_t block);
  uint32_t parse_expression(uint32_t block, uint32_t at, bool prefix);
  uint32_t parse_operand(uint32_t block, uint32_t at);
  uint32_t parse_set_word(uint32_t block, uint32_t at);
  uint32_t parse_set_path(uint32_t block, uint32_t at);
  uint32_t parse_word(uint32_t block, uint32_t at);
  uint32_t parse_path(uint32_t block, uint32_t at);
  uint32_t parse_call(uint32_t block, uint32_t at, const Cell& function, const Cell* refinements, uint32_t count);
  uint32_t parse_conditional(uint32_t block, uint32_t at, const Cell& function);
  uint32_t parse_any_all(uint32_t block, uint32_t at, const Cell& function);
  uint32_t parse_nested(uint32_t block, uint32_t at, uint32_t resume_at);
  bool covers_in_line(const Cell& nested) const;
  bool integer_or_unknown(uint32_t node) const;

  // Writing.
  uint32_t emit(Step step, uint8_t flags = 0, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0,
                const Cell& cell = Cell{});
  uint32_t here();
  CompiledOp* fusable();
  void emit_push();
  uint16_t chain(bool restart, uint32_t block, uint32_t index, uint32_t top);
  void set_chain(uint32_t op, bool restart, uint32_t block, uint32_t index, uint32_t top) {
    out_->ops[op].chain = chain(restart, block, index, top);
  }
  uint32_t scratch_slot();
  void emit_block(uint32_t block, uint32_t into, uint32_t caller_base);
  void emit_statement(uint32_t block, uint32_t node, bool first);
  void emit_value(uint32_t node, bool tail);
  void emit_node(uint32_t node);
  void emit_acc(uint32_t node, uint16_t restart);
  bool fuse_self_update(const Cell& set_word);
  void emit_operand(uint32_t node, uint16_t restart);
  void emit_operator(uint32_t node, uint16_t restart);
  void emit_follower(uint32_t block, uint32_t at);
  void emit_call(uint32_t node, uint16_t set_word_restart = 0);
  void emit_leave(const Node& n, const CallShape& shape, uint16_t restart);
  void emit_infix(uint32_t node);
  void emit_conditional(uint32_t node);
  void emit_any_all(uint32_t node);
  bool lazy_range(uint32_t expression) const;
  uint32_t shown_by(uint32_t block) const { return any_all_block_[block] ? out_->blocks[block].shown : block; }
  void emit_paren(uint32_t node);
  void emit_set_word(uint32_t node);
  void emit_set_field(uint32_t node);
  void emit_general(uint32_t node);
  void emit_place(uint32_t node, uint32_t slot, uint32_t base, const Cell& name);

  std::unique_ptr<CompiledBlock> out_;
  std::vector<Node> nodes_{Node(NodeKind::general)};  // node 0 stands for none
  std::vector<BlockWork> work_;
  std::vector<Context> contexts_;
  std::vector<uint32_t> statement_at_;  // each block's statement being written
  std::vector<bool> any_all_block_;      // each block's: the block of an `any` or `all`
  uint32_t depth_ = 0;    // cells pushed above the root's statement base
  uint32_t base_ = 0;     // the value stack's base, as an offset
  uint32_t scratch_ = 0;  // scratch cells in use
  uint32_t nesting_ = 0;
  uint32_t compiled_statements_ = 0;
  uint32_t label_ = kNoSlot;  // the step a jump goes to: nothing may be fused into the step before it
  bool failed_ = false;
};

// --- Reading -----------------------------------------------------------------------------------

uint32_t BlockCompiler::add_block(CoveredBlock covered) {
  SeriesBuffer* buffer = series_buffer(covered.cell.w2);
  // A covered block counts as code from now on: a change to it moves the code epoch.
  if (buffer->spare == 0) buffer->spare = kPlanSeen;
  covered.length = static_cast<uint32_t>((buffer->tail - buffer->head) / sizeof(Cell));
  covered.library = is_library_code(covered.cell.w2);
  covered.copy = static_cast<uint32_t>(out_->copies.size());
  const Cell* cells = buffer->head_cell();
  out_->copies.insert(out_->copies.end(), cells, cells + covered.length);
  out_->blocks.push_back(covered);
  work_.push_back(BlockWork{{}, covered.length});
  any_all_block_.push_back(false);
  return static_cast<uint32_t>(out_->blocks.size() - 1);
}

uint32_t BlockCompiler::add_node(Node node) {
  nodes_.push_back(std::move(node));
  return static_cast<uint32_t>(nodes_.size() - 1);
}

uint32_t BlockCompiler::general(uint32_t block, uint32_t at, uint32_t end, bool whole) {
  Node node(NodeKind::general, block, at, end);
  node.whole = whole;
  return add_node(node);
}

// Whether a resolved word belongs to the home function's arguments: the home is the first
// function context met that is running (its arguments on the value stack). Its slot then.
bool BlockCompiler::home_word(const Cell& word, uint32_t& slot) {
  if (word.w1 == 0 || word.w1 == global_context_node || word.w3 == kUnresolved) return false;
  if (!context_on_stack(word.w1) || *context_values_word(word.w1) == 0) return false;
  if (out_->home == 0) out_->home = word.w1;
  if (word.w1 != out_->home) return false;
  slot = word.w3;
  return true;
}

void BlockCompiler::parse_statements(uint32_t block) {
  const uint32_t length = length_of(block);
  uint32_t at = std::min(out_->blocks[block].cell.w1, length);
  while (at < length) {
    const uint32_t node = parse_expression(block, at, false);
    if (!node || failed_) {
      work_[block].rest = at;
      return;
    }
    work_[block].statements.push_back(node);
    at = nodes_[node].end;
  }
}

// Whether a node may be an integer as far as reading tells: anything but a constant of another
// type.
bool BlockCompiler::integer_or_unknown(uint32_t node) const {
  const Node& n = nodes_[node];
  return n.kind != NodeKind::constant || cell_type(n.cell) == Type::integer;
}

// One expression as eval_expression reads it: an operand, then (unless prefix) each infix
// operator with its right operand. 0 when its extent cannot be told.
uint32_t BlockCompiler::parse_expression(uint32_t block, uint32_t at, bool prefix) {
  if (++nesting_ > kMostNesting) failed_ = true;
  uint32_t node = failed_ ? 0 : parse_operand(block, at);
  const uint32_t length = length_of(block);
  while (node && !prefix) {
    const uint32_t next = nodes_[node].end;
    if (next >= length) break;
    Cell& word = cells_of(block)[next];
    if (cell_type(word) != Type::word) break;
    const Cell* op = word_value_quiet(word);
    if (!op || cell_type(*op) != Type::op) break;
    if (next + 1 >= length) {  // the operator lacks its operand: the general evaluator raises
      node = general(block, nodes_[node].at, length, true);
      break;
    }
    const uint32_t right = parse_expression(block, next + 1, true);
    if (!right) {
      node = 0;
      break;
    }
    // An operator over a routine, and everything after it, is the general evaluator's.
    if (op_wrapped_type(*op) == Type::routine || (nodes_[node].kind == NodeKind::general && nodes_[node].whole)) {
      node = general(block, nodes_[node].at, nodes_[right].end, true);
      continue;
    }
    Node infix(NodeKind::infix, block, nodes_[node].at, nodes_[right].end);
    infix.first = node;
    infix.second = right;
    infix.cell = word;
    infix.value = *op;
    const int32_t code = integer_infix_code(op_function(*op));
    if (code >= 0 && integer_or_unknown(node) && integer_or_unknown(right)) infix.slot = static_cast<uint32_t>(code);
    infix.pure = infix.slot != kNoSlot && nodes_[node].pure && nodes_[right].pure;
    node = add_node(infix);
  }
  --nesting_;
  if (node) nodes_[node].prefix = prefix;
  return node;
}

uint32_t BlockCompiler::parse_operand(uint32_t block, uint32_t at) {
  const Cell cell = cells_of(block)[at];
  Node node(NodeKind::constant, block, at, at + 1);
  node.cell = cell;
  node.pure = true;
  switch (cell_type(cell)) {
    case Type::paren:
      return parse_nested(block, at, at + 1);
    case Type::set_word:
      return parse_set_word(block, at);
    case Type::set_path:
      return parse_set_path(block, at);
    case Type::get_word:
      if (!resolve_word(cells_of(block)[at])) return general(block, at, at + 1);
      node.kind = NodeKind::get_word;
      node.cell = cells_of(block)[at];
      return add_node(node);
    case Type::lit_word:
      set_value_type_byte(node.cell, Type::word);
      return add_node(node);
    case Type::lit_path:
      set_value_type_byte(node.cell, Type::path);
      return add_node(node);
    case Type::word:
      return parse_word(block, at);
    case Type::path:
      return parse_path(block, at);
    default:
      // issue! (which may open low-level code), an op! or a function standing in the code, a
      // get-path: the general evaluator's.
      if (!evaluates_to_itself[cell.header & kTypeByteMask] || cell_type(cell) == Type::issue)
        return general(block, at, at + 1);
      return add_node(node);
  }
}

uint32_t BlockCompiler::parse_set_word(uint32_t block, uint32_t at) {
  if (!resolve_word(cells_of(block)[at]) || at + 1 >= length_of(block)) return general(block, at, at + 1);
  const uint32_t value = parse_expression(block, at + 1, false);
  if (!value) return 0;
  Node node(NodeKind::set_word, block, at, nodes_[value].end);
  node.cell = cells_of(block)[at];
  node.first = value;
  uint32_t slot;
  if (home_word(node.cell, slot)) node.slot = slot;
  return add_node(node);
}

// A set-path of an object's word and a field's word with a simple value; any other set-path is
// the general evaluator's.
uint32_t BlockCompiler::parse_set_path(uint32_t block, uint32_t at) {
  if (at + 1 >= length_of(block)) return general(block, at, at + 1);
  const uint32_t value = parse_expression(block, at + 1, false);
  if (!value) return 0;
  const Cell path = cells_of(block)[at];
  SeriesBuffer* buffer = series_buffer(path.w2);
  const Cell* words = buffer->head_cell() + path.w1;
  const bool two_words = (buffer->tail - buffer->head) / sizeof(Cell) == uint64_t{path.w1} + 2 &&
                         cell_type(words[0]) == Type::word && cell_type(words[1]) == Type::word;
  if (!two_words || !nodes_[value].pure) return general(block, at, nodes_[value].end, true);
  Node node(NodeKind::set_field, block, at, nodes_[value].end);
  node.cell = path;
  node.first = value;
  node.slot = static_cast<uint32_t>(out_->fields.size());
  out_->fields.push_back({0, 0, 0});
  return add_node(node);
}

uint32_t BlockCompiler::parse_word(uint32_t block, uint32_t at) {
  Cell& word = cells_of(block)[at];
  if (!resolve_word(word)) return general(block, at, at + 1);
  const Cell* value = word_value_quiet(word);
  if (!value || cell_type(*value) == Type::op) return general(block, at, at + 1);
  if (callable_type(cell_type(*value))) {
    const Cell function = *value;
    if (cell_type(function) == Type::native && function.w1 <= kEitherSlot) return parse_conditional(block, at, function);
    if (cell_type(function) == Type::native && (function.w1 == kAnySlot || function.w1 == kAllSlot))
      return parse_any_all(block, at, function);
    return parse_call(block, at, function, nullptr, 0);
  }
  Node node(NodeKind::word, block, at, at + 1);
  node.cell = word;
  node.pure = true;
  uint32_t slot;
  if (home_word(word, slot)) {
    node.kind = NodeKind::local;
    node.slot = slot;
  }
  return add_node(node);
}

// A path: a call of the function its head word holds, the refinement words after it; an
// object's field through a path of two words; else the general evaluator's (whose extent, should
// the path call a function, the run checks).
uint32_t BlockCompiler::parse_path(uint32_t block, uint32_t at) {
  const Cell path = cells_of(block)[at];
  SeriesBuffer* buffer = series_buffer(path.w2);
  const uint32_t count = static_cast<uint32_t>((buffer->tail - buffer->head) / sizeof(Cell));
  if (path.w1 + 1 >= count) return general(block, at, at + 1);
  Cell* words = buffer->head_cell() + path.w1;
  const uint32_t elements = count - path.w1;
  if (cell_type(words[0]) != Type::word || !resolve_word(words[0])) return general(block, at, at + 1);
  const Cell* head = word_value_quiet(words[0]);
  if (!head) return general(block, at, at + 1);
  if (callable_type(cell_type(*head))) {
    for (uint32_t k = 1; k < elements; ++k)
      if (cell_type(words[k]) != Type::word) return general(block, at, at + 1);
    const Cell function = *head;
    return parse_call(block, at, function, words + 1, elements - 1);
  }
  if (cell_type(*head) != Type::object || elements != 2 || cell_type(words[1]) != Type::word)
    return general(block, at, at + 1);
  const int32_t found = context_find_word(head->w1, words[1].w2, true);
  if (found < 0) return general(block, at, at + 1);
  const Cell* field = block_context_slot(head->w1, static_cast<uint32_t>(found), false);
  if (!field || callable_type(cell_type(*field))) return general(block, at, at + 1);
  Node node(NodeKind::field, block, at, at + 1);
  node.cell = path;
  node.pure = true;
  node.slot = static_cast<uint32_t>(out_->fields.size());
  out_->fields.push_back({head->w1, words[1].w2, static_cast<uint32_t>(found)});
  return add_node(node);
}

// A call as the general fetch reads it: the mandatory arguments in order, then the arguments of
// each refinement the path names, in the path's order. A literal or get parameter takes its
// cell as it stands (a cell the fetch would evaluate there, a paren, get-word or get-path, leaves
// the call to the general evaluator). Refinements that take arguments need every argument
// simple: they are computed before the frame opens, and a function's slots then filled as the
// fetch leaves them.
uint32_t BlockCompiler::parse_call(uint32_t block, uint32_t at, const Cell& function, const Cell* refinements,
                                   uint32_t count) {
  const ArgDescription& description = arg_description(function);
  const ArgEntry* entries = description.entries();
  const uint32_t length = length_of(block);
  const bool slots = has_slots(cell_type(function));
  Node node(NodeKind::call, block, at);
  node.cell = cells_of(block)[at];
  node.value = function;
  CallShape shape{};
  shape.serial = description.plain && count == 0 ? 0 : description.serial;
  bool supported = true;
  uint32_t next = at + 1;
  std::vector<uint32_t> number(description.entry_count, kFillAbsent);
  const auto argument = [&](uint32_t k) -> bool {
    const ArgEntry& entry = entries[k];
    if (next >= length) return false;  // the fetch raises no-arg
    number[k] = static_cast<uint32_t>(node.args.size());
    shape.entries.push_back(static_cast<uint16_t>(k));
    if (entry.mode == FetchMode::evaluated) {
      const uint32_t arg = parse_expression(block, next, false);
      if (!arg) return false;
      node.args.push_back(arg);
      next = nodes_[arg].end;
      return true;
    }
    const Type type = cell_type(cells_of(block)[next]);
    if (entry.mode == FetchMode::literal && (type == Type::paren || type == Type::get_word || type == Type::get_path))
      supported = false;
    Node taken(NodeKind::constant, block, next, next + 1);
    taken.cell = cells_of(block)[next];
    taken.pure = true;
    taken.prefix = true;  // taken as it stands: no operator follows it
    node.args.push_back(add_node(taken));
    ++next;
    return true;
  };
  uint32_t mandatory = 0;
  for (uint32_t k = 0; k < description.entry_count && mandatory < description.fixed_count; ++k) {
    if (entries[k].kind != EntryKind::parameter) continue;
    if (!argument(k)) return general(block, at, length);
    ++mandatory;
  }
  std::vector<uint8_t> named(description.entry_count, 0);
  if (!slots) shape.positions.assign(kMostRefinements, -1);
  for (uint32_t r = 0; r < count; ++r) {
    const int32_t found = refinement_entry_of(description, refinements[r].w2);
    if (found < 0 || named[found]) return general(block, at, at + 1);  // no-refine, dup-refine
    named[found] = 1;
    if (!slots) shape.positions[entries[found].ordinal - 1] = static_cast<int32_t>(node.args.size());
    for (uint32_t k = found + 1; k < description.entry_count && entries[k].kind != EntryKind::refinement; ++k) {
      if (entries[k].kind != EntryKind::parameter) continue;
      if (!argument(k)) return general(block, at, length);
      shape.late = true;
    }
  }
  node.end = next;
  if (!supported) return general(block, at, next);
  const bool simple = std::all_of(node.args.begin(), node.args.end(), [&](uint32_t arg) { return nodes_[arg].pure; });
  if (shape.late && !simple) return general(block, at, next);
  // Simple arguments go in place before the frame opens: nothing can tell, and a call done in
  // place then needs no frame at all.
  shape.late = simple && !node.args.empty();
  // A function's slots, unless its mandatory arguments are all of them: each argument's number,
  // each refinement on or off, each argument of a refinement not named absent.
  if (slots && description.slot_count != description.fixed_count) {
    bool on = true;
    for (uint32_t k = 0; k < description.entry_count; ++k) {
      const ArgEntry& entry = entries[k];
      if (entry.kind == EntryKind::return_types) continue;
      if (entry.kind == EntryKind::refinement) {
        on = named[k];
        shape.fills.push_back(on ? kFillOn : kFillOff);
      } else {
        shape.fills.push_back(number[k]);
      }
    }
    if (shape.fills.size() != description.slot_count) return general(block, at, next);
  }
  shape.arguments = static_cast<uint32_t>(node.args.size());
  shape.refined = count != 0;
  node.slot = static_cast<uint32_t>(out_->calls.size());
  out_->calls.push_back(std::move(shape));
  return add_node(node);
}

// `either`, `if` or `unless` with literal blocks for branches: the branches compile in line.
// With another argument the call is an ordinary one.
uint32_t BlockCompiler::parse_conditional(uint32_t block, uint32_t at, const Cell& function) {
  const uint32_t branches = function.w1 == kEitherSlot ? 2 : 1;
  const uint32_t length = length_of(block);
  if (at + 1 >= length) return general(block, at, length);
  const uint32_t condition = parse_expression(block, at + 1, false);
  if (!condition) return 0;
  const uint32_t after = nodes_[condition].end;
  for (uint32_t k = 0; k < branches; ++k) {
    if (after + k >= length) return general(block, at, length);
    const Cell& branch = cells_of(block)[after + k];
    if (cell_type(branch) != Type::block || !covers_in_line(branch)) return parse_call(block, at, function, nullptr, 0);
  }
  Node node(NodeKind::conditional, block, at, after + branches);
  node.cell = cells_of(block)[at];
  node.value = function;
  node.args.push_back(condition);
  for (uint32_t k = 0; k < branches; ++k) node.branches.push_back(parse_nested(block, after + k, after + branches));
  for (uint32_t branch : node.branches)
    if (!branch) return 0;
  return add_node(node);
}

// `any` or `all` with a literal block: its expressions compile in line, each tested as the native
// tests it. With another argument the call is an ordinary one.
uint32_t BlockCompiler::parse_any_all(uint32_t block, uint32_t at, const Cell& function) {
  const uint32_t length = length_of(block);
  if (at + 1 >= length) return general(block, at, length);
  const Cell& expressions = cells_of(block)[at + 1];
  if (cell_type(expressions) != Type::block || !covers_in_line(expressions)) return parse_call(block, at, function, nullptr, 0);
  Node node(NodeKind::any_all, block, at, at + 2);
  node.cell = cells_of(block)[at];
  node.value = function;
  node.first = parse_nested(block, at + 1, at + 2);
  if (!node.first) return 0;
  any_all_block_[node.first] = true;
  return add_node(node);
}

// Whether a paren or block inside the code compiles in line: not too long, and library code or
// not as the root is.
bool BlockCompiler::covers_in_line(const Cell& nested) const {
  return cells_after_index(nested) <= kMostCompiledCells && is_library_code(nested.w2) == out_->blocks[0].library;
}

// A paren, or a conditional's branch: a covered block of its own, its statements read. Answers
// the paren's node, or the branch's block number.
uint32_t BlockCompiler::parse_nested(uint32_t block, uint32_t at, uint32_t resume_at) {
  CoveredBlock nested{};
  nested.cell = cells_of(block)[at];
  nested.parent = block;
  nested.resume_at = resume_at;
  if (!covers_in_line(nested.cell))
    return cell_type(nested.cell) == Type::paren ? general(block, at, at + 1) : 0;
  const uint32_t number = add_block(nested);
  parse_statements(number);
  if (cell_type(nested.cell) != Type::paren) return number;
  Node node(NodeKind::paren, block, at, at + 1);
  node.first = number;
  // A paren the general evaluator does in place: one simple expression, or one call of an
  // action done in place on simple arguments. Should it not be done in place, its guard fails.
  const BlockWork& work = work_[number];
  if (work.statements.size() == 1 && work.rest == out_->blocks[number].length) {
    const Node& inside = nodes_[work.statements[0]];
    node.second = work.statements[0];
    node.pure = inside.pure || (inside.kind == NodeKind::call && cell_type(inside.value) == Type::action &&
                                cell_type(inside.cell) == Type::word && inside.args.size() == kInPlaceArguments &&
                                nodes_[inside.args[0]].pure && nodes_[inside.args[1]].pure);
  }
  return add_node(node);
}

// --- Writing -----------------------------------------------------------------------------------

uint32_t BlockCompiler::emit(Step step, uint8_t flags, uint32_t a, uint32_t b, uint32_t c, const Cell& cell) {
  out_->ops.push_back(CompiledOp{step, flags, 0, a, b, c, cell});
  return static_cast<uint32_t>(out_->ops.size() - 1);
}

// The index of the next step, which a jump goes to.
uint32_t BlockCompiler::here() {
  label_ = static_cast<uint32_t>(out_->ops.size());
  return label_;
}

// The last step, when the next one may be fused into it: no jump goes to the next.
CompiledOp* BlockCompiler::fusable() {
  if (out_->ops.empty() || label_ == out_->ops.size()) return nullptr;
  return &out_->ops.back();
}

// Whether a step leaves its value in the accumulator (and may push it too, kPushed).
constexpr bool acc_step(Step step) {
  return (step >= Step::acc_constant && step <= Step::acc_word_operator_constant && step != Step::acc_pop);
}

// The accumulator pushed: by the step that computed it, else by a step of its own.
void BlockCompiler::emit_push() {
  CompiledOp* last = fusable();
  if (last && acc_step(last->step) && !(last->flags & kPushed)) {
    last->flags |= kPushed;
    return;
  }
  emit(Step::push_acc);
}

uint32_t BlockCompiler::scratch_slot() {
  const uint32_t slot = scratch_++;
  out_->scratch = std::max(out_->scratch, scratch_);
  return slot;
}

// The resume chain from where the innermost context's child begins (restart) or from after its
// value (after): the code of `block` at `index`, the top at the offset `top` (or as it is).
uint16_t BlockCompiler::chain(bool restart, uint32_t block, uint32_t index, uint32_t top) {
  ResumeChain made{block, index, top, {}};
  size_t i = contexts_.size();
  if (restart) {
    while (i > 0 && contexts_[i - 1].inherit) --i;
    if (i == 0) fatal_assertion();
    made.steps = contexts_[i - 1].restart;
    --i;
  }
  for (; i > 0; --i) made.steps.insert(made.steps.end(), contexts_[i - 1].after.begin(), contexts_[i - 1].after.end());
  if (out_->chains.size() >= 0xFFFF) {
    failed_ = true;
    return 0;
  }
  out_->chains.push_back(std::move(made));
  return static_cast<uint16_t>(out_->chains.size() - 1);
}

// A covered block's statements at the depth, then the general evaluator's rest: its value at its
// base. An inline block's value then goes to `into`, the base around it back to `caller_base`.
void BlockCompiler::emit_block(uint32_t block, uint32_t into, uint32_t caller_base) {
  CoveredBlock& covered = out_->blocks[block];
  covered.base = depth_;
  covered.into = into;
  covered.caller_base = caller_base;
  if (block != 0) {
    covered.shown = shown_by(covered.parent);
    covered.statement = statement_at_[covered.shown];
  }
  const uint32_t outer_base = base_;
  base_ = depth_;
  const Context statements{false, {resume_step(Resume::statements, 0, block)}, {}};
  bool first = true;
  for (uint32_t node : work_[block].statements) {
    emit_statement(block, node, first);
    first = false;
    if (failed_) return;
  }
  if (work_[block].rest < covered.length) {
    depth_ = covered.base;
    const uint32_t op = emit(Step::rest, first ? kFirst : 0, work_[block].rest, block);
    contexts_.push_back(statements);
    set_chain(op, true, block, work_[block].rest, depth_);
    contexts_.pop_back();
  } else if (first) {
    depth_ = covered.base;
    emit(Step::block_unset);
  }
  depth_ = covered.base + 1;
  base_ = outer_base;
}

void BlockCompiler::emit_statement(uint32_t block, uint32_t node, bool first) {
  depth_ = out_->blocks[block].base;
  statement_at_[block] = nodes_[node].at;
  Cell positioned = out_->blocks[block].cell;
  positioned.w1 = nodes_[node].at;
  // An inline block's first statement begins as the block is entered (a paren's cell, pushed by
  // the entry, is its first statement's current expression).
  CompiledOp* last = first && block != 0 ? fusable() : nullptr;
  if (last && last->step == Step::block_enter && last->b == block &&
      (!(last->flags & kPrefix) || std::memcmp(&last->cell, &positioned, sizeof(Cell)) == 0)) {
    last->flags |= kFirst;
    last->cell = positioned;
  } else {
    emit(Step::statement, first ? kFirst : 0, nodes_[node].at, block, 0, positioned);
  }
  contexts_.push_back({false, {resume_step(Resume::statements, 0, block)}, {resume_step(Resume::statements, 1, block)}});
  emit_value(node, true);
  contexts_.pop_back();
  ++compiled_statements_;
}

// A node's value pushed at the depth. With `tail` the expression it begins may go on with infix
// operators: a run handed over after its value (or after a call or paren of it) goes on with
// them, and a word after it must not hold an operator.
void BlockCompiler::emit_value(uint32_t node, bool tail) {
  if (failed_) return;
  const uint32_t base = depth_;
  if (tail) contexts_.push_back({true, {}, {resume_step(Resume::infix, base)}});
  emit_node(node);
  if (tail) {
    emit_follower(nodes_[node].block, nodes_[node].end);
    contexts_.pop_back();
  }
}

void BlockCompiler::emit_node(uint32_t node) {
  const Node& n = nodes_[node];
  if (n.pure && n.kind != NodeKind::set_word && n.kind != NodeKind::set_field) {
    emit_acc(node, chain(true, n.block, n.at, depth_));
    emit_push();
    ++depth_;
    return;
  }
  switch (n.kind) {
    case NodeKind::call: return emit_call(node);
    case NodeKind::infix: return emit_infix(node);
    case NodeKind::conditional: return emit_conditional(node);
    case NodeKind::any_all: return emit_any_all(node);
    case NodeKind::paren: return emit_paren(node);
    case NodeKind::set_word: return emit_set_word(node);
    case NodeKind::set_field: return emit_set_field(node);
    default: return emit_general(node);
  }
}

// After an expression ended at `at`: a word there must not hold an operator now, or the
// expression would go on.
void BlockCompiler::emit_follower(uint32_t block, uint32_t at) {
  if (at >= length_of(block) || cell_type(cells_of(block)[at]) != Type::word) return;
  const uint32_t op = emit(Step::follower, 0, 0, 0, 0, cells_of(block)[at]);
  set_chain(op, false, block, at, kKeepTop);
}

// A simple node's value into the accumulator; `restart` is the chain of a guard failing in it.
void BlockCompiler::emit_acc(uint32_t node, uint16_t restart) {
  const Node& n = nodes_[node];
  if (n.kind == NodeKind::paren) {
    const Node& inside = nodes_[n.second];
    if (inside.kind != NodeKind::call) return emit_acc(n.second, restart);
    // An action's call done in place: its first argument pushed, its second in the accumulator.
    emit_acc(inside.args[0], restart);
    emit_push();
    emit_acc(inside.args[1], restart);
    out_->ops[emit(Step::acc_in_place, 0, 0, 0, 0, inside.cell)].chain = restart;
    return;
  }
  if (n.kind != NodeKind::infix) return emit_operand(node, restart);
  emit_acc(n.first, restart);
  emit_operator(node, restart);
}

void BlockCompiler::emit_operand(uint32_t node, uint16_t restart) {
  const Node& n = nodes_[node];
  uint32_t op;
  switch (n.kind) {
    case NodeKind::constant: op = emit(Step::acc_constant, 0, 0, 0, 0, n.cell); break;
    case NodeKind::local: op = emit(Step::acc_local, 0, n.slot, 0, 0, n.cell); break;
    case NodeKind::word: op = emit(Step::acc_word, 0, 0, 0, 0, n.cell); break;
    case NodeKind::get_word: op = emit(Step::acc_word, kPrefix, 0, 0, 0, n.cell); break;
    case NodeKind::field: op = emit(Step::acc_field, 0, n.slot, 0, 0, n.cell); break;
    default: fatal_assertion();
  }
  out_->ops[op].chain = restart;
}

// An in-place operator on the accumulator with a simple right operand (one operand alone).
void BlockCompiler::emit_operator(uint32_t node, uint16_t restart) {
  const Node& infix = nodes_[node];
  const Node& right = nodes_[infix.second];
  if (right.kind == NodeKind::paren) {
    // The value so far waits pushed while the paren's value comes into the accumulator.
    emit_push();
    emit_acc(infix.second, restart);
  }
  const uint32_t entry = static_cast<uint32_t>(out_->cells.size());
  out_->cells.push_back(infix.cell);
  out_->cells.push_back(infix.value);
  Step step = Step::acc_operator_constant;
  uint32_t slot = 0;
  switch (right.kind) {
    case NodeKind::local: step = Step::acc_operator_local; slot = right.slot; break;
    case NodeKind::word: case NodeKind::get_word: step = Step::acc_operator_word; break;
    case NodeKind::field: step = Step::acc_operator_field; slot = right.slot; break;
    case NodeKind::paren: step = Step::acc_operator_acc; break;
    default: break;
  }
  // A local's or a word's value with an in-place operator after it is one step.
  CompiledOp* last = fusable();
  if (last && last->step == Step::acc_word && !(last->flags & kPushed) && last->chain == restart &&
      step == Step::acc_operator_constant) {
    const uint32_t word = static_cast<uint32_t>(out_->cells.size());
    out_->cells.push_back(last->cell);
    *last = CompiledOp{Step::acc_word_operator_constant, 0, restart, entry, word, infix.slot, right.cell};
    return;
  }
  if (last && last->step == Step::acc_local && !(last->flags & kPushed) && last->chain == restart &&
      (step == Step::acc_operator_constant || step == Step::acc_operator_local)) {
    const uint32_t left = last->a;
    if (step == Step::acc_operator_constant)
      *last = CompiledOp{Step::acc_local_operator_constant, 0, restart, entry, left, infix.slot, right.cell};
    else
      *last = CompiledOp{Step::acc_local_operator_local, 0, restart, entry, left, infix.slot,
                         make_cell(Type::integer, slot)};
    return;
  }
  const uint32_t op = emit(step, 0, entry, slot, infix.slot, right.cell);
  out_->ops[op].chain = restart;
}

// A set-word of a plain context whose value is its own word's with an in-place operator and a
// constant after it (`n: n + 1`), just written as one step: that step sets the value too, as
// set_word_acc would, reading the slot once. True when so fused.
bool BlockCompiler::fuse_self_update(const Cell& set_word) {
  CompiledOp* last = fusable();
  if (!last || last->step != Step::acc_word_operator_constant || (last->flags & kPushed)) return false;
  const Cell& word = out_->cells[last->b];
  if (cell_type(word) != Type::word || word.w1 != set_word.w1 || word.w3 != set_word.w3 || word.w1 == 0 ||
      context_on_stack(word.w1) || !word_fast_slot(set_word, true))
    return false;
  last->step = Step::set_word_operator_constant;
  return true;
}

void BlockCompiler::emit_general(uint32_t node) {
  const Node& n = nodes_[node];
  const uint32_t op = emit(Step::general, n.whole ? 0 : kPrefix, n.at, n.block, n.end);
  ++depth_;
  // Should the expression end elsewhere, or the code change meanwhile, the general evaluator
  // goes on from where it ended.
  set_chain(op, false, n.block, n.end, kKeepTop);
}

// The end of a call whose frame began at `base`: the frame closed, the result there; a run
// handed over goes on after the call's cells.
void BlockCompiler::emit_place(uint32_t node, uint32_t slot, uint32_t base, const Cell& name) {
  const Node& n = nodes_[node];
  depth_ = base;
  const uint32_t place = emit(Step::call_place, 0, slot, 0, 0, name);
  ++depth_;
  --scratch_;
  set_chain(place, false, n.block, n.end, kKeepTop);
}

// A call: its frame, its arguments pushed into it, the entry or the body, the result where the
// frame began. Arguments that must all be in place first (refinements that take arguments) are
// computed before the frame opens, since nothing can tell.
void BlockCompiler::emit_call(uint32_t node, uint16_t set_word_restart) {
  const Node n = nodes_[node];
  const CallShape shape = out_->calls[n.slot];
  const uint32_t slot = scratch_slot();
  const uint32_t base = depth_;
  const uint32_t outer_base = base_;
  const bool path = cell_type(n.cell) == Type::path;
  Cell name = n.cell;
  if (path) name = series_buffer(n.cell.w2)->head_cell()[n.cell.w1];
  const uint16_t restart = set_word_restart ? set_word_restart : chain(true, n.block, n.at, base);
  if (!set_word_restart && !path) emit_leave(n, shape, restart);
  // The path's cells as compiled, which the callee's guard compares.
  uint32_t path_cells = 0;
  if (path) {
    SeriesBuffer* buffer = series_buffer(n.cell.w2);
    const uint32_t count = static_cast<uint32_t>((buffer->tail - buffer->head) / sizeof(Cell)) - n.cell.w1;
    path_cells = static_cast<uint32_t>(out_->cells.size());
    out_->cells.push_back(n.cell);
    out_->cells.back().w3 = count;
    const Cell* elements = buffer->head_cell() + n.cell.w1;
    out_->cells.insert(out_->cells.end(), elements, elements + count);
  }
  // Simple arguments are computed first, since nothing can tell: the call's own step then reads
  // and guards the callee, and a guard failing there restarts the call whole.
  if (!shape.late) out_->ops[emit(Step::call_open, path ? kPathCall : 0, slot, n.slot, path_cells, name)].chain = restart;
  if (shape.late) {
    for (size_t k = 0; k < n.args.size(); ++k) {
      emit_acc(n.args[k], restart);
      emit_push();
      ++depth_;
      const Node& a = nodes_[n.args[k]];
      // A word after an argument must not hold an operator. When that word is the next argument,
      // read as a plain value, its own guard tells: an operator is no plain value, and a guard
      // failing there restarts the call whole as the follower's would.
      const bool read_next = k + 1 < n.args.size() && nodes_[n.args[k + 1]].kind == NodeKind::word &&
                             nodes_[n.args[k + 1]].at == a.end;
      if (!a.prefix && !read_next && a.end < length_of(n.block) && cell_type(cells_of(n.block)[a.end]) == Type::word)
        out_->ops[emit(Step::follower, 0, 0, 0, 0, cells_of(n.block)[a.end])].chain = restart;
    }
  } else {
    base_ = base;
    for (uint32_t k = 0; k < n.args.size(); ++k) {
      ResumeStep fetch = resume_step(Resume::arguments, slot, k, k, name, path ? kPathCall : 0);
      fetch.index = n.at;
      ResumeStep fetched = fetch;
      fetched.b = k + 1;
      contexts_.push_back({false, {fetch}, {fetched}});
      emit_value(n.args[k], !nodes_[n.args[k]].prefix);
      contexts_.pop_back();
      if (failed_) return;
      emit(Step::argument_check, 0, slot, 0, shape.entries[k], name);
    }
  }
  uint8_t flags = set_word_restart ? kSetWord : 0;
  if (shape.late) flags |= kGuard | (path ? kPathCall : 0);
  const uint32_t invoke = emit(Step::call_invoke, flags, slot, n.slot, path_cells, name);
  if (shape.late) out_->ops[invoke].chain = restart;
  emit_place(node, slot, base, name);
  base_ = outer_base;
}

// Before the call steps of `return` with a simple argument (computed into the accumulator) or of
// `exit`: the step that ends the function's body at once when it can.
void BlockCompiler::emit_leave(const Node& n, const CallShape& shape, uint16_t restart) {
  if (cell_type(n.value) != Type::native || (n.value.w1 != kReturnSlot && n.value.w1 != kExitSlot)) return;
  if (n.value.w1 == kReturnSlot && !shape.late) return;
  if (n.value.w1 == kReturnSlot) emit_acc(n.args[0], restart);
  emit(Step::leave, 0, 0, n.value.w1, 0, n.cell);
}

// An infix operator whose expression is not simple throughout: the left operand pushed (a
// constant left operand is not, where the right operand calls), then either the operator in
// place on the value so far when the right operand is simple, or the operator's frame around a
// right operand that calls and the operator applied after it; an operator that computes nothing
// in place is a call whose frame opens on the left operand.
void BlockCompiler::emit_infix(uint32_t node) {
  const Node n = nodes_[node];
  const Node left = nodes_[n.first];
  const Node right = nodes_[n.second];
  const uint32_t base = depth_;
  const uint32_t outer_base = base_;
  const bool in_place = n.slot != kNoSlot;
  const bool constant_left = in_place && left.kind == NodeKind::constant && !right.pure;
  if (!constant_left) {
    emit_node(n.first);
    if (failed_) return;
  }
  if (!in_place) {
    const uint32_t slot = scratch_slot();
    const uint32_t shape = static_cast<uint32_t>(out_->calls.size());
    out_->calls.push_back(CallShape{0, 2, false, false, {0, 1}, {}, {}});
    const uint32_t open = emit(Step::call_open, kInfix, slot, shape, 0, n.cell);
    set_chain(open, false, n.block, left.end, kKeepTop);
    base_ = base;
    ResumeStep fetch = resume_step(Resume::arguments, slot, 1, 1, n.cell, kInfix);
    ResumeStep fetched = fetch;
    fetched.b = 2;
    contexts_.push_back({false, {fetch}, {fetched}});
    emit_value(n.second, false);
    contexts_.pop_back();
    if (failed_) return;
    emit(Step::argument_check, 0, slot, 0, 1, n.cell);
    emit(Step::call_invoke, 0, slot, shape, 0, n.cell);
    emit_place(node, slot, base, n.cell);
    base_ = outer_base;
    return;
  }
  const uint32_t entry = static_cast<uint32_t>(out_->cells.size());
  out_->cells.push_back(n.cell);
  out_->cells.push_back(n.value);
  if (right.pure) {
    // In place on the value so far: a failing guard hands the tail from this operator over.
    const uint16_t tail = chain(false, n.block, left.end, base + 1);
    out_->ops[emit(Step::acc_pop)].chain = tail;
    emit_operator(node, tail);
    emit_push();
    depth_ = base + 1;
    return;
  }
  // The operator's frame around a right operand that calls.
  const uint32_t open = emit(Step::operator_open, constant_left ? kConstantLeft : 0, entry, 0, 0,
                             constant_left ? left.cell : Cell{});
  out_->ops[open].chain = constant_left ? chain(true, n.block, n.at, base) : chain(false, n.block, left.end, kKeepTop);
  ResumeStep tail = resume_step(Resume::operator_tail, entry, base, n.slot, n.cell, constant_left ? kConstantLeft : 0);
  if (constant_left) tail.left = left.cell;
  const ResumeStep operand = resume_step(Resume::operand, 0, 0, 0, Cell{}, kPrefix);
  depth_ = constant_left ? base : base + 1;
  base_ = base;
  contexts_.push_back({false, {operand, tail}, {tail}});
  emit_value(n.second, false);
  contexts_.pop_back();
  if (failed_) return;
  const uint32_t apply = emit(Step::operator_apply, constant_left ? kConstantLeft : 0, 0, entry, n.slot, left.cell);
  depth_ = base + 1;
  base_ = outer_base;
  set_chain(apply, false, n.block, n.end, kKeepTop);
}

// Whether the step leaves in the accumulator the logic! of an integer comparison done in place.
bool comparison_step(const CompiledOp* op) {
  if (!op || op->step < Step::acc_operator_constant || op->step > Step::acc_word_operator_constant) return false;
  return static_cast<int32_t>(op->c) >= kCompareInPlace;
}

// Whether the conditional native takes a logic! condition.
bool takes_logic(const Cell& conditional) {
  const ArgDescription& description = arg_description(conditional);
  return description.accepts(description.entries()[0], Type::logic);
}

// A conditional: its frame, the condition pushed into it, then the branch that runs, in line,
// its value into the frame's base; `if` and `unless` answer none when theirs does not.
void BlockCompiler::emit_conditional(uint32_t node) {
  const Node n = nodes_[node];
  const uint32_t base = depth_;
  const uint32_t outer_base = base_;
  // The native as compiled serves: every native of its slot does the same.
  const uint32_t native = static_cast<uint32_t>(out_->cells.size());
  out_->cells.push_back(n.value);
  const uint8_t either = n.value.w1 == kEitherSlot ? kEither : 0;
  const bool follower = n.end < length_of(n.block) && cell_type(cells_of(n.block)[n.end]) == Type::word;
  uint32_t test;
  if (nodes_[n.args[0]].pure) {
    // A simple condition is computed before the frame opens, since nothing can tell: a guard
    // failing up to the test restarts the conditional whole.
    const uint16_t restart = chain(true, n.block, n.at, base);
    emit_acc(n.args[0], restart);
    const uint8_t logic = comparison_step(fusable()) && takes_logic(n.value) ? kLogic : 0;
    // A word after the last branch must not hold an operator: the branch would be its left operand.
    if (follower) out_->ops[emit(Step::follower, 0, 0, 0, 0, cells_of(n.block)[n.end])].chain = restart;
    test = emit(Step::branch_acc, either | logic, 0, n.value.w1, native, n.cell);
    out_->ops[test].chain = restart;
  } else {
    const uint32_t open = emit(Step::branch_open, 0, 0, n.value.w1, 0, n.cell);
    set_chain(open, true, n.block, n.at, base);
    base_ = base;
    ResumeStep fetch = resume_step(Resume::arguments, 0, 0, 0, n.cell, kStaticCallee);
    fetch.index = native;
    ResumeStep fetched = fetch;
    fetched.b = 1;
    contexts_.push_back({false, {fetch}, {fetched}});
    emit_value(n.args[0], true);
    contexts_.pop_back();
    if (failed_) return;
    if (follower) {
      const uint32_t op = emit(Step::follower, 0, 0, 0, 0, cells_of(n.block)[n.end]);
      contexts_.push_back({false, {}, {fetched}});
      set_chain(op, false, n.block, nodes_[n.args[0]].end, kKeepTop);
      contexts_.pop_back();
    }
    test = emit(Step::branch_test, either, 0, n.value.w1, native, n.cell);
  }
  const size_t outer = contexts_.size();
  ResumeStep place = resume_step(Resume::place, 0, 0, 0, n.cell, kStaticCallee);
  place.index = native;
  contexts_.push_back({true, {}, {place}});
  uint32_t jump = kNone;
  for (uint32_t k = 0; k < n.branches.size(); ++k) {
    if (k == 1) out_->ops[test].a = here();
    depth_ = base;
    const uint32_t branch = n.branches[k];
    emit(Step::block_enter, 0, 0, branch);
    contexts_.push_back({true, {}, {resume_step(Resume::block_end, 0, branch)}});
    emit_block(branch, base, base);
    contexts_.pop_back();
    // The first branch's leave goes past the second.
    if (k == 0) jump = emit(Step::block_leave, kJump, 0, branch);
    if (k == 1) emit(Step::block_leave, 0, 0, branch);
  }
  if (n.branches.size() == 1) {
    out_->ops[test].a = here();
    emit(Step::branch_none);
  }
  out_->ops[jump].a = here();
  contexts_.resize(outer);
  depth_ = base;
  emit(Step::branch_place);
  depth_ = base + 1;
  base_ = outer_base;
}

// `any` or `all`: its frame (the block not pushed into it), then each expression under a frame of
// its own, its value at the frame's base and tested there, as the native evaluates them; the
// answer into the frame's base. The expressions set no current expression, as the native's do
// not. A run handed over inside the block goes on by the native's own tail (continue_any_all).
// Whether an expression of `any` or `all` may leave its frame unopened until it is needed: a call
// of simple arguments that names no refinement, which may be done in place.
bool BlockCompiler::lazy_range(uint32_t expression) const {
  const Node& n = nodes_[expression];
  if (n.kind != NodeKind::call) return false;
  const CallShape& shape = out_->calls[n.slot];
  return shape.late && !shape.refined;
}

void BlockCompiler::emit_any_all(uint32_t node) {
  const Node n = nodes_[node];
  const uint32_t base = depth_;
  const uint32_t outer_base = base_;
  const uint32_t block = n.first;
  const RangeNative range = n.value.w1 == kAnySlot ? RangeNative::any : RangeNative::all;
  const uint32_t native = static_cast<uint32_t>(out_->cells.size());
  out_->cells.push_back(n.value);
  // A guard failing before the frame opens restarts the call whole. A word after the block must
  // not hold an operator: the block would be its left operand.
  const uint16_t restart = chain(true, n.block, n.at, base);
  if (n.end < length_of(n.block) && cell_type(cells_of(n.block)[n.end]) == Type::word)
    out_->ops[emit(Step::follower, 0, 0, 0, 0, cells_of(n.block)[n.end])].chain = restart;
  out_->ops[emit(Step::branch_open, 0, 0, n.value.w1, 0, n.cell)].chain = restart;
  base_ = base;
  CoveredBlock& covered = out_->blocks[block];
  covered.base = covered.into = covered.caller_base = base;
  covered.shown = shown_by(covered.parent);
  covered.statement = statement_at_[covered.shown];
  ResumeStep place = resume_step(Resume::place, 0, 0, 0, n.cell, kStaticCallee);
  place.index = native;
  const size_t outer = contexts_.size();
  contexts_.push_back({true, {}, {place}});
  const auto point = [&](AnyAllPoint at, bool so_far) {
    ResumeStep step = resume_step(Resume::any_all, static_cast<uint32_t>(at), base, block);
    step.native = range;
    step.so_far = so_far;
    return step;
  };
  std::vector<uint32_t> tests;
  for (uint32_t expression : work_[block].statements) {
    depth_ = base;
    const bool lazy = lazy_range(expression);
    emit(Step::range_open, lazy ? kLazy : 0);
    const size_t first_op = out_->ops.size();
    contexts_.push_back({false, {point(AnyAllPoint::begun, false)}, {point(AnyAllPoint::valued, false)}});
    emit_value(expression, true);
    contexts_.pop_back();
    if (failed_) return;
    // The expression's one call (its arguments are simple) opens the waiting frame when it runs.
    for (size_t k = first_op; lazy && k < out_->ops.size(); ++k)
      if (out_->ops[k].step == Step::call_invoke) out_->ops[k].flags |= kRanged;
    tests.push_back(emit(Step::range_test, 0, 0, static_cast<uint32_t>(range)));
  }
  depth_ = base;
  if (work_[block].rest < covered.length) {
    const uint32_t op = emit(Step::rest, 0, work_[block].rest, block);
    contexts_.push_back({false, {point(AnyAllPoint::next, !tests.empty())}, {}});
    set_chain(op, true, block, work_[block].rest, depth_);
    contexts_.pop_back();
  } else {
    emit(range == RangeNative::any || tests.empty() ? Step::branch_none : Step::all_end);
  }
  const uint32_t answered = here();
  for (uint32_t test : tests) out_->ops[test].a = answered;
  contexts_.resize(outer);
  emit(Step::branch_place);
  depth_ = base + 1;
  base_ = outer_base;
}

// A paren: its cell pushed to hold it, its statements above, its value over the cell.
void BlockCompiler::emit_paren(uint32_t node) {
  const Node n = nodes_[node];
  const uint32_t base = depth_;
  depth_ = base + 1;
  emit(Step::block_enter, kPrefix, 0, n.first, 0, cells_of(n.block)[n.at]);
  contexts_.push_back({true, {}, {resume_step(Resume::block_end, 0, n.first)}});
  emit_block(n.first, base, base_);
  contexts_.pop_back();
  emit(Step::block_leave, 0, 0, n.first);
  depth_ = base + 1;
}

// A set-word: a simple value assigned from the accumulator; any other under the set-word's
// frame, as the general evaluator's long way does it.
void BlockCompiler::emit_set_word(uint32_t node) {
  const Node n = nodes_[node];
  const uint32_t base = depth_;
  if (nodes_[n.first].pure) {
    emit_acc(n.first, chain(true, n.block, n.at, base));
    if (n.slot == kNoSlot && fuse_self_update(n.cell)) {
      depth_ = base + 1;
      return;
    }
    const uint32_t op = n.slot != kNoSlot ? emit(Step::set_local_acc, 0, n.slot, 0, 0, n.cell)
                                          : emit(Step::set_word_acc, 0, 0, 0, 0, n.cell);
    set_chain(op, false, n.block, n.end, kKeepTop);
    depth_ = base + 1;
    return;
  }
  const uint32_t outer_base = base_;
  const Node& value = nodes_[n.first];
  // A call of simple arguments: the set-word's frame opens only when the call is not done in place.
  const bool lazy_frame = value.kind == NodeKind::call && out_->calls[value.slot].late;
  const uint16_t restart = lazy_frame ? chain(true, n.block, n.at, base) : 0;
  emit(lazy_frame ? Step::constant : Step::set_word_open, 0, 0, 0, 0, n.cell);
  depth_ = base + 1;
  base_ = base;
  const ResumeStep assign = resume_step(Resume::set_word, 0, base, n.at, n.cell);
  contexts_.push_back({false, {resume_step(Resume::operand), assign}, {assign}});
  if (lazy_frame) {
    contexts_.push_back({true, {}, {resume_step(Resume::infix, base + 1)}});
    emit_call(n.first, restart);
    emit_follower(value.block, value.end);
    contexts_.pop_back();
  } else {
    emit_value(n.first, true);
  }
  contexts_.pop_back();
  if (failed_) return;
  const uint32_t op = emit(Step::set_word_assign, 0, 0, 0, 0, n.cell);
  if (lazy_frame)
    for (uint32_t k = op; k-- > 0;)
      if (out_->ops[k].step == Step::call_invoke) {
        out_->calls[out_->ops[k].b].set_word_next = here();
        break;
      }
  depth_ = base + 1;
  base_ = outer_base;
  set_chain(op, false, n.block, n.end, kKeepTop);
}

// A set-path of an object's field with a simple value, set as the general evaluator's shortcut
// sets it; a guard failing (another object, a change hook) restarts it by the general evaluator.
void BlockCompiler::emit_set_field(uint32_t node) {
  const Node n = nodes_[node];
  const uint16_t restart = chain(true, n.block, n.at, depth_);
  emit_acc(n.first, restart);
  out_->ops[emit(Step::set_field_acc, 0, n.slot, 0, 0, n.cell)].chain = restart;
  ++depth_;
}

std::unique_ptr<CompiledBlock> BlockCompiler::run() {
  if (out_->blocks[0].length > kMostCompiledCells) return nullptr;
  out_->chains.push_back({});
  parse_statements(0);
  if (work_[0].statements.empty() || failed_) return nullptr;
  statement_at_.assign(out_->blocks.size(), 0);
  out_->library = out_->blocks[0].library;
  out_->interp = out_->library ? 0u : static_cast<uint32_t>(kFrameInterpMark);
  emit_block(0, 0, 0);
  emit(Step::end);
  if (failed_ || compiled_statements_ == 0) return nullptr;
  return std::move(out_);
}

}  // namespace

std::unique_ptr<CompiledBlock> compile_block(const Cell& block) { return BlockCompiler(block).run(); }

}  // namespace qel
