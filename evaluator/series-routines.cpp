// series-routines.cpp: split's pieces, replace/all over text, rejoin and repend whole, and the
// path functions' text work; each routine takes its arguments from the frame and leaves its
// result in the frame's result cell.
#include "evaluator/series-routines.h"

#include <algorithm>
#include <array>
#include <iterator>
#include <span>

#include "datatypes/scalars/truth.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/path-text.h"
#include "datatypes/series/series.h"
#include "datatypes/series/string-split.h"
#include "datatypes/series/string.h"
#include "evaluator/interpreter.h"
#include "evaluator/reduce-native.h"
#include "evaluator/routine.h"
#include "evaluator/type-predicates.h"
#include "runtime/action-entries.h"
#include "runtime/action-lookup.h"
#include "runtime/contexts.h"
#include "runtime/datatype-registry.h"
#include "runtime/error-raise.h"
#include "runtime/gc-root.h"
#include "runtime/text/string-core.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

using Arguments = std::span<const RoutineArgument>;

void set_result(const Cell& value) { *value_stack.base = value; }

// split [series [any-string!] dlm [string! char! bitset!]]: the pieces between the delimiters.
// The argument fetch has checked both cells against the spec's type blocks; an empty string
// delimiter, which would match everywhere without moving on, is refused as invalid-arg.
RoutineResult split_series(Arguments arguments) {
  const Cell& delimiter = *arguments[1].cell;
  if (cell_type(delimiter) == Type::string && string_length(delimiter) == 0)
    raise_error(error_id("script", "invalid-arg"), delimiter);
  set_result(string_split(*arguments[0].cell, delimiter));
  return {};
}

// The values whose formed text cannot depend on the series a replace changes: nothing in them
// reaches another value.
constexpr Type kPlainValues[] = {
    Type::none,  Type::logic,   Type::integer, Type::float_, Type::char_,   Type::word,  Type::set_word,
    Type::lit_word, Type::get_word, Type::refinement, Type::issue, Type::datatype, Type::typeset,
    Type::pair,  Type::percent, Type::tuple,   Type::time,   Type::date,    Type::money, Type::point2d,
    Type::point3d,
};

bool plain_value(Type type) { return std::find(std::begin(kPlainValues), std::end(kPlainValues), type) != std::end(kPlainValues); }

// Whether one pass gives what replace/all's loop of find and change gives: text on text, a value
// whose text is the same at every change (no function to call, no series that is the series
// itself or could hold it), and no owner to be told of each change.
bool one_pass_replaces(const Cell& series, const Cell& pattern, const Cell& value) {
  const Type kind = cell_type(value);
  const bool own_text = is_text_type(kind) ? value.w2 != series.w2 : plain_value(kind);
  return is_text_type(cell_type(series)) && is_text_type(cell_type(pattern)) && cell_type(pattern) != Type::tag &&
         pattern.w2 != series.w2 && own_text && !series_owned(series);
}

// replace/all over text in one pass: true once done, none where replace's own loop must run.
RoutineResult replace_all_text(Arguments arguments) {
  Cell& series = *arguments[0].cell;
  const Cell& pattern = *arguments[1].cell;
  const Cell& value = *arguments[2].cell;
  if (!one_pass_replaces(series, pattern, value)) {
    set_result(make_cell(Type::none));
    return {};
  }
  string_replace_all(series, pattern, value, cell_truthy(*arguments[3].cell));
  set_result(make_cell(Type::logic, 1));
  return {};
}

// The text types whose append is string!'s (ref! refuses append).
bool appendable_text(Type type) { return is_text_type(type) && type != Type::ref; }

// The units that a value's append adds to a text and their unit, where known before forming:
// a text (a tag! adds its brackets), a char!; 0 units for a value formed as it is appended.
UnitText appended_extent(const Cell& value) {
  const Type type = cell_type(value);
  if (type == Type::char_) return {nullptr, 1, value.w2 < 0x80 ? 1u : value.w2 < 0x10000 ? 2u : 4u};
  if (!is_text_type(type)) return {nullptr, 0, 1};
  UnitText text = string_text(value);
  if (type == Type::tag) text.length += 2;
  return text;
}

