// series-routines.cpp: split's pieces; each routine takes its arguments from the frame and
// leaves its result in the frame's result cell.
#include "evaluator/series-routines.h"

#include <span>

#include "datatypes/series/string-core.h"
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

constexpr NamedRoutine kSeriesRoutines[] = {
    {"split-text", split_text},
};

}  // namespace

void register_series_routines() {
  for (const NamedRoutine& routine : kSeriesRoutines) register_routine_once(routine.name, routine.function);
}

}  // namespace qel
