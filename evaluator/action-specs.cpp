// action-specs.cpp: the doc strings of the actions, and the spec texts of the action values.
#include "evaluator/action-specs.h"

#include <string_view>

#include "datatypes/scalars/typeset.h"
#include "evaluator/port-actor.h"
#include "evaluator/spec-table.h"
#include "runtime/actions.h"
#include "runtime/contexts.h"
#include "runtime/datatype-registry.h"
#include "runtime/quit.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// The doc strings of one action: its own first, then each item of its layout (runtime/actions.h)
// followed by the item's doc string, in the layout's order.
struct ActionDoc {
  Act action;
  std::string_view text;
};

constexpr ActionDoc kActionDocs[] = {
    {Act::Make,
     R"~("Returns a new value of a datatype, made from a spec" type "The datatype, or a value of it" spec "What the new value is made from")~"},
    {Act::Random,
     R"~("Returns a random value up to the value given, or the series shuffled" value "The limit, or the series to shuffle" /seed "Restart the generator from the value, returning nothing" /secure "Use the cryptographically secure generator" /only "Pick one value of the series at random")~"},
    {Act::Reflect,
     R"~("Returns information about a value" value "The value asked about" field "The information wanted, such as spec, body, words or values")~"},
    {Act::To, R"~("Converts a value to a datatype" type "The datatype, or a value of it" spec "The value to convert")~"},
    {Act::Form,
     R"~("Returns a value as user-readable text" value "The value to form" /part "Limit the length of the text" limit "The most characters to keep")~"},
    {Act::Mold,
     R"~("Returns a value as source text that load reads back" value "The value to mold" /only "Leave out the outer brackets of a block" /all "Write values in construction syntax where their plain text loads as another value" /flat "Write everything on one line, without indentation" /part "Limit the length of the text" limit "The most characters to keep")~"},
    {Act::Absolute, R"~("Returns the value without its sign" value "The value")~"},
    {Act::Add, R"~("Returns the sum of two values" value1 "The first value" value2 "The value added to it")~"},
    {Act::Divide,
     R"~("Returns the first value divided by the second" value1 "The dividend" value2 "The divisor")~"},
    {Act::Multiply, R"~("Returns the product of two values" value1 "The first factor" value2 "The second factor")~"},
    {Act::Negate, R"~("Returns the value with its sign changed" number "The value to negate")~"},
    {Act::Power, R"~("Returns a number raised to a power" number "The base" exponent "The power to raise it to")~"},
    {Act::Remainder,
     R"~("Returns what is left of the first value after dividing it by the second" value1 "The dividend" value2 "The divisor")~"},
    {Act::Round,
     R"~("Rounds a value to the nearest whole number, or to a multiple of a scale; halves round away from zero" n "The value to round" /to "Round to a multiple of a scale" scale "The scale; the result takes its datatype" /even "Halves round to the even multiple" /down "Round toward zero" /half-down "Halves round toward zero" /floor "Round toward negative infinity" /ceiling "Round toward positive infinity" /half-ceiling "Halves round toward positive infinity")~"},
    {Act::Subtract,
     R"~("Returns the second value taken from the first" value1 "The value to subtract from" value2 "The value to subtract")~"},
    {Act::EvenQ, R"~("Returns TRUE if the value is even" number "The value to test")~"},
    {Act::OddQ, R"~("Returns TRUE if the value is odd" number "The value to test")~"},
    {Act::And,
     R"~("Returns the bitwise or logical AND of two values" value1 "The first value" value2 "The second value")~"},
    {Act::Complement, R"~("Returns the bitwise or logical complement of a value" value "The value to complement")~"},
    {Act::Or, R"~("Returns the bitwise or logical OR of two values" value1 "The first value" value2 "The second value")~"},
    {Act::Xor,
     R"~("Returns the bitwise or logical exclusive OR of two values" value1 "The first value" value2 "The second value")~"},
    {Act::Append,
     R"~("Inserts a value at the tail of a series and returns the series at its head" series "The series to append to" value "The value to insert" /part "Insert only part of the value" length "A count, or the position in the value to stop at" /only "Insert a block as one value, not its values" /dup "Insert the value more than once" count "How many times")~"},
    {Act::At,
     R"~("Returns the series at a position counted from its current one" series "The series" index "The position; 1 is the current one")~"},
    {Act::Back, R"~("Returns the series one position back, never before its head" series "The series")~"},
    {Act::Change,
     R"~("Replaces values of a series at its position and returns the series just past the change" series "The series to change" value "The value to put in" /part "Replace this much of the series, whatever the value's length" range "A count, or the position in the series to stop at" /only "Put in a block as one value, not its values" /dup "Put in the value more than once" count "How many times")~"},
    {Act::Clear, R"~("Removes the values from the position to the tail and returns the series" series "The series")~"},
    {Act::Copy,
     R"~("Returns a copy of a value" value "The value to copy" /part "Copy only part of a series" length "A count, a position in the same series, or a pair of positions" /deep "Copy the series inside it too" /types "Copy the values of these datatypes inside it too" kind "A datatype or typeset")~"},
    {Act::Find,
     R"~("Returns the series at the first match of a value, or NONE" series "The series to search" value "The value to find" /part "Search only part of the series" length "A count, or the position to stop at" /only "Find a block as one value, not as a sequence of values" /case "Compare text with its letter case" /same "Compare values by identity" /any "Reserved for wildcard matching" /with "Reserved for wildcard matching with other characters" wild "The wildcard characters" /skip "Treat the series as records of a fixed size" size "The record size" /last "Search backward from the tail" /reverse "Search backward from the position" /tail "Return the position after the match" /match "Match at the position only")~"},
    {Act::Head, R"~("Returns the series at its head" series "The series")~"},
    {Act::HeadQ, R"~("Returns TRUE if the series is at its head" series "The series")~"},
    {Act::IndexQ, R"~("Returns the position of the series, counted from 1 at its head" series "The series")~"},
    {Act::Insert,
     R"~("Inserts a value at the position of a series and returns the series just past it" series "The series to insert into" value "The value to insert" /part "Insert only part of the value" length "A count, or the position in the value to stop at" /only "Insert a block as one value, not its values" /dup "Insert the value more than once" count "How many times")~"},
    {Act::LengthQ, R"~("Returns the number of values from the position to the tail" series "The series")~"},
    {Act::Move,
     R"~("Moves values from one series position to another and returns the target" origin "The position to take the values from" target "The position to put them at" /part "Move more than one value" length "How many values")~"},
    {Act::Next, R"~("Returns the series one position further, never past its tail" series "The series")~"},
    {Act::Pick,
     R"~("Returns the value at a position counted from the current one, or NONE" series "The series or value to pick from" index "The position; 1 is the current one")~"},
    {Act::Poke,
     R"~("Replaces the value at a position counted from the current one and returns the new value" series "The series or value to change" index "The position; 1 is the current one" value "The new value")~"},
    {Act::Put,
     R"~("Sets the value after a key, adding the key when it is missing; returns the value" series "The series or map to change" key "The key" value "The new value" /case "Compare keys with their letter case")~"},
    {Act::Remove,
     R"~("Removes the value at the position and returns the series" series "The series" /part "Remove more than one value" length "A count, or the position to stop at" /key "Remove a key and its value; NONE when the key is missing" key-arg "The key")~"},
    {Act::Reverse,
     R"~("Reverses the order of the values from the position and returns the series" series "The series" /part "Reverse only part of the series" length "A count, or the position to stop at" /skip "Treat the series as records of a fixed size" size "The record size")~"},
    {Act::Select,
     R"~("Returns the value after the first match of a value, or NONE" series "The series to search" value "The value to find" /part "Search only part of the series" length "A count, or the position to stop at" /only "Find a block as one value, not as a sequence of values" /case "Compare text with its letter case" /same "Compare values by identity" /any "Reserved for wildcard matching" /with "Reserved for wildcard matching with other characters" wild "The wildcard characters" /skip "Treat the series as records of a fixed size" size "The record size" /last "Search backward from the tail" /reverse "Search backward from the position")~"},
    {Act::Sort,
     R"~("Sorts the values from the position and returns the series" series "The series to sort" /case "Compare text with its letter case" /skip "Treat the series as records of a fixed size" size "The record size" /compare "Order by a function or by a field of each record" comparator "A function of two values, or the position of the field in the record" /part "Sort only part of the series" length "A count, or the position to stop at" /all "Compare whole records, not their first values" /reverse "Sort in descending order" /stable "Keep equal values in their order")~"},
    {Act::Skip,
     R"~("Returns the series moved by an offset, never past its head or tail" series "The series" offset "How far; a negative offset moves back")~"},
    {Act::Swap,
     R"~("Exchanges the values at the positions of two series and returns the first" series1 "The first series" series2 "The second series")~"},
    {Act::Tail, R"~("Returns the series at its tail" series "The series")~"},
    {Act::TailQ, R"~("Returns TRUE if the series is at its tail" series "The series")~"},
    {Act::Take,
     R"~("Removes the value at the position and returns it, or NONE at the tail" series "The series" /part "Take more than one value, returned in a series" length "A count, or the position to stop at" /deep "Copy the series inside what is taken" /last "Take from the tail")~"},
    {Act::Trim,
     R"~("Removes white space from the ends of text and of its lines (zero bytes from a binary, NONE values from a block); returns the series" series "The series to trim" /head "Only from the start" /tail "Only from the end" /auto "Reserved for removing the first line's indentation from every line" /lines "Also turn each run of white space, line ends too, into one space" /all "Remove all white space (all zero bytes from a binary)" /with "Remove every one of some characters or bytes" str "The characters to remove")~"},
    {Act::Create, R"~("Creates the resource a port refers to" port "The port")~"},
    {Act::Close, R"~("Closes a port" port "The port")~"},
    {Act::Delete, R"~("Deletes a file or empty folder, or what a port refers to; TRUE on success" port "The file or port")~"},
    {Act::Modify,
     R"~("Changes a setting of a value and returns the new setting" target "The value to change" field "The setting, such as owned" value "The new setting" /case "Compare the field with its letter case")~"},
    {Act::Open,
     R"~("Opens a port, or a port made from a URL, for reading and writing" port "The port or URL" /new "Create it anew, emptied when it exists" /read "Open for reading" /write "Open for writing" /seek "Open for access at any position" /allow "Give access rights" access "The rights")~"},
    {Act::OpenQ, R"~("Returns TRUE if a port is open" port "The port")~"},
    {Act::Query, R"~("Returns information about a file or port: a file's last change, or NONE" target "The file or port")~"},
    {Act::Read,
     R"~("Reads a file, URL or port; a folder gives the names in it" source "What to read" /part "Read only part" length "How many bytes" /seek "Start at a position" index "The offset in bytes from the start" /binary "Return the bytes, not text" /lines "Return a block of the lines of text" /info "For a URL, return a block of the status code, the headers and the data" /as "Read text of another encoding" encoding "The encoding")~"},
    {Act::Rename, R"~("Renames a file or folder; TRUE on success" from "The file or folder" to "Its new name")~"},
    {Act::Update, R"~("Updates a port from what it refers to" port "The port")~"},
    {Act::Write,
     R"~("Writes data to a file, URL or port" destination "Where to write" data "The text, bytes or value to write" /binary "Write text with its line ends as they are; for a URL, return the answer as bytes" /lines "Write each value of a block on a line of its own" /info "For a URL, return a block of the status code, the headers and the data" /append "Add to the end of the file" /part "Write only part of the data" length "How much" /seek "Write at a position" index "The offset in bytes from the start" /allow "Give access rights" access "The rights" /as "Write text in another encoding" encoding "The encoding")~"},
};

// The next token of a doc text from pos: a doc string with its quotes, or an item of the layout;
// empty at the end.
constexpr std::string_view next_token(std::string_view text, size_t& pos) {
  while (pos < text.size() && text[pos] == ' ') ++pos;
  // Leading spaces are skipped first, so trailing blanks after the last token also give the empty
  // token that ends every loop over a text.
  if (pos == text.size()) return {};
  // A doc string runs to its closing quote, so it may hold spaces but never a quote of its own;
  // any other token runs to the next space.
  const size_t start = pos;
  // An unclosed quote makes find return npos, and npos + 1 wraps to 0; the final token, with no
  // space after it, also gets npos.
  const size_t end = text[pos] == '"' ? text.find('"', pos + 1) + 1 : text.find(' ', pos);
  // Both the wrapped 0 and npos send pos to the end, so the token takes the rest of the text. For
  // `"A" x "B"` the tokens are `"A"` (pos 3), then `x` (pos 5), then `"B"` (pos 9), then empty.
  pos = end == 0 || end == std::string_view::npos ? text.size() : end;
  return text.substr(start, pos - start);
}

// The size test rejects a bare `""`, so a doc string must hold at least one character between its
// quotes.
constexpr bool is_doc_string(std::string_view token) {
  return token.size() > 2 && token.front() == '"' && token.back() == '"';
}

// Whether a row gives a doc string for the action and after each item of its layout, and
// nothing else.
constexpr bool row_follows_layout(const ActionDoc& row) {
  // Every next_token call advances pos, so the checks below run through the row's text in order.
  size_t pos = 0;
  // The action's own doc string must come first, before any item of the layout.
  if (!is_doc_string(next_token(row.text, pos))) return false;
  // The layout is the action's registered spec text, which gives the items the row must name in
  // order.
  const std::string_view layout = action_spec(row.action).text;
  // Items are counted from 1, and the loop stops at the first empty item. Each item must appear
  // word for word in the row, followed at once by its doc string.
  for (size_t i = 1; !action_text::item(layout, i).empty(); ++i)
    if (next_token(row.text, pos) != action_text::item(layout, i) || !is_doc_string(next_token(row.text, pos)))
      return false;
  // Anything left over, such as an extra item or a second doc string, makes the row fail.
  return next_token(row.text, pos).empty();
}

// Every action with a word has one row, in slot order, that follows its layout.
constexpr bool docs_follow_layouts() {
  // The row index moves only when a slot with a word is matched, so rows must come in the same
  // order as those slots, with none left out.
  size_t row = 0;
  for (size_t slot = 1; slot <= kActionSlots; ++slot) {
    // Slots without a word need no row and are skipped.
    if (!action_slot_has_word(slot)) continue;
    // The check fails if the table runs out too soon, if the row names another action, or if the
    // row's text departs from the action's layout.
    if (row == std::size(kActionDocs) || kActionDocs[row].action != act_of_slot(slot) ||
        !row_follows_layout(kActionDocs[row]))
      return false;
    ++row;
  }
  // This rejects rows left over after the last worded slot, such as a duplicate or an action with
  // no word.
  return row == std::size(kActionDocs);
}
// The check runs while compiling, so a misspelled item, a missing doc string or a row out of order
// stops the build.
static_assert(docs_follow_layouts(), "each action's doc strings follow its argument layout");

// The lookup is a linear search over the table. The static_assert above guarantees that every
// worded action finds its row.
const ActionDoc& doc_of(Act act) {
  for (const ActionDoc& row : kActionDocs)
    if (row.action == act) return row;
  fatal_assertion();  // every action with a word has a row (checked above)
}

// The types of the action arguments that take only some types: the datatype function reads
// them as counts. Every other argument takes any-type!, and the datatype function judges it.
struct ActionArgumentTypes {
  // The action whose argument is restricted.
  Act action;
  // The argument's name, as the layout spells it.
  std::string_view argument;
  // The type block's contents, written without brackets; spec_text adds the brackets.
  std::string_view types;
};
// Each entry restricts an argument that the implementation takes as a count, so the call rejects
// other types before the datatype function sees them.
constexpr ActionArgumentTypes kActionArgumentTypes[] = {
    {Act::Form, "limit", "integer!"},   {Act::Mold, "limit", "integer!"},  {Act::Append, "count", "integer!"},
    {Act::Insert, "count", "integer!"}, {Act::Change, "count", "integer!"},
};

// The type block of an action's argument, as the calls check it.
std::string action_argument_types(Act action, std::string_view argument) {
  // An entry applies only when both the action and the argument name match, so a "limit" of
  // another action keeps any-type!.
  for (const ActionArgumentTypes& row : kActionArgumentTypes)
    if (row.action == action && row.argument == argument) return std::string(row.types);
  // Any argument without an entry accepts every type and leaves the judgment to the datatype's own
  // code.
  return "any-type!";
}

// The typesets a type block names in place of their datatypes, widest first.
constexpr std::string_view kTypesetsNamed[] = {
    "any-type!",   "series!",     "any-block!", "any-list!", "any-path!", "any-string!", "any-object!",
    "any-function!", "all-word!", "any-word!",  "scalar!",   "number!",   "any-point!",  "planar!",
};

// The name is interned and its global value is read through the returned pointer. This relies on
// each named typeset word having a value set in the global context.
const Cell& global_typeset(std::string_view name) { return *global_value_cell(symbol_intern_bytes(name)); }

// The datatypes of values that implement the action: those whose action row has it, port! when
// ports pass it on to their actor, and datatype! for an action that takes one to name the type.
// The types no value has (the abstract series! type, symbol!, context!) are left out with
// everything else outside any-type!.
Cell implementing_types(Act act) {
  // The result starts as an empty typeset, and each datatype that qualifies is set in it below.
  Cell types = make_cell(Type::typeset);
  const Cell& any_type = global_typeset("any-type!");
  // Type id 0 is never tested. A type counts only if its action table row has an entry in this
  // action's slot and any-type! contains it. This keeps out types that no value can have.
  for (size_t id = 1; id < kTypeTableRows; ++id)
    if (action_table[id][slot_index(act)] && typeset_has(any_type, static_cast<Type>(id)))
      typeset_set(types, static_cast<Type>(id));
  // Port values pass these actions on to their actor, so port! belongs in the set even when its
  // row has no entry.
  if (port_forwards(act)) typeset_set(types, Type::port);
  // When the action takes a datatype value to name the type, datatype! values must be accepted as
  // the first argument.
  if (dispatches_on_named_type(act)) typeset_set(types, Type::datatype);
  return types;
}

// Whether every datatype of `part` is in `whole`.
bool typeset_within(const Cell& part, const Cell& whole) {
  // A typeset is held in three bit words, w1 to w2 to w3. A bit set in part but clear in whole
  // means a datatype outside whole, and any such bit makes the result false.
  return (part.w1 & ~whole.w1) == 0 && (part.w2 & ~whole.w2) == 0 && (part.w3 & ~whole.w3) == 0;
}

// A type block's words for a set of datatypes: a typeset stands for its datatypes when all of
// them are in the set and none is named yet; the rest follow by name, in type id order.
std::string type_block_words(Cell left) {
  // left is a copy, so clearing its bits below never changes the caller's typeset.
  std::string words;
  // A space goes before every name except the first, so the words have no leading or trailing
  // blank.
  auto name = [&words](std::string_view word) { words += (words.empty() ? "" : " ") + std::string(word); };
  // The widest typesets are tried first. Once a typeset is named, its datatypes are removed, so a
  // narrower typeset that overlaps them no longer fits and is not named as well.
  for (std::string_view typeset_name : kTypesetsNamed) {
    const Cell& typeset = global_typeset(typeset_name);
    // A typeset is named only when every one of its datatypes is still in left. Partial overlap
    // leaves its datatypes to be named one by one.
    if (!typeset_within(typeset, left)) continue;
    name(typeset_name);
    // The comma operator clears all three bit words in one statement, so later typesets and the
    // loop by id below do not name these datatypes again.
    left.w1 &= ~typeset.w1, left.w2 &= ~typeset.w2, left.w3 &= ~typeset.w3;
  }
  // Whatever no typeset covered is named datatype by datatype, in type id order. If any-type!
  // fitted whole at the start, nothing may be left here.
  for (size_t id = 1; id < kTypeTableRows; ++id)
    if (typeset_has(left, static_cast<Type>(id))) name(datatype_name(static_cast<Type>(id)));
  return words;
}

// The spec text of an action: its doc strings and, after each parameter, its type block, the
// first parameter's given.
std::string spec_text(Act act, const std::string& first_types) {
  // The doc row gives both the doc strings and the order of the parameters, so the spec follows
  // the layout that the static_assert checked.
  const std::string_view text = doc_of(act).text;
  std::string spec;
  // This stays true until the first parameter word has its type block. That parameter is the one
  // whose types the caller chooses.
  bool first = true;
  size_t pos = 0;
  // The tokens are copied in their own order and separated by single spaces.
  for (std::string_view token = next_token(text, pos); !token.empty(); token = next_token(text, pos)) {
    if (!spec.empty()) spec += ' ';
    spec += token;
    // Doc strings and refinements get no type block. Every other token is a parameter word.
    if (is_doc_string(token) || action_text::is_refinement(token)) continue;
    // The block goes right after the parameter word, before its doc string. With first_types
    // "integer!", Absolute gives `"Returns the value without its sign" value [integer!] "The
    // value"`. Form's limit gives `limit [integer!] "The most characters to keep"`.
    spec += " [" + (first ? first_types : action_argument_types(act, token)) + "]";
    first = false;
  }
  // Refinement words such as /part pass through unchanged, so later arguments stay after their
  // refinement.
  return spec;
}

// The first parameter of an action.
std::string_view first_parameter(Act act) { return action_text::item(action_spec(act).text, 1); }

}  // namespace

// The slot must belong to an action that has a word. Without one, doc_of finds no row and reaches
// fatal_assertion.
std::string action_spec_text(uint32_t slot) {
  const Act act = act_of_slot(slot);
  // The first parameter's type block lists every datatype that implements the action, as typeset
  // and datatype names. It tells a reader which values the action applies to.
  return spec_text(act, type_block_words(implementing_types(act)));
}

// This is the spec that calls are checked against. Only the restricted arguments in
// kActionArgumentTypes are narrowed here.
std::string action_call_spec_text(uint32_t slot) {
  const Act act = act_of_slot(slot);
  // The first parameter is looked up like any other argument. No table entry names a first
  // parameter, so with these tables it gets [any-type!].
  return spec_text(act, action_argument_types(act, first_parameter(act)));
}

}  // namespace qel
