// custom-classes.cpp: the table of registered widget classes (custom-classes.h).
#include "gui/backend-gtk/custom-classes.h"

#include <algorithm>
#include <array>
#include <vector>

#include "datatypes/series/block-core.h"
#include "datatypes/series/string-convert.h"
#include "runtime/console-output.h"
#include "runtime/contexts.h"
#include "runtime/symbols.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

constexpr int64_t kSpecValues = 8;

struct CustomClass {
  uint32_t type;  // canonical symbol of the face type
  std::string gtype;
};
std::vector<CustomClass> classes;

// register-class spec: a block of exactly 8 values; with another count, or without a type name
// and a type word where they belong, the line of the back end is printed and nothing is read
// further. The answer is none.
void register_spec(const Cell& spec) {
  const bool valid = block_length(spec) == kSpecValues && cell_type(*block_cell_at(spec, spec.w1)) == Type::string &&
                     is_any_word(cell_type(*block_cell_at(spec, spec.w1 + 2)));
  if (!valid) {
    print_values_line(std::array{item_text("gui/register-class error: invalid spec block")});
    return;
  }
  const uint32_t type = symbol_canonical(block_cell_at(spec, spec.w1 + 2)->w2);
  std::string gtype = string_to_well_formed_utf8(*block_cell_at(spec, spec.w1));
  std::erase_if(classes, [&](const CustomClass& entry) { return entry.type == type; });
  classes.push_back({type, std::move(gtype)});
}

RoutineResult register_class(std::span<const RoutineArgument> arguments) {
  register_spec(*arguments[0].cell);
  *value_stack.base = make_cell(Type::none);  // the argument's cell: the result goes there last
  return {};
}

constexpr NamedRoutine kRoutines[] = {{"register-class", register_class}};

}  // namespace

std::optional<std::string> find_custom_class(const Cell& type) {
  if (!is_any_word(cell_type(type))) return std::nullopt;
  const uint32_t wanted = symbol_canonical(type.w2);
  for (const CustomClass& entry : classes)
    if (entry.type == wanted) return entry.gtype;
  return std::nullopt;
}

std::span<const NamedRoutine> custom_class_routines() { return kRoutines; }

}  // namespace qel
