// spec-table.cpp: the datatype names, the language typesets, the spec reader, and the start-up
// that defines them and the canonical native and action values.
#include "evaluator/spec-table.h"

#include <array>
#include <string>

#include "datatypes/scalars/typeset.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/string-load.h"
#include "evaluator/action-specs.h"
#include "evaluator/argument-fetch.h"
#include "evaluator/native-specs.h"
#include "evaluator/native-table.h"
#include "evaluator/native.h"
#include "runtime/actions.h"
#include "runtime/contexts.h"
#include "runtime/datatype-registry.h"
#include "runtime/gc-root.h"
#include "runtime/quit.h"
#include "runtime/series.h"
#include "runtime/symbols.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

// The datatype names by type id (1 to 54).
constexpr std::string_view kDatatypeNames[] = {
    "",          "datatype!", "unset!",    "none!",       "logic!",   "block!",   "paren!",    "string!",
    "file!",     "url!",      "char!",     "integer!",    "float!",   "symbol!",  "context!",  "word!",
    "set-word!", "lit-word!", "get-word!", "refinement!", "issue!",   "native!",  "action!",   "op!",
    "function!", "path!",     "lit-path!", "set-path!",   "get-path!", "routine!", "bitset!",  "triple!",
    "object!",   "typeset!",  "error!",    "vector!",     "hash!",    "pair!",    "percent!",  "tuple!",
    "map!",      "binary!",   "series!",   "time!",       "tag!",     "email!",   "handle!",   "date!",
    "port!",     "money!",    "ref!",      "point2D!",    "point3D!", "image!",   "event!",
};
static_assert(std::size(kDatatypeNames) == type_index(kHighestTypeId) + 1);

// The language typesets, in definition order: their own types, and earlier typesets they include.
struct TypesetRow {
  std::string_view name;
  std::initializer_list<Type> types;
  std::initializer_list<std::string_view> includes;
};

const TypesetRow kTypesets[] = {
    {"internal!", {Type::unset}, {}},
    {"external!", {Type::event}, {}},
    {"number!", {Type::integer, Type::float_, Type::percent}, {}},
    {"planar!", {Type::pair, Type::point2d}, {}},
    {"any-point!", {Type::point2d, Type::point3d}, {}},
    {"scalar!", {Type::money, Type::char_, Type::pair, Type::tuple, Type::time, Type::date}, {"number!", "any-point!"}},
    {"any-word!", {Type::word, Type::set_word, Type::lit_word, Type::get_word}, {}},
    {"all-word!", {Type::refinement, Type::issue}, {"any-word!"}},
    {"any-list!", {Type::block, Type::paren, Type::hash}, {}},
    {"any-path!", {Type::path, Type::lit_path, Type::set_path, Type::get_path}, {}},
    {"any-block!", {}, {"any-path!", "any-list!"}},
    {"any-function!", {Type::native, Type::action, Type::op, Type::function, Type::routine}, {}},
    {"any-object!", {Type::object, Type::error, Type::port}, {}},
    {"any-string!", {Type::string, Type::file, Type::url, Type::tag, Type::email, Type::ref}, {}},
    {"series!", {Type::binary, Type::image, Type::vector}, {"any-block!", "any-string!"}},
    {"immediate!", {Type::none, Type::logic, Type::datatype, Type::typeset, Type::handle, Type::date},
     {"scalar!", "all-word!"}},
    {"default!", {Type::map, Type::bitset}, {"series!", "immediate!", "any-object!", "external!", "any-function!"}},
    {"any-type!", {}, {"default!", "internal!"}},
};

// The operators over actions.
struct OperatorRow {
  std::string_view word;
  Act action;
};
constexpr OperatorRow kOperators[] = {
    {"+", Act::Add},       {"-", Act::Subtract}, {"*", Act::Multiply}, {"/", Act::Divide}, {"%", Act::Remainder},
    {"**", Act::Power},    {"and", Act::And},    {"or", Act::Or},      {"xor", Act::Xor},
};

// The operators over natives: the operator word and the native it wraps.
struct NativeOperatorRow {
  std::string_view word;
  std::string_view native;
};
constexpr NativeOperatorRow kNativeOperators[] = {
    {"=", "equal?"},   {"<>", "not-equal?"}, {"==", "strict-equal?"},    {"=?", "same?"},
    {"<", "lesser?"},  {">", "greater?"},    {"<=", "lesser-or-equal?"}, {">=", "greater-or-equal?"},
};

// The slot of a native by its name; 0 for a name not in the table.
uint32_t native_slot_named(std::string_view name) {
  for (uint32_t slot = 1; slot <= kNamedNatives; ++slot)
    if (kNativeSpecs[slot - 1].name == name) return slot;
  return 0;
}

// The global word of a name, bound to its slot (added unset when new).
Cell global_word(std::string_view name) { return context_add_word(symbol_intern_bytes(name), global_context()); }

void define(std::string_view name, const Cell& value) {
  Cell word = global_word(name);
  word_set(word, value);
}

// Reads spec text into blocks.
class SpecReader {
 public:
  explicit SpecReader(std::string_view text) : text_(text) {}

  // The items up to a closing bracket or the end, into a new block.
  Cell block() {
    Cell made;
    block_make_at(made, 4);
    stack_push_value(made);  // held while it fills
    for (;;) {
      while (pos_ < text_.size() && text_[pos_] == ' ') ++pos_;
      if (pos_ >= text_.size()) break;
      if (text_[pos_] == ']') {
        ++pos_;
        break;
      }
      item(made);
    }
    stack_drop(1);
    return made;
  }

