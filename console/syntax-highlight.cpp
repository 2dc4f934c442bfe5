// syntax-highlight.cpp: the routine highlight-add-styles (see syntax-highlight.h). A tracer in
// C++ in place of a call of the language's function per token: painting colours every visible
// line on every repaint.
#include "console/syntax-highlight.h"

#include <span>
#include <string>

#include "boot/lexer-callback.h"
#include "datatypes/scalars/truth.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/map.h"
#include "evaluator/routine.h"
#include "loader/lexer/lexer.h"
#include "runtime/action-lookup.h"
#include "runtime/contexts.h"
#include "runtime/datatype-registry.h"
#include "runtime/series.h"
#include "runtime/symbols.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

// One run: the theme map (an argument cell of the routine's frame) and the ranges gathered for
// the style block (a block on the value stack).
struct StyleRun {
  const Cell* theme;
  const Cell* ranges;
};

// The theme's key of a token: its datatype's name (integer!), or its type word's name followed
// by "!" (a comment comes as the word comment and is keyed comment!); none for another type.
Cell theme_key(const LexerTraceCall& call) {
  if (call.type > 0) return datatype_table[call.type].name_word;
  const Cell type = lexer_trace_type(call);
  if (cell_type(type) != Type::word) return make_cell(Type::none);
  const std::string name = std::string(symbol_name(type.w2)) + "!";
  return make_cell(Type::word, 0, symbol_intern_bytes(name), 0);
}

bool add_token_style(const LexerTracer& tracer, LexerTraceCall& call) {
  const StyleRun& run = *static_cast<const StyleRun*>(tracer.context);
  if (call.event == LexerEvent::error) {
    // a character the lexer refuses: the scan goes on after it
    if (call.index < series_length_after(lexer_innermost()->input)) ++call.index;
    return false;
  }
  const Cell key = theme_key(call);
  if (cell_type(key) == Type::none) return false;
  const Cell style = map_get(*run.theme, key, false);
  if (!cell_truthy(style)) return false;
  block_append_copy(*run.ranges, make_cell(Type::pair, 0, static_cast<uint32_t>(call.start),
                                           static_cast<uint32_t>(call.end - call.start)));
  // as append adds it: a block's values, any other value itself
  if (any_block_type(cell_type(style))) block_append_cells(*run.ranges, style);
  else block_append_copy(*run.ranges, style);
  return false;
}

// The ranges reach the style block in one append, so its owner (the terminal's rich-text face)
// hears of one change a line, not one a token.
RoutineResult highlight_add_styles(std::span<const RoutineArgument> arguments) {
  Cell* ranges = stack_push_cell();  // rooted while the scan runs
  block_make_at(*ranges, 32);
  Cell* out = stack_push_value(make_cell(Type::none));
  const StyleRun run{arguments[2].cell, ranges};
  LexerTracer tracer;
  tracer.call = add_token_style;
  tracer.mask = lexer_event_bit(LexerEvent::scan) | lexer_event_bit(LexerEvent::error);
  tracer.context = const_cast<StyleRun*>(&run);
  LexerRequest request;
  request.tracer = &tracer;
  lexer_load_string(*out, *arguments[0].cell, -1, request);
  Cell dst = *arguments[1].cell;
  lookup_action_for_value<Act::Append>(dst)(dst, *ranges, -1, false, 1, true);
  stack_drop(2);
  return {};
}

}  // namespace

void register_highlight_routine() { register_routine_once("highlight-add-styles", highlight_add_styles); }

}  // namespace qel
