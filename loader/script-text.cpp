// script-text.cpp: a script's bytes as the lexer reads its code, and the routine over it.
#include "loader/script-text.h"

#include <algorithm>
#include <string_view>

#include "datatypes/series/binary.h"
#include "datatypes/series/series.h"
#include "evaluator/routine.h"
#include "runtime/value-stack.h"

namespace qel {

std::vector<uint8_t> script_code_bytes(std::span<const uint8_t> bytes, size_t start) {
  constexpr std::string_view kInterpreterLine = "#!";
  start = std::min(start, bytes.size());
  if (bytes.size() >= kInterpreterLine.size() && std::equal(kInterpreterLine.begin(), kInterpreterLine.end(), bytes.begin())) {
    const auto line_end = std::find(bytes.begin(), bytes.end(), uint8_t{'\n'});
    start = std::max(start, static_cast<size_t>(line_end - bytes.begin()));
  }
  std::vector<uint8_t> code;
  code.reserve(bytes.size());
  std::copy_if(bytes.begin(), bytes.begin() + start, std::back_inserter(code), [](uint8_t b) { return b == '\n'; });
  for (size_t i = start; i < bytes.size(); ++i)
    if (bytes[i] != '\r' || i + 1 == bytes.size() || bytes[i + 1] != '\n') code.push_back(bytes[i]);
  return code;
}

namespace {

RoutineResult script_code_routine(std::span<const RoutineArgument> arguments) {
  const Cell& code = *arguments[0].cell;
  Cell whole = code;
  whole.w1 = 0;
  const std::vector<uint8_t> bytes = binary_copy_bytes(whole);
  *value_stack.base = *binary_push_bytes(script_code_bytes(bytes, static_cast<size_t>(series_clamped_index(code))));
  return {};
}

constexpr NamedRoutine kScriptTextRoutines[] = {{"script-code", script_code_routine}};

}  // namespace

void register_script_text_routines() {
  for (const NamedRoutine& routine : kScriptTextRoutines) register_routine_once(routine.name, routine.function);
}

}  // namespace qel
