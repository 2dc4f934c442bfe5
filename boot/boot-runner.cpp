// boot-runner.cpp: binding, evaluating and publishing the library's modules, and building the
// groups left for their first use.
#include "boot/boot-runner.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "boot/boot-census.h"
#include "boot/library-routines.h"
#include "boot/system-object.h"
#include "datatypes/series/block-core.h"
#include "evaluator/function.h"
#include "evaluator/interpreter.h"
#include "evaluator/library-code.h"
#include "evaluator/library-values.h"
#include "runtime/scoped-restore.h"
#include "evaluator/url-parser-service.h"
#include "loader/qelbin/qelbin.h"
#include "runtime/action-entries.h"
#include "runtime/call-stack.h"
#include "runtime/code-epoch.h"
#include "runtime/collector.h"
#include "runtime/contexts.h"
#include "runtime/error-raise.h"
#include "runtime/exits.h"
#include "runtime/gc-root.h"
#include "runtime/interrupt.h"
#include "runtime/language-thread.h"
#include "runtime/memory.h"
#include "runtime/node-set.h"
#include "runtime/os.h"
#include "runtime/pending-values.h"
#include "runtime/quit.h"
#include "runtime/root-block.h"
#include "runtime/runtime-record.h"
#include "runtime/series.h"
#include "runtime/symbols.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

NodeId library = 0;
// The modules' blocks as the boot left them (bound, evaluated), for the boot check.
NodeId module_blocks = 0;
// For each system field a pending group holds: the group (integer!), the field's word and the
// value the group's build puts back before its modules run.
NodeId saved_fields = 0;

void mark_library_context() {
  if (library) collector_mark_context(library);
  if (module_blocks) collector_mark_block(module_blocks);
  if (saved_fields) collector_mark_block(saved_fields);
}

using Clock = std::chrono::steady_clock;
using Milliseconds = std::chrono::duration<double, std::milli>;

// Time spent in each phase, for QEL_BOOT_STATS: load is the image's decoding and the modules'
// binding to the library.
struct BootTimes {
  Milliseconds load{};
  Milliseconds evaluate{};
  Milliseconds bind{};
};

enum class GroupState : uint8_t { pending, building, built };

// A group of the plan: its state and, once decoded, its modules' blocks (the root block keeps
// them).
struct GroupRecord {
  const BootGroup* spec;
  GroupState state = GroupState::pending;
  std::vector<Cell> blocks{};
};
std::vector<GroupRecord> groups;
bool booting = false;       // the boot's modules are running: a group built meanwhile is bound at its end
bool maker_open = false;    // make-routine stands in the library context

Cell* library_value(uint32_t slot) { return series_buffer(context_cell(library).w2)->head_cell() + slot; }

// A value, or a pending one: what the boot publishes and what keeps a library word bound there.
bool holds_value(const Cell& cell) { return cell_type(cell) != Type::unset || is_pending(cell); }

// A boot over an earlier one's globals (a test's library over the linked one) meets no value
// pending for the earlier groups.
void forget_stale_groups() {
  if (groups.empty()) return;
  forget_pending_contexts();
  groups.clear();
  Cell* values = series_buffer(global_values_node)->head_cell();
  for (uint32_t slot = 0; slot < context_length(global_context_node); ++slot)
    if (is_pending(values[slot])) values[slot] = make_cell(Type::unset);
}

// The words of the whole boot's global context, in its order, before anything else adds one.
void add_global_words(std::span<const std::string_view> words) {
  for (const std::string_view word : words) context_add_word(symbol_intern_bytes(word), global_context_node);
}

// The library context starts as a copy of every global word holding a value: the datatype
// words, natives, actions, typesets and operators the runtime made.
NodeId library_context_from_globals() {
  const uint32_t globals = context_length(global_context_node);
  NodeId context = context_make(globals, false, false, 0, 0);
  library = context;  // rooted before anything else is allocated
  module_blocks = 0;
  saved_fields = 0;
  collector_remove_root(mark_library_context);
  collector_add_root(mark_library_context);
  for (uint32_t slot = 0; slot < globals; ++slot) {
    const Cell value = series_buffer(global_values_node)->head_cell()[slot];
    if (cell_type(value) == Type::unset) continue;
    const Cell word = *context_word_at(global_context_node, slot);
    context_set_value(context, word, value);
  }
  return context;
}

