// native-table.cpp: the native entry table, the comparison code of each slot, and the
// start-up step's body over the rows the program gives.
#include "evaluator/native-table.h"

#include <array>

#include "evaluator/compare-natives.h"
#include "evaluator/interpreter.h"
#include "evaluator/print-natives.h"
#include "evaluator/spec-table.h"
#include "evaluator/system-values.h"
#include "runtime/quit.h"

namespace qel {

namespace {

// Slot n's entry is at index n - 1. Slots no registration has reached stay null, and native_entry
// answers null for them.
std::array<NativeEntry, kNativeSlots> entries{};
// The next free slot, 1-based. register_native_entries advances it by one per entry;
// install_native_entries sets it back to 1.
uint32_t next_slot = 1;

// The comparison code of an entry (equal to greater-or-equal, 0 to 6), else -1.
int8_t comparison_code(NativeEntry entry) {
  // The seven comparison entries in code order, so an entry's index here is its code;
  // native_compare<kCompareLesser> at index 3 gives code 3.
  constexpr NativeEntry kComparisons[] = {
      native_compare<kCompareEqual>,         native_compare<kCompareNotEqual>, native_compare<kCompareStrictEqual>,
      native_compare<kCompareLesser>,        native_compare<kCompareLesserOrEqual>,
      native_compare<kCompareGreater>,       native_compare<kCompareGreaterOrEqual>};
  for (int8_t code = 0; code < 7; ++code)
    if (entry == kComparisons[code]) return code;
  return -1;
}

}  // namespace

// Indexed by the slot itself, so index 0 is never written and the array has kNativeSlots + 1
// cells; every slot reads -1 until a comparison entry registers there.
std::array<int8_t, kNativeSlots + 1> native_compare_codes = [] {
  std::array<int8_t, kNativeSlots + 1> codes{};
  codes.fill(-1);
  return codes;
}();

// Slot 0 and slots above 120 answer null instead of reading outside the array.
NativeEntry native_entry(uint32_t slot) { return slot >= 1 && slot <= kNativeSlots ? entries[slot - 1] : nullptr; }

uint32_t register_native_entries(std::span<const NativeEntry> list) {
  // The list must fit in the remaining slots: with next_slot at 108, 13 entries give 107 + 13 =
  // 120 and fit, while 14 give 121 and stop the program.
  if (next_slot - 1 + list.size() > kNativeSlots) fatal_assertion();
  const uint32_t first = next_slot;
  for (NativeEntry entry : list) {
    // The code is stored under the slot before the post-increment, so both arrays use the same
    // slot for the entry.
    native_compare_codes[next_slot] = comparison_code(entry);
    entries[next_slot++ - 1] = entry;
  }
  return first;
}

void install_native_entries(std::span<const NativeEntryRow> rows) {
  interpreter_init();
  print_natives_init();
  // Clearing both tables and the slot count lets a second install start from an empty table.
  entries.fill(nullptr);
  native_compare_codes.fill(-1);
  next_slot = 1;
  std::array<NativeEntry, kNamedNatives> named{};
  // Rows are placed by their own slot, so their order does not matter, but every slot must be 1 to
  // 107. A slot that no row names stays null.
  for (const NativeEntryRow& row : rows) named[row.slot - 1] = row.entry;
  // With next_slot back at 1, the 107 named entries take slots 1 to 107 exactly, where the fixed
  // slot constants expect them.
  register_native_entries(named);
  define_language_values();
  system_values_init();
}

}  // namespace qel
