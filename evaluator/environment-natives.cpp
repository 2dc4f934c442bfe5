// environment-natives.cpp: the environment natives on the OS layer's variables.
#include "evaluator/environment-natives.h"

#include <string>

#include "datatypes/series/block-core.h"
#include "datatypes/series/map.h"
#include "datatypes/series/string-convert.h"
#include "datatypes/series/url.h"
#include "evaluator/eval-support.h"
#include "runtime/error-raise.h"
#include "runtime/gc-root.h"
#include "runtime/os-environment.h"
#include "runtime/symbols.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

// A variable's name: a word's spelling or a text's OS bytes.
std::string name_of(const Cell& var) {
  // A word's name comes from its symbol's spelling; any other value, such as a text, is turned
  // into OS bytes.
  if (any_word_type(cell_type(var))) return std::string(symbol_name(var.w2));
  return string_to_os_bytes(var);
}

}  // namespace

Status native_set_env(const int32_t*) {
  const Cell& var = value_stack.base[0];
  const Cell& value = value_stack.base[1];
  const std::string name = name_of(var);
  // A none value passes no text, so the variable is removed; any other value is converted to an OS
  // name first, and a refused store raises invalid-arg naming the variable.
  if (cell_type(value) == Type::none) {
    if (!os_set_env(name, std::nullopt)) raise_error(error_id("script", "invalid-arg"), var);
  } else {
    if (!os_set_env(name, string_to_os_name(value))) raise_error(error_id("script", "invalid-arg"), var);
  }
  // Answers the value argument as given, not its converted text.
  stack_set_result_only(value_stack.base[1]);
  return {};
}

Status native_get_env(const int32_t*) {
  const std::optional<std::string> value = os_get_env(name_of(value_stack.base[0]));
  stack_set_result_only(value ? string_from_os_name(*value) : make_cell(Type::none));
  return {};
}

Status native_list_env(const int32_t*) {
  const auto variables = os_environment_list();
  // Pushed on the value stack and sized for a name and a value per variable: 3 variables reserve 6
  // cells.
  const Cell pairs = *block_push_new(static_cast<int64_t>(2 * variables.size()));
  for (const auto& [name, value] : variables) {
    for (const std::string& text : {name, value}) {
      // Each new string stays in a GC root until the block holds its copy.
      GcRoot<Cell> item(string_from_os_name(text));
      block_append_copy(pairs, *item);
    }
  }
  Cell* map = stack_push_cell();
  // The map is sized for one entry per variable and then filled from the alternating name and
  // value pairs.
  map_make_at(*map, nullptr, static_cast<int64_t>(variables.size()));
  map_extend(*map, pairs, true);
  stack_set_result_only(*map);
  return {};
}

}  // namespace qel
