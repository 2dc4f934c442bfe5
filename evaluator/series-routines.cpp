// series-routines.cpp: split's pieces and replace/all over text; each routine takes its
// arguments from the frame and leaves its result in the frame's result cell.
#include "evaluator/series-routines.h"

#include <algorithm>
#include <iterator>
#include <span>

#include "datatypes/scalars/truth.h"
#include "datatypes/series/series.h"
#include "datatypes/series/string-core.h"
#include "datatypes/series/string.h"
#include "datatypes/series/string-split.h"
#include "evaluator/library-routines.h"
#include "evaluator/routine.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

using Arguments = std::span<const RoutineArgument>;

void set_result(const Cell& value) { *value_stack.base = value; }

// An empty delimiter would match everywhere without moving on: none, for split to refuse. The
// routine takes its arguments' cells as they stand; split has checked them, a call by another
// way is refused here.
RoutineResult split_text(Arguments arguments) {
  const Cell& text = *arguments[0].cell;
  const Cell& delimiter = *arguments[1].cell;
  const Type kind = cell_type(delimiter);
  if (!is_text_type(cell_type(text))) refuse_routine_argument(text, "text");
  if (kind != Type::string && kind != Type::char_ && kind != Type::bitset) refuse_routine_argument(delimiter, "delimiter");
  if (kind == Type::string && string_length(delimiter) == 0)
    set_result(make_cell(Type::none));
  else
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

constexpr NamedRoutine kSeriesRoutines[] = {
    {"split-text", split_text},
    {"replace-all-text", replace_all_text},
};

}  // namespace

void register_series_routines() {
  for (const NamedRoutine& routine : kSeriesRoutines) register_routine_once(routine.name, routine.function);
}

}  // namespace qel