// Adds every word of the block, and of the blocks inside it, to the library context and binds
// the words from each block's index on to it, in one walk: what adding them all and then
// bind_block_deep would do, since a module is a tree the decoder made and meets each block once.
void add_and_bind_words_deep(const Cell& block, NodeSet& seen) {
  check_stack_headroom();
  if (!block.w2 || !seen.insert(block.w2)) return;
  note_series_change(block.w2);
  for (uint32_t i = 0; i < series_buffer_length(block.w2); ++i) {
    const Cell cell = series_buffer(block.w2)->head_cell()[i];
    if (is_any_word(cell_type(cell))) {
      const int32_t slot = context_find_or_add(library, cell);
      if (i < block.w1) continue;
      Cell& bound = series_buffer(block.w2)->head_cell()[i];
      bound.w1 = library;
      bound.w3 = static_cast<uint32_t>(slot);
    } else if (any_block_type(cell_type(cell))) {
      add_and_bind_words_deep(cell, seen);
    }
  }
}

[[noreturn]] void boot_failure(std::string_view path, const Cell& error) {
  write_standard_error("boot failure in " + std::string(path) + ": " + formed_error_text(error) + "\n");
  quit_with_runtime_error(kErrorAssertionFailed, reinterpret_cast<uintptr_t>(&run_library_boot));
}

// Binds one module's block to the library and evaluates it.
void run_module(std::string_view path, const Cell& block, BootTimes& times) {
  ScopedRestore<Cell*> stack_top(value_stack.top);
  Clock::time_point start = Clock::now();
  Caught caught = trap_errors([&] {
    NodeSet seen;
    add_and_bind_words_deep(block, seen);
  });
  Clock::time_point loaded = Clock::now();
  times.load += loaded - start;
  if (!caught.taken)
    caught = trap_errors([&]() -> Status {
      QEL_TRY(eval_block(block, false));
      return {};
    });
  times.evaluate += Clock::now() - loaded;
  if (caught.taken == kThrowError) boot_failure(path, *stack_last_value());
}

// The routine maker stands in the library context while modules run, a group's included; a
// group built while the boot's modules run leaves it to the boot.
class RoutineMakerScope {
 public:
  RoutineMakerScope() : opened_(!maker_open) {
    if (opened_) open_routine_maker(library);
    maker_open = true;
  }
  ~RoutineMakerScope() {
    if (!opened_) return;
    close_routine_maker(library);
    maker_open = false;
  }
  RoutineMakerScope(const RoutineMakerScope&) = delete;
  RoutineMakerScope& operator=(const RoutineMakerScope&) = delete;

 private:
  bool opened_;
};

// The group's modules' blocks, decoded from its image into the root block at the first call.
const std::vector<Cell>& group_blocks(GroupRecord& group, BootTimes& times) {
  if (!group.blocks.empty() || group.spec->paths.empty()) return group.blocks;
  const Clock::time_point start = Clock::now();
  LibraryCodeScope library_code;
  qelbin_decode(group.spec->image, make_cell(Type::block, 0, root_block()), false, make_cell(Type::none));
  for (uint32_t n = 0; n < literal_count(); ++n) group.blocks.push_back(*literal_slot(n));
  times.load += Clock::now() - start;
  return group.blocks;
}

// The block of the step's module: the image's n-th, or the group's n-th.
Cell step_block(const BootStep& step, uint32_t n, const std::vector<Cell>& image_blocks, BootTimes& times) {
  if (step.group == 0) return image_blocks[n];
  return group_blocks(groups[step.group - 1], times)[n];
}

Cell word_in(NodeId context, std::string_view name) {
  return make_cell(Type::word, context, symbol_intern_bytes(name), kUnresolved);
}

// The system object's context, once the library has made it.
NodeId system_context() {
  const Cell system = qel::library_value(LibraryValue::system);
  return cell_type(system) == Type::object ? system.w1 : 0;
}

// The library words a pending group defines hold its pending value until it is built.
void mark_group_words(uint32_t group) {
  for (const std::string_view word : groups[group - 1].spec->words)
    context_set_value(library, word_in(library, word), pending_value(group));
}

