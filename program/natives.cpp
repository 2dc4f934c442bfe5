// natives.cpp: every native of the language by its slot, and the start-up step that installs them.
#include "program/program.h"

#include "boot/size-native.h"
#include "boot/transcode-native.h"
#include "datatypes/scalars/math-ops.h"
#include "evaluator/apply-native.h"
#include "evaluator/break-natives.h"
#include "evaluator/checksum-native.h"
#include "evaluator/clock-natives.h"
#include "evaluator/compare-natives.h"
#include "evaluator/compose-native.h"
#include "evaluator/compression-natives.h"
#include "evaluator/conditional-natives.h"
#include "evaluator/construct-native.h"
#include "evaluator/context-query-natives.h"
#include "evaluator/conversion-natives.h"
#include "evaluator/do-native.h"
#include "evaluator/environment-natives.h"
#include "evaluator/exit-natives.h"
#include "evaluator/function-natives.h"
#include "evaluator/loop-natives.h"
#include "evaluator/math-natives.h"
#include "evaluator/native-table.h"
#include "evaluator/number-natives.h"
#include "evaluator/parse-native.h"
#include "evaluator/print-natives.h"
#include "evaluator/process-natives.h"
#include "evaluator/recycle-native.h"
#include "evaluator/reduce-native.h"
#include "evaluator/series-natives.h"
#include "evaluator/set-natives.h"
#include "evaluator/stats-native.h"
#include "evaluator/text-coding-natives.h"
#include "evaluator/value-natives.h"
#include "evaluator/word-natives.h"

namespace qel {

namespace {

// Every native by slot. A slot no row names keeps an empty entry: its word stays unset.
constexpr NativeEntryRow kNativeEntryRows[] = {
    {1, native_if},
    {2, native_unless},
    {3, native_either},
    {4, native_any},
    {5, native_all},
    {6, native_while},
    {7, native_until},
    {8, native_loop},
    {9, native_repeat},
    {10, native_forever},
    {11, native_foreach},
    {12, native_forall},
    {13, native_remove_each},
    {14, native_func},
    {15, native_function},
    {16, native_does},
    {17, native_has},
    {18, native_switch},
    {19, native_case},
    {20, native_do},
    {21, native_get},
    {22, native_set},
    {23, native_print},
    {24, native_prin},
    {25, native_compare<kCompareEqual>},
    {26, native_compare<kCompareNotEqual>},
    {27, native_compare<kCompareStrictEqual>},
    {28, native_compare<kCompareLesser>},
    {29, native_compare<kCompareGreater>},
    {30, native_compare<kCompareLesserOrEqual>},
    {31, native_compare<kCompareGreaterOrEqual>},
    {32, native_same},
    {33, native_not},
    {34, native_type},
    {35, native_reduce},
    {36, native_compose},
    {37, native_stats},
    {38, native_bind},
    {39, native_in},
    {40, native_parse},
    {41, native_set_operation<kOpUnion>},
    {42, native_set_operation<kOpIntersect>},
    {43, native_set_operation<kOpUnique>},
    {44, native_set_operation<kOpDifference>},
    {45, native_set_operation<kOpExclude>},
    {46, native_complement},
    {47, native_dehex},
    {48, native_enhex},
    {49, native_negative},
    {50, native_positive},
    {51, native_max},
    {52, native_min},
    {53, native_shift},
    {54, native_to_hex},
    {55, native_sine},
    {56, native_cosine},
    {57, native_tangent},
    {58, native_arcsine},
    {59, native_arccosine},
    {60, native_arctangent},
    {61, native_arctangent2},
    {62, native_nan},
    {63, native_log_2},
    {64, native_log_10},
    {65, native_log_e},
    {66, native_exp},
    {67, native_square_root},
    {68, native_construct},
    {69, native_value_q},
    {70, native_try},
    {71, native_uppercase},
    {72, native_lowercase},
    {73, native_as_pair},
    {74, native_as_point2d},
    {75, native_as_point3d},
    {76, native_as_money},
    {77, native_break},
    {78, native_continue},
    {79, native_exit},
    {80, native_return},
    {81, native_throw},
    {82, native_catch},
    {83, native_extend},
    {84, native_debase},
    {85, native_to_local_file},
    {86, native_wait},
    {87, native_checksum},
    {88, native_unset},
    {89, native_new_line},
    {90, native_new_line_q},
    {91, native_enbase},
    {92, native_context_q},
    {93, native_set_env},
    {94, native_get_env},
    {95, native_list_env},
    {96, native_now},
    {97, native_sign},
    {98, native_as},
    {99, native_call},
    {100, native_zero},
    {101, native_size},
    {102, native_browse},
    {103, native_compress},
    {104, native_decompress},
    {105, native_recycle},
    {106, native_transcode},
    {107, native_apply},
};

// One row per native, in slot order.
constexpr bool rows_in_slot_order() {
  // Starts at the second row and compares each slot with the one before it, so a repeated slot or
  // a row placed out of order both count as a break; an empty or one-row table has nothing to
  // compare and passes.
  for (size_t k = 1; k < std::size(kNativeEntryRows); ++k)
    if (kNativeEntryRows[k].slot <= kNativeEntryRows[k - 1].slot) return false;
  // Reaching the end means every slot is strictly greater than the one before it. That proves
  // order and no duplicates, but not that the slots run without gaps.
  return true;
}
// Evaluated at compile time, so a row inserted out of place stops the build instead of leaving two
// natives fighting over a slot or a later row silently replacing an earlier one.
static_assert(rows_in_slot_order());
// Reads rows by position, slot minus one, so these hold only while the row of slot k sits at index
// k-1. A gap or an extra row before these slots shifts them and fails the build. This ties the
// named slot constants to the table, which the order check above cannot do.
static_assert(kNativeEntryRows[kIfSlot - 1].entry == native_if && kNativeEntryRows[kUnlessSlot - 1].entry == native_unless &&
              kNativeEntryRows[kEitherSlot - 1].entry == native_either &&
              kNativeEntryRows[kAnySlot - 1].entry == native_any && kNativeEntryRows[kAllSlot - 1].entry == native_all);
// The same position check for exit and return. Together with the order check, it catches a missing
// or extra row anywhere up to these slots, not only at the start of the table.
static_assert(kNativeEntryRows[kExitSlot - 1].entry == native_exit && kNativeEntryRows[kReturnSlot - 1].entry == native_return);

}  // namespace

// Hands the whole table over at once. install_program sets this function as the
// init_native_entries service, so it runs when the runtime reaches that start-up step, not from
// here.
void init_native_entries() { install_native_entries(kNativeEntryRows); }

}  // namespace qel