// Appends a text's units at the tail: copied straight in where the buffer's unit is as wide and
// its room is made; otherwise as any text is written.
void append_units(NodeId node, const UnitText& text) {
  SeriesBuffer* buffer = series_buffer(node);
  const unsigned unit = buffer->unit();
  const uint64_t bytes = uint64_t{text.length} << unit_shift(unit);
  if (unit_shift(text.unit) > unit_shift(unit) || buffer->tail + bytes > buffer->capacity) {
    string_write_text(node, 0, text, TextMode::append);
    return;
  }
  copy_units(text.data, text.unit, buffer->tail_address(), unit, text.length);
  buffer->tail += static_cast<uint32_t>(bytes);
}

// The cells of a block from its index to its tail; valid until a safe point or a change to the
// block (a routine that evaluates nothing and changes only other series keeps them).
std::span<const Cell> cells_from_index(const Cell& block) {
  const Cell* head = series_buffer(block.w2)->head_cell();
  return {head + series_clamped_index(block), head + block_total_cells(block)};
}

// Appends the values to the text as `append` appends each: the room for every text and char!
// made once at the widest unit, their units copied straight in; any other value through the
// text's append action. The values lie in other buffers than the text.
void append_each(Cell& result, std::span<const Cell> values) {
  int64_t units = string_total_length(result.w2);
  unsigned unit = text_unit(result.w2);
  for (const Cell& value : values) {
    const UnitText extent = appended_extent(value);
    units += static_cast<int64_t>(extent.length);
    unit = std::max(unit, extent.unit);
  }
  text_reserve(result.w2, units << unit_shift(string_widen_for(result.w2, unit, units)));
  const auto append = lookup_action_for_value<Act::Append>(result);
  for (Cell value : values) {
    const Type type = cell_type(value);
    if (type == Type::char_)
      string_append_char(result.w2, value.w2);
    else if (is_text_type(type) && type != Type::tag)
      append_units(result.w2, string_text(value));
    else
      append(result, value, -1, false, 1, true);
  }
  result.w1 = 0;
}

// Values that a block's evaluation gives back as they stand: a block of nothing else reduces to
// its own values.
constexpr Type kSelfEvaluating[] = {
    Type::none,  Type::logic,  Type::integer, Type::float_, Type::percent, Type::money, Type::char_,
    Type::pair,  Type::tuple,  Type::time,    Type::date,   Type::string,  Type::file,  Type::url,
    Type::tag,   Type::email,  Type::binary,  Type::block,
};

// The table as one flag a type id, tested once a value.
constexpr std::array<bool, 256> kSelfEvaluatingSet = [] {
  std::array<bool, 256> set{};
  for (Type type : kSelfEvaluating) set[type_index(type)] = true;
  return set;
}();

bool self_evaluating(Type type) { return kSelfEvaluatingSet[type_index(type)]; }

// rejoin of a block whose values all evaluate to themselves, a text first: the copy of the first
// with the others appended, without reducing the block. False, doing nothing, for another block.
bool join_as_they_stand(const Cell& block) {
  const std::span<const Cell> values = cells_from_index(block);
  const bool plain = !values.empty() && appendable_text(cell_type(values.front())) &&
                     std::all_of(values.begin(), values.end(), [](const Cell& value) { return self_evaluating(cell_type(value)); });
  if (!plain) return false;
  GcRoot<Cell> result;
  series_copy_into(values.front(), nullptr, *result);
  append_each(*result, cells_from_index(block).subspan(1));
  set_result(*result);
  return true;
}

// The result of an action called on the value alone.
Cell action_result(Act act, const Cell& value) {
  const Cell result = call_action(act, std::array{value});
  stack_drop(1);
  return result;
}

// The block's values, reduced into a new block.
Cell reduced_block(const Cell& block) {
  throw_if_exit(reduce_block_to_new(block));
  const Cell result = *stack_last_value();
  stack_drop(1);
  return result;
}

