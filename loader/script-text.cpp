// script-text.cpp: a script's bytes as the lexer reads its code, its interpreter line, and the
// routines over them.
#include "loader/script-text.h"

#include <algorithm>

#include "datatypes/series/binary.h"
#include "datatypes/series/series.h"
#include "evaluator/routine.h"
#include "runtime/text/string-core.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

// interpreter_line_end over the units of one width.
template <class U>
size_t line_end_in_units(std::span<const U> units) {
  // Needs "#!", then spaces or tabs, then '/'. "#! /usr/bin/env qel\nx" answers 19, the index of
  // its LF, not past it. With no LF the answer is the text's size; "#!a" answers 0.
  if (units.size() < 2 || units[0] != '#' || units[1] != '!') return 0;
  const auto path = std::find_if(units.begin() + 2, units.end(), [](U u) { return u != ' ' && u != '\t'; });
  if (path == units.end() || *path != '/') return 0;
  return static_cast<size_t>(std::find(path, units.end(), U{'\n'}) - units.begin());
}

}  // namespace

size_t interpreter_line_end(UnitText text) {
  return visit_units(text, [](auto units) { return line_end_in_units(units); });
}

std::vector<uint8_t> script_code_bytes(std::span<const uint8_t> bytes, size_t start) {
  // Start is clamped to the bytes, then raised to at least the interpreter line's end, measured
  // over the bytes as one-byte units.
  start = std::max(std::min(start, bytes.size()), interpreter_line_end({bytes.data(), bytes.size(), 1}));
  std::vector<uint8_t> code;
  code.reserve(bytes.size());
  // Only the LFs before the code are kept, so line numbers still count them. With "#!/q\nx" the
  // code starts at 4, and the loop below keeps that LF.
  std::copy_if(bytes.begin(), bytes.begin() + start, std::back_inserter(code), [](uint8_t b) { return b == '\n'; });
  for (size_t i = start; i < bytes.size(); ++i)
    if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n') code.push_back(bytes[i]);
  return code;
}

namespace {

RoutineResult script_code_routine(std::span<const RoutineArgument> arguments) {
  const Cell& code = *arguments[0].cell;
  // With w1 set to 0, the copy starts at the buffer's head. The original index becomes the code's
  // start.
  Cell whole = code;
  whole.w1 = 0;
  const std::vector<uint8_t> bytes = binary_copy_bytes(whole);
  *value_stack.base = *binary_push_bytes(script_code_bytes(bytes, static_cast<size_t>(series_clamped_index(code))));
  return {};
}

RoutineResult interpreter_line_end_routine(std::span<const RoutineArgument> arguments) {
  const Cell& text = *arguments[0].cell;
  // Any other type is refused; string_text gives the units from the text's index.
  if (cell_type(text) != Type::string && cell_type(text) != Type::binary) refuse_routine_argument(text, "text");
  return {static_cast<int64_t>(interpreter_line_end(string_text(text)))};
}

constexpr NamedRoutine kScriptTextRoutines[] = {{"script-code", script_code_routine},
                                                {"interpreter-line-end", interpreter_line_end_routine}};

}  // namespace

void register_script_text_routines() {
  // Each entry goes through register_routine_once, so calling this again adds nothing twice.
  for (const NamedRoutine& routine : kScriptTextRoutines) register_routine_once(routine.name, routine.function);
}

}  // namespace qel
