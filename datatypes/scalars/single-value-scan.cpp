// single-value-scan.cpp: the lexer's one-value scan serving make and to of words and scalars.
#include "datatypes/scalars/single-value-scan.h"

#include "datatypes/scalars/char.h"
#include "runtime/text/string-core.h"
#include "runtime/services.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

// Only space, tab, newline and carriage return count as blank after the scanned value.
bool is_blank(uint32_t c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// scan_single_value for any test of the scanned type.
template <class Wanted>
Cell scan_wanted(const Cell& text, Wanted wanted) {
  Cell source = text;
  // A char! is copied into a fresh one-character string, so the lexer is always given a string.
  if (cell_type(text) == Type::char_) {
    string_make_at(source, 1);
    string_append_char(source.w2, char_value(text));
  }
  stack_push_value(source);  // rooted for the scan
  // The output cell also sits on the value stack, so the lexer writes into a rooted cell.
  Cell* out = stack_push_value(make_cell(Type::none));
  // This first pass only finds the type and how far the value reaches, without making anything.
  const LexerAnswer scanned = services().lex_text(*out, source, LexRead::scan_first_value);
  // A type of zero or below means the lexer found no value or refused the text.
  if (scanned.type <= 0 || !wanted(static_cast<Type>(scanned.type))) return make_cell(Type::none);
  const uint32_t length = string_length(source);
  // Any non-blank after the consumed part rejects the whole text.
  for (int64_t i = scanned.consumed; i < length; ++i)
    if (!is_blank(string_char_at(source, i))) return make_cell(Type::none);
  (void)services().lex_text(*out, source, LexRead::first_value);
  return *out;
}

}  // namespace

Cell scan_single_value(const Cell& text, WantedType wanted) { return scan_wanted(text, wanted); }

Cell scan_single_value_as(const Cell& text, Type target) {
  return scan_wanted(text, [target](Type type) { return type == target; });
}

// The target is ignored; the check takes every kind whose Type lies between word and get_word in
// declaration order.
Cell scan_word_text(const Cell& text, Type) {
  return scan_single_value(text, [](Type type) { return type >= Type::word && type <= Type::get_word; });
}

}  // namespace qel
