// datatype-registry.cpp: registering datatypes and their action rows.
#include "runtime/datatype-registry.h"

#include <cstring>

#include "runtime/console-output.h"
#include "runtime/contexts.h"
#include "runtime/quit.h"
#include "runtime/services.h"
#include "runtime/symbols.h"

namespace qel {

DatatypeRow datatype_table[kTypeTableRows];
ActionFn action_table[kTypeTableRows][kActionSlots];

namespace {

// Only ever raised by registration, so it bounds the scan in datatype_table_make_words; id order
// of registration does not matter.
Type highest_registered = Type::none_id;
// Set once datatype_table_make_words has run; from then on each registration makes its name word
// at once instead of waiting.
bool words_made = false;

// Prints the three datatype error lines and ends the process before any table row is written.
[[noreturn]] void invalid_actions_count(Type type, size_t found) {
  print_values_line({{item_text("*** Datatype Error: invalid actions count for type: "), item_integer(type_index(type))}});
  print_values_line({{item_text("*** Found: "), item_integer(static_cast<int64_t>(found))}});
  print_values_line({{item_text("*** Expected: "), item_integer(kActionSlots)}});
  console_flush();
  fatal_assertion();
}

void make_name_word(DatatypeRow& row) { row.name_word = services().word_from_c_string(row.name); }

}  // namespace

ActionRow& ActionRow::inherit_all() {
  slots_.fill(kInheritSlot);
  return *this;
}

Type highest_type_id() { return highest_registered; }

bool datatype_registered(Type type) { return datatype_table[type_index(type)].name != nullptr; }

void register_datatype(Type type, Type parent, const char* name, const ActionRow& row) {
  register_datatype(type, parent, name, row.slots());
}

void register_datatype(Type type, Type parent, const char* name, std::span<const RawSlot> slots) {
  size_t id = type_index(type);
  // Id 0 is never a registrable row, while the parent may be none_id.
  if (id == 0 || id >= kTypeTableRows || type_index(parent) >= kTypeTableRows) fatal_assertion();
  // The parent must register first, because inherit slots copy its functions now rather than link
  // to them.
  if (parent != Type::none_id && !datatype_registered(parent)) fatal_assertion();
  if (slots.size() != kActionSlots) invalid_actions_count(type, slots.size());
  if (type > highest_registered) highest_registered = type;
  DatatypeRow& row = datatype_table[id];
  row.name = name;
  // Leaves out the final "!": "integer!" has 8 bytes, so its length is 7.
  row.name_length = static_cast<int32_t>(std::strlen(name)) - 1;
  if (words_made) make_name_word(row);
  const ActionFn* parent_row = action_table[type_index(parent)];
  for (size_t k = 0; k < kActionSlots; ++k) {
    RawSlot value = slots[k];
    if (value == kInheritSlot) {
      // Copies the parent's current function, so a later change to the parent's row does not reach
      // this child.
      action_table[id][k] = parent != Type::none_id ? parent_row[k] : nullptr;  // no parent: unsupported
    } else {
      action_table[id][k] = reinterpret_cast<ActionFn>(value);
    }
  }
  // Cleared after the loop so no registration, raw or built, can put a function in the reserved
  // slot.
  action_table[id][slot_index(Act::Reserved)] = nullptr;
}

void datatype_tables_init() {
  for (auto& row : datatype_table) row = DatatypeRow{};
  for (auto& row : action_table)
    for (auto& slot : row) slot = nullptr;
  highest_registered = Type::none_id;
  words_made = false;
}

std::span<const DatatypeInit> datatype_inits() { return services().datatype_inits; }

void register_datatypes() {
  for (const auto& entry : datatype_inits()) entry.init();
}

void datatype_table_make_words() {
  // Starts at 1 because row 0 never holds a registered type.
  for (size_t id = 1; id <= type_index(highest_registered); ++id)
    if (datatype_table[id].name) make_name_word(datatype_table[id]);
  words_made = true;
}

}  // namespace qel