// The system fields a pending group sets hold its pending value; what they held is kept for its
// build.
void mark_group_fields(uint32_t group) {
  const NodeId system = system_context();
  if (!system || groups[group - 1].spec->fields.empty()) return;
  note_pending_context(system);
  if (!saved_fields) {
    Cell block;
    block_make_at(block, 3);
    saved_fields = block.w2;
  }
  for (const std::string_view field : groups[group - 1].spec->fields) {
    Cell word = word_in(system, field);
    Cell* cell = context_word_value_cell(word.w2, system);
    if (!cell) continue;
    const Cell saved = *cell;
    *cell = pending_value(group);
    const Cell block = make_cell(Type::block, 0, saved_fields);
    *block_append_fresh_slot(block) = make_cell(Type::integer, 0, group);
    *block_append_fresh_slot(block) = word;
    *block_append_fresh_slot(block) = saved;
  }
}

// Before a group's modules run, its words and fields are as the eager boot had them then.
void unmark_group(uint32_t group) {
  const uint32_t length = context_length(library);
  for (uint32_t slot = 0; slot < length; ++slot)
    if (is_pending(*library_value(slot)) && library_value(slot)->w1 == group) *library_value(slot) = make_cell(Type::unset);
  const NodeId system = system_context();
  if (!saved_fields || !system) return;
  const Cell* saved = series_buffer(saved_fields)->head_cell();
  for (uint32_t i = 0; i + 2 < series_buffer_length(saved_fields); i += 3) {
    if (saved[i].w2 != group) continue;
    Cell* cell = context_word_value_cell(saved[i + 1].w2, system);
    if (cell && is_pending(*cell) && cell->w1 == group) *cell = saved[i + 2];
  }
}

// Every library slot holding a value (or a pending one) becomes the global word's value.
void publish_library_values() {
  for (uint32_t slot = 0; slot < context_length(library); ++slot) {
    const Cell value = *library_value(slot);
    if (holds_value(value)) global_set_value(context_word_at(library, slot)->w2, value);
  }
}

// A built group's words become the global words' values where those still stand pending: a
// script that set or unset one meanwhile keeps what it did, as it would after an eager boot.
void publish_group_words(uint32_t group) {
  for (const std::string_view word : groups[group - 1].spec->words) {
    const uint32_t symbol = symbol_intern_bytes(word);
    Cell* global = context_word_value_cell(symbol, global_context_node);
    const int32_t slot = context_find_word(library, symbol, true);
    if (global && slot >= 0 && is_pending(*global) && global->w1 == group) *global = *library_value(static_cast<uint32_t>(slot));
  }
}

// The values of an object's context as a block; none for the library's and global contexts and
// for a function's.
Cell object_values_block(NodeId context) {
  if (context == 0 || context == library || context == global_context_node || context_on_stack(context) ||
      context_kind(context) != kObjectContext)
    return make_cell(Type::none);
  return make_cell(Type::block, 0, context_cell(context).w2);
}

void bind_unset_words_to_global(const Cell& block, NodeSet& seen);

// One value of library code: a word bound to a library slot that stayed unset is bound to the
// global context (true: the cell changed); blocks, library function bodies, library objects and
// the objects words are bound to are walked.
bool bind_unset_word_or_enter(Cell& cell, NodeSet& seen) {
  const Type type = cell_type(cell);
  if (is_any_word(type) && cell.w1 == library) {
    if (holds_value(*library_value(cell.w3))) return false;
    cell.w1 = global_context_node;
    cell.w3 = static_cast<uint32_t>(context_find_or_add(global_context_node, cell));
    return true;
  }
  if (is_any_word(type)) {
    bind_unset_words_to_global(object_values_block(cell.w1), seen);
  } else if (any_block_type(type)) {
    bind_unset_words_to_global(cell, seen);
  } else if (type == Type::function) {
    const Cell body = *function_more_cell(cell, kMoreBody);
    if (is_library_code(body.w2)) bind_unset_words_to_global(body, seen);
  } else if (type == Type::object && cell.w1 != global_context_node) {
    // The fields of library objects (the system object's functions among them).
    bind_unset_words_to_global(make_cell(Type::block, 0, context_cell(cell.w1).w2), seen);
  }
  return false;
}

