// script-text.cpp: a script's bytes as the lexer reads its code, and the routine over it.
#include "loader/script-text.h"

#include <algorithm>
#include <string_view>

#include "datatypes/series/binary.h"
#include "datatypes/series/series.h"
#include "evaluator/routine.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

// Where the interpreter line of an executable script ends (its LF, or the end), or 0 when there
// is none: a first line of "#!" and a path ("#!/usr/bin/qel", "#! /usr/bin/env qel"). Text such as
// "#!a" is an issue!, data that save may have written, and stays.
size_t interpreter_line_end(std::span<const uint8_t> bytes) {
  constexpr std::string_view kMark = "#!";
  if (bytes.size() < kMark.size() || !std::equal(kMark.begin(), kMark.end(), bytes.begin())) return 0;
  const auto path = std::find_if(bytes.begin() + kMark.size(), bytes.end(), [](uint8_t b) { return b != ' ' && b != '\t'; });
  if (path == bytes.end() || *path != '/') return 0;
  return static_cast<size_t>(std::find(path, bytes.end(), uint8_t{'\n'}) - bytes.begin());
}

}  // namespace

std::vector<uint8_t> script_code_bytes(std::span<const uint8_t> bytes, size_t start) {
  start = std::max(std::min(start, bytes.size()), interpreter_line_end(bytes));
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