 private:
  void item(const Cell& block) {
    const char c = text_[pos_];
    if (c == '[') {
      ++pos_;
      block_append_copy(block, this->block());
      return;
    }
    if (c == '"') {
      const size_t close = text_.find('"', pos_ + 1);
      if (close == std::string_view::npos) fatal_assertion();
      const std::string_view text = text_.substr(pos_ + 1, close - pos_ - 1);
      string_load_in({reinterpret_cast<const uint8_t*>(text.data()), text.size()}, block.w2, TextEncoding::utf8);
      pos_ = close + 1;
      return;
    }
    const size_t end = text_.find_first_of(" []", pos_);
    std::string_view token = text_.substr(pos_, end == std::string_view::npos ? std::string_view::npos : end - pos_);
    pos_ += token.size();
    block_append_copy(block, word_token(token));
  }

  // A word of the kind its punctuation gives.
  static Cell word_token(std::string_view token) {
    Type type = Type::word;
    if (token.size() > 1 && token[0] == '/') {
      return make_cell(Type::refinement, 0, symbol_intern_bytes(token.substr(1)), 0);
    } else if (token.size() > 1 && token[0] == '\'') {
      type = Type::lit_word, token.remove_prefix(1);
    } else if (token.size() > 1 && token[0] == ':') {
      type = Type::get_word, token.remove_prefix(1);
    } else if (token.size() > 1 && token.back() == ':') {
      type = Type::set_word, token.remove_suffix(1);
    }
    Cell word = global_word(token);
    set_value_type_byte(word, type);
    return word;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

// Every datatype name word holds its datatype!. The canonical values need them: their
// argument descriptions read the type words of the specs.
void define_datatype_words() {
  for (size_t id = 1; id < std::size(kDatatypeNames); ++id) {
    const Type type = static_cast<Type>(id);
    if (datatype_registered(type) && datatype_table[id].name != kDatatypeNames[id]) fatal_assertion();
    define(kDatatypeNames[id], datatype_cell(type));
  }
}

void define_typesets() {
  for (const TypesetRow& row : kTypesets) {
    Cell typeset = make_cell(Type::typeset);
    for (Type type : row.types) typeset_set(typeset, type);
    for (std::string_view included : row.includes) {
      const Cell& other = *word_value_cell(global_word(included));
      typeset.w1 |= other.w1;
      typeset.w2 |= other.w2;
      typeset.w3 |= other.w3;
    }
    define(row.name, typeset);
  }
}

// Calls `visit(type, slot, name)` for each native whose entry exists and each action slot with a
// word: the built-in functions the language defines, natives first.
template <typename Visit>
void for_each_language_function(Visit visit) {
  for (uint32_t slot = 1; slot <= kNamedNatives; ++slot)
    if (native_entry(slot)) visit(Type::native, slot, kNativeSpecs[slot - 1].name);
  for (uint32_t slot = 1; slot <= kActionSlots; ++slot)
    if (action_slot_has_word(slot)) visit(Type::action, slot, action_text::item(action_spec(act_of_slot(slot)).text, 0));
}

// The canonical value of each built-in function. An action carries its documented spec and is
// checked by its call spec (evaluator/action-specs.h); a native is checked by the spec it carries.
void make_canonical_values() {
  canonical_values_init();
  for_each_language_function([](Type type, uint32_t slot, std::string_view) {
    if (type == Type::native) {
      set_canonical_value(native_value_taking(type, slot, spec_block_from_text(kNativeSpecs[slot - 1].spec), 0));
      return;
    }
    const NodeId checked_by = arg_description_build(spec_block_from_text(action_call_spec_text(slot)), type);
    set_canonical_value(native_value_taking(type, slot, spec_block_from_text(action_spec_text(slot)), checked_by));
  });
}

void define_operators() {
  for (const OperatorRow& row : kOperators)
    define(row.word, op_make_value(canonical_value(Type::action, static_cast<uint32_t>(slot_number(row.action)))));
  for (const NativeOperatorRow& row : kNativeOperators) {
    const uint32_t slot = native_slot_named(row.native);
    if (native_entry(slot)) define(row.word, op_make_value(canonical_value(Type::native, slot)));
  }
}

// Appends the set-word of the name and the value.
void append_definition(const Cell& block, std::string_view name, const Cell& value) {
  Cell word = global_word(name);
  set_value_type_byte(word, Type::set_word);
  block_append_copy(block, word);
  block_append_copy(block, value);
}

}  // namespace

Cell spec_block_from_text(std::string_view text) { return SpecReader(text).block(); }

std::string_view datatype_name(Type type) {
  const size_t id = type_index(type);
  return id < std::size(kDatatypeNames) ? kDatatypeNames[id] : std::string_view{};
}

void define_language_values() {
  define_datatype_words();
  define_typesets();
  make_canonical_values();
  define_operators();
}

Cell language_definitions() {
  GcRoot<Cell> block;
  block_make_at(*block, 2 * (kNamedNatives + kActionSlots));
  for_each_language_function([&block](Type type, uint32_t slot, std::string_view name) {
    append_definition(*block, name, canonical_value(type, slot));
  });
  return *block;
}

}  // namespace qel