// What rejoin starts from: a copy of a series (as `series?` answers), any other value formed into
// a new string.
Cell join_start(const Cell& first) {
  const Type type = cell_type(first);
  GcRoot<Cell> start;
  if (any_block_type(type) || is_text_type(type) || type == Type::binary)
    series_copy_into(first, nullptr, *start);
  else if (typeset_word_has("series!", type))
    *start = action_result(Act::Copy, first);
  else
    string_form_onto((*start = string_value(new_text_series(16, 1))).w2, first, false, 0);
  return *start;
}

// A result whose type has no append (ref!) is refused as append itself refuses it, by its name.
void refuse_unappendable(const Cell& result) {
  const Type type = cell_type(result);
  if (action_table[type_index(type)][slot_index(Act::Append)]) return;
  raise_error(error_id("script", "expect-arg"), word_from_c_string("append"), datatype_cell(type),
              word_from_c_string("series"));
}

// rejoin [block]: the block reduced; an empty result is that empty block. Otherwise the first
// value starts the result (a series copied, anything else formed into a string) and every other
// value is appended to it as append appends it: to a text in one pass, its room made once.
RoutineResult rejoin_block(Arguments arguments) {
  const Cell block = *arguments[0].cell;
  if (join_as_they_stand(block)) return {};
  GcRoot<Cell> values(reduced_block(block));
  if (block_length(*values) == 0) {
    set_result(*values);
    return {};
  }
  GcRoot<Cell> result(join_start(*block_cell_at(*values, 0)));
  if (appendable_text(cell_type(*result))) {
    append_each(*result, cells_from_index(*values).subspan(1));
  } else {
    if (block_total_cells(*values) > 1) refuse_unappendable(*result);
    // Each append may run code (a port's actor), so each value is read from the block anew.
    for (int64_t i = 1; i < block_total_cells(*values); ++i) {
      call_action(Act::Append, std::array{*result, *block_cell_at(*values, i)});
      stack_drop(1);
    }
  }
  set_result(*result);
  return {};
}

// repend [series value /only]: `append series reduce value`, /only kept: the value reduced into
// a block of its own (whose expressions see the series as it was), then appended in one go. The
// series at its head.
RoutineResult repend_value(Arguments arguments) {
  const Cell series = *arguments[0].cell;
  const bool only = cell_truthy(*arguments[2].cell);
  const Cell values = call_native(native_reduce, 1, std::array{*arguments[1].cell});  // rooted on the stack
  constexpr size_t kOnly = refinement_position(Act::Append, "only");
  Cell appended = call_action(Act::Append, std::array{series, values}, {Refinement{kOnly, only}});
  appended.w1 = 0;  // at the head even when nothing was appended
  set_result(appended);
  stack_drop(2);
  return {};
}

// clean-path's whole work: the value, the active directory, /only and /dir, each checked by the
// function but for the directory, which the system object keeps a file!.
RoutineResult clean_path_text(Arguments arguments) {
  const Cell& active_dir = *arguments[1].cell;
  if (!is_text_type(cell_type(active_dir))) refuse_routine_argument(active_dir, "active-dir");
  set_result(path_clean(*arguments[0].cell, active_dir, cell_truthy(*arguments[2].cell), cell_truthy(*arguments[3].cell)));
  return {};
}

// split-path's whole work, on the target the function checked.
RoutineResult split_path_text(Arguments arguments) {
  set_result(path_split(*arguments[0].cell));
  return {};
}

constexpr NamedRoutine kSeriesRoutines[] = {
    {"split", split_series, true},
    {"replace-all-text", replace_all_text},
    {"rejoin", rejoin_block},
    {"repend", repend_value, true},
    {"clean-path-text", clean_path_text},
    {"split-path-text", split_path_text},
};

}  // namespace

void register_series_routines() {
  for (const NamedRoutine& routine : kSeriesRoutines)
    register_routine_once(routine.name, routine.function, routine.takes_cells);
}

}  // namespace qel