// Binds the words of library code whose library slot stayed unset to the global context, in the
// block, the blocks inside it, the bodies of the library functions it holds and the objects its
// words are bound to (the private objects whose functions the library's own call).
void bind_unset_words_to_global(const Cell& block, NodeSet& seen) {
  check_stack_headroom();
  if (!block.w2 || !seen.insert(block.w2)) return;
  for (uint32_t i = 0; i < series_buffer_length(block.w2); ++i) {
    Cell cell = series_buffer(block.w2)->head_cell()[i];
    if (!bind_unset_word_or_enter(cell, seen)) continue;
    series_buffer(block.w2)->head_cell()[i] = cell;
    note_series_change(block.w2);  // a plan compiled while the modules ran must see it
  }
}

bool boot_stats_asked() { return std::getenv("QEL_BOOT_STATS") != nullptr; }

void print_boot_stats(const BootTimes& times) {
  if (!boot_stats_asked()) return;
  std::string pending;
  for (const GroupRecord& group : groups)
    if (group.state == GroupState::pending) pending += (pending.empty() ? "; on first use: " : ", ") + std::string(group.spec->name);
  std::fprintf(stderr, "boot: load %.2f ms, evaluate %.2f ms, bind %.2f ms%s\n", times.load.count(),
               times.evaluate.count(), times.bind.count(), pending.c_str());
}

void print_group_stats(const GroupRecord& group, const BootTimes& times) {
  if (!boot_stats_asked()) return;
  std::fprintf(stderr, "boot: %.*s built on first use: load %.2f ms, evaluate %.2f ms, bind %.2f ms\n",
               static_cast<int>(group.spec->name.size()), group.spec->name.data(), times.load.count(),
               times.evaluate.count(), times.bind.count());
}

// The room a group's build may take on the value stack and the call stack, with a wide margin
// (the GUI's build takes under a hundred of each): its modules run on top of the code that read
// one of its words, however deep that code has gone.
constexpr int64_t kBuildStackRoom = 1000;

// A build that met a stack's end would stop halfway through its modules, which only a broken
// library does at start-up, and end the process. So when the stacks have not that room left, the
// read that asked for the group raises the stack overflow before anything changes, the group
// still pending for a later read.
void require_build_room() {
  if (stack_end() - value_stack.top < kBuildStackRoom || call_stack_end() - call_stack.top < kBuildStackRoom)
    raise_error(error_id("internal", "stack-overflow"));
}

bool any_group_pending() {
  for (const GroupRecord& group : groups)
    if (group.state != GroupState::built) return true;
  return false;
}

// The boot's last steps: the values published, the words library code leaves unset bound to
// the global context, and the services that read the library's objects pointed at them.
void finish_boot(BootMode mode, BootTimes& times) {
  const Clock::time_point start = Clock::now();
  publish_library_values();
  if (mode == BootMode::lazy)
    for (uint32_t group = 1; group <= groups.size(); ++group)
      if (groups[group - 1].state == GroupState::pending) mark_group_fields(group);
  if (any_group_pending()) note_pending_context(global_context_node);
  NodeSet seen;
  GcRoot<Cell> blocks(make_cell(Type::block, 0, module_blocks));
  bind_unset_words_to_global(*blocks, seen);
  GcRoot<Cell> values(make_cell(Type::block, 0, context_cell(library).w2));
  bind_unset_words_to_global(*values, seen);
  cache_library_values(library);
  system_object_take_over();
  url_parser_take_over();
  times.bind = Clock::now() - start;
}

}  // namespace

NodeId library_context() { return library; }

bool library_group_built(std::string_view name) {
  for (const GroupRecord& group : groups)
    if (group.spec->name == name) return group.state == GroupState::built;
  return true;
}

Cell library_module_blocks() {
  return module_blocks ? make_cell(Type::block, 0, module_blocks) : make_cell(Type::none);
}

