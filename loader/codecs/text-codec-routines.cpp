// text-codec-routines.cpp: the JSON and CSV routines: each takes its arguments from the frame
// and leaves its result in the frame's result cell.
#include "loader/codecs/text-codec-routines.h"

#include <span>

#include "datatypes/scalars/integer.h"
#include "evaluator/routine.h"
#include "loader/codecs/csv.h"
#include "loader/codecs/json-decoder.h"
#include "loader/codecs/json-encoder.h"
#include "runtime/gc-root.h"
#include "runtime/text/string-core.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

using Arguments = std::span<const RoutineArgument>;

// Each routine leaves its answer in the cell at the base of the value stack, then returns an empty
// RoutineResult.
void set_result(const Cell& value) { *value_stack.base = value; }

// Reads a character argument from its cell's integer value and narrows it to 32 bits.
uint32_t char_argument(const RoutineArgument& argument) { return static_cast<uint32_t>(integer_value(*argument.cell)); }

RoutineResult json_decode_routine(Arguments arguments) {
  set_result(json_decode(*arguments[0].cell));
  return {};
}

RoutineResult json_encode_routine(Arguments arguments) {
  // The third argument is read from its integer field rather than from a cell, and any nonzero
  // value counts as true.
  set_result(json_encode(*arguments[0].cell, *arguments[1].cell, arguments[2].integer != 0));
  return {};
}

RoutineResult csv_read_routine(Arguments arguments) {
  // The separator comes from the third argument's cell; the last flag, like json-encode's, is a
  // nonzero integer field.
  set_result(csv_read(*arguments[0].cell, *arguments[1].cell, char_argument(arguments[2]), arguments[3].integer != 0));
  return {};
}

RoutineResult csv_line_routine(Arguments arguments) {
  set_result(csv_line(*arguments[0].cell, *arguments[1].cell, char_argument(arguments[2]), *arguments[3].cell));
  return {};
}

RoutineResult csv_escape_routine(Arguments arguments) {
  // The escaped text is built onto a fresh string in a local cell, which is then copied into the
  // result cell.
  Cell field;
  string_make_at(field, 16);
  csv_escape_onto(field.w2, *arguments[0].cell, char_argument(arguments[1]), *arguments[2].cell);
  set_result(field);
  return {};
}

// The names the language calls the routines by, each paired with its C++ function.
constexpr NamedRoutine kTextCodecRoutines[] = {
    {"json-decode", json_decode_routine}, {"json-encode", json_encode_routine}, {"csv-read", csv_read_routine},
    {"csv-line", csv_line_routine},       {"csv-escape", csv_escape_routine},
};

}  // namespace

void register_text_codec_routines() {
  // Walks the table in order, handing each name and function to register_routine_once.
  for (const NamedRoutine& routine : kTextCodecRoutines) register_routine_once(routine.name, routine.function);
}

}  // namespace qel
