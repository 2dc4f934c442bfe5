// completion-words.cpp: the set words of the global context whose names begin with a text, the
// candidates of completing a word. One pass in C++: the context may hold a hundred thousand words
// and a completion runs on a key press.
#include "console/completion-words.h"

#include "datatypes/series/block-core.h"
#include "datatypes/series/text-from-bytes.h"
#include "datatypes/series/text-search.h"
#include "evaluator/routine.h"
#include "runtime/contexts.h"
#include "runtime/symbols.h"
#include "runtime/text/string-compare.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

// set-words-starting-with text: a block of the names (strings) of the global context's words
// that have a value and begin with the text, letter case aside as find/match compares, in the
// context's order. Nothing here passes a safe point, so the texts stay where they are.
RoutineResult set_words_starting_with(std::span<const RoutineArgument> arguments) {
  const UnitText prefix = text_of_value(*arguments[0].cell);
  const NodeId context = global_context();
  block_make_at(*value_stack.base, 16);
  const Cell* values = series_buffer(global_values_node)->head_cell();
  const uint32_t slots = context_length(context);
  for (uint32_t slot = 0; slot < slots; ++slot) {
    if (cell_type(values[slot]) == Type::unset) continue;
    const uint32_t symbol = context_word_at(context, slot)->w2;
    const UnitText name = symbol_text(symbol);
    if (name.length < prefix.length || !text_matches_at(name, 0, prefix, true)) continue;
    const std::string_view bytes = symbol_name(symbol);
    block_append_copy(*value_stack.base,
                      string_from_utf8_bytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()}));
  }
  return {};
}

constexpr NamedRoutine kCompletionRoutines[] = {
    {"set-words-starting-with", set_words_starting_with},
};

}  // namespace

void register_completion_routines() {
  for (const NamedRoutine& routine : kCompletionRoutines) register_routine_once(routine.name, routine.function);
}

}  // namespace qel