void run_library_boot(const BootPlan& plan, BootMode mode, BootCensus* census) {
  // The boot collects normally unless asked to run under torture too.
  const bool torture = collector_torture();
  if (!collector_torture_at_boot()) collector_set_torture(false);
  BootTimes times;
  memory_defer_live_count();
  times.load = qelbin_boot_decode_time();
  register_system_routines();
  forget_stale_groups();
  for (const BootGroup& group : plan.groups) groups.push_back({&group});
  add_global_words(plan.global_words);
  const uint32_t first_global = context_length(global_context_node);
  library_context_from_globals();
  cache_library_values(library);  // the GUI's start reads system/view while its modules run
  if (mode == BootMode::lazy)
    for (uint32_t group = 1; group <= groups.size(); ++group) mark_group_words(group);
  GcRoot<Cell> blocks;
  block_make_at(*blocks, static_cast<int64_t>(plan.order.empty() ? plan.paths.size() : plan.order.size()));
  module_blocks = blocks->w2;
  booting = true;
  {
    LibraryCodeScope library_code;
    RoutineMakerScope maker;
    std::vector<Cell> image_blocks;  // read before a group's decoding takes the literal table over
    for (uint32_t n = 0; n < plan.paths.size(); ++n) image_blocks.push_back(*literal_slot(n));  // the root block keeps them
    std::vector<uint32_t> literal(groups.size() + 1, 0);  // each image's next module
    for (size_t i = 0; i < (plan.order.empty() ? plan.paths.size() : plan.order.size()); ++i) {
      const BootStep step = plan.order.empty() ? BootStep{plan.paths[i], 0} : plan.order[i];
      if (step.group != 0 && mode == BootMode::lazy) continue;
      const Cell block = step_block(step, literal[step.group]++, image_blocks, times);
      if (step.group != 0) groups[step.group - 1].state = GroupState::built;
      if (census) census->before_module();
      run_module(step.path, block, times);
      if (census) census->after_module(step);
      *block_append_fresh_slot(*blocks) = block;
    }
  }
  booting = false;
  finish_boot(mode, times);
  if (census) census->finish(first_global, static_cast<uint32_t>(groups.size()));
  memory_count_in_use_as_live();
  print_boot_stats(times);
  collector_set_torture(torture);
}

void run_boot_modules(std::span<const std::string_view> paths) { run_library_boot({paths, {}, {}, {}}, BootMode::eager); }

BootPlan recorded_boot_plan() {
  return {runtime.boot_module_paths, runtime.boot_order, runtime.boot_groups, runtime.boot_global_words};
}

void build_library() { run_library_boot(recorded_boot_plan(), std::getenv("QEL_BOOT_EAGER") ? BootMode::eager : BootMode::lazy); }

bool build_library_group(uint32_t group) {
  if (group == 0 || group > groups.size() || groups[group - 1].state != GroupState::pending) return false;
  require_build_room();
  GroupRecord& record = groups[group - 1];
  record.state = GroupState::building;
  // Callers hold addresses into series while they read (a mold, a path): nothing moves.
  NoGcScope no_collection;
  HaltDeferral halts_wait;
  BootTimes times;
  unmark_group(group);
  {
    LibraryCodeScope library_code;
    RoutineMakerScope maker;
    const std::vector<Cell> blocks = group_blocks(record, times);
    for (size_t n = 0; n < blocks.size(); ++n) {
      run_module(record.spec->paths[n], blocks[n], times);
      *block_append_fresh_slot(make_cell(Type::block, 0, module_blocks)) = blocks[n];
    }
  }
  // During the boot its own end publishes and binds everything, this group's code included.
  if (!booting) {
    const Clock::time_point start = Clock::now();
    publish_group_words(group);
    NodeSet seen;
    for (const Cell& block : record.blocks) bind_unset_words_to_global(block, seen);
    for (const std::string_view word : record.spec->words) {
      const int32_t slot = context_find_word(library, symbol_intern_bytes(word), true);
      Cell value = slot >= 0 ? *library_value(static_cast<uint32_t>(slot)) : make_cell(Type::none);
      bind_unset_word_or_enter(value, seen);
    }
    times.bind = Clock::now() - start;
  }
  record.state = GroupState::built;
  if (!any_group_pending()) forget_pending_contexts();
  print_group_stats(record, times);
  return true;
}

}  // namespace qel
