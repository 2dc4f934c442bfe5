// The cycle stack: nesting, overflow, collections, elided forms, repeated bytes.
#include <gtest/gtest.h>

#include <string>

#include "memory-fixture.h"
#include "probe-rows.h"
#include "runtime/action-entries.h"
#include "runtime/cycle-guard.h"
#include "runtime/error-raise.h"
#include "runtime/text/string-unit.h"

namespace qel {
namespace {

using CycleGuard = MemoryTest;

TEST_F(CycleGuard, ANestedWalkLeavesTheOuterEntries) {
  NodeId outer = new_cell_series(1), inner = new_cell_series(1);
  {
    CyclePush walking(outer);
    {
      // The outer entry stays visible inside the nested scope. Leaving the scope also removes the
      // inner entry pushed within it.
      CycleScope nested_mold;  // an error molded inside the block mold
      CyclePush again(inner);
      EXPECT_TRUE(cycle_stack_contains(outer));
    }
    EXPECT_EQ(cycle_stack_depth(), 1u);
    EXPECT_TRUE(cycle_stack_contains(outer));
    EXPECT_FALSE(cycle_stack_contains(inner));
    try {
      CyclePush failing(inner);
      // The throw runs the destructor of `failing`, which takes the inner entry back off the
      // stack.
      throw NonLocalExit{kThrowError};
    } catch (const NonLocalExit&) {
    }
    EXPECT_EQ(cycle_stack_depth(), 1u) << "an error leaves the cursor where the walk found it";
  }
  EXPECT_EQ(cycle_stack_depth(), 0u);
}

// A form that walks a series of its own and then fails, as an error's form inside a block mold.
int32_t walking_form(const Cell& value, Cell&, bool, int32_t limit) {
  // The push has no matching pop, so the stack is left deeper when raise_error unwinds through the
  // form.
  cycle_stack_push(value.w2);
  raise_error(error_id("script", "invalid-arg"), value);
  return limit;
}

TEST_F(CycleGuard, AFormEntryInsideAWalkKeepsItsEntries) {
  probe::register_rows();
  register_datatype(Type::block, Type::none_id, "block!", ActionRow().set<Act::Form>(walking_form));
  init_action_entries();
  NodeId outer = new_cell_series(1);
  CyclePush walking(outer);
  const Cell inner[] = {make_cell(Type::block, 0, new_cell_series(1))};
  EXPECT_TRUE(raises_error(error_id("script", "invalid-arg"), [&] { call_action(Act::Form, inner); }));
  // Calling the form action brought the stack back to the outer walk's single entry after the
  // error.
  EXPECT_EQ(cycle_stack_depth(), 1u);
  EXPECT_TRUE(cycle_stack_contains(outer));
  const Cell number[] = {integer(5)};
  EXPECT_EQ(text_of(call_action(Act::Form, number).w2), "5");
  EXPECT_EQ(cycle_stack_depth(), 1u);
  // The datatype tables are reset so the block! form registered here does not reach later tests.
  datatype_tables_init();
}

TEST_F(CycleGuard, TheLastEntryRaisesAndEmpties) {
  NodeId series = new_cell_series(1);
  for (uint32_t i = 1; i < kCycleStackEntries; ++i) cycle_stack_push(series);
  EXPECT_EQ(cycle_stack_depth(), kCycleStackEntries - 1);
  // The push that would fill the last entry raises too-deep and empties the stack, so the next
  // push starts again at depth 1.
  EXPECT_TRUE(raises_error(error_id("internal", "too-deep"), [&] { cycle_stack_push(series); }));
  EXPECT_EQ(cycle_stack_depth(), 0u);
  cycle_stack_push(series);
  EXPECT_EQ(cycle_stack_depth(), 1u);
  // A drop of 5 followed by a pop on a one-entry stack still ends at depth zero.
  cycle_stack_drop(5);
  cycle_stack_pop();
  EXPECT_EQ(cycle_stack_depth(), 0u);
}

TEST_F(CycleGuard, EntriesSurviveACollection) {
  NodeId walked = byte_series_of("walked");
  CyclePush walking(walked);
  ASSERT_TRUE(collect_now());
  EXPECT_TRUE(cycle_stack_contains(walked));
  // The byte series is reachable only through the cycle stack, so its text surviving the
  // collection shows that the stack marks its entries.
  EXPECT_EQ(text_of(walked), "walked") << "the stack keeps what it walks alive";
}

TEST_F(CycleGuard, ElidedFormsTakeTheirLengthOffTheLimit) {
  struct Row {
    Type type;
    const char* mold;
  };
  const Row rows[] = {{Type::block, "[...]"},        {Type::hash, "[...]"},  {Type::paren, "(...)"},
                      {Type::map, "#[...]"},         {Type::path, "..."},    {Type::set_path, "..."},
                      {Type::object, "make object! [...]"}};
  NodeId series = new_cell_series(1);
  for (unsigned unit : {1u, 2u, 4u})
    for (const Row& row : rows)
      for (bool mold : {true, false}) {
        Cell value = row.type == Type::object ? make_cell(Type::object, series) : make_cell(row.type, 0, series);
        NodeId buffer = new_string_series(4, unit);
        int32_t limit = 100;
        // The marker is written only when the series is already on the stack; before the push the
        // call answers false.
        EXPECT_FALSE(mold_cycle_marker(value, buffer, limit, mold));
        CyclePush walking(series);
        ASSERT_TRUE(mold_cycle_marker(value, buffer, limit, mold));
        std::string expected = mold ? row.mold : "...";
        // The marker's length comes off the limit. A map molded gives "#[...]", so 100 becomes 94
        // and the buffer holds 6 × unit bytes. A form always gives "...", which takes 3 off.
        EXPECT_EQ(limit, 100 - static_cast<int32_t>(expected.size()));
        SeriesBuffer* text = series_buffer(buffer);
        ASSERT_EQ(text->tail - text->head, expected.size() * unit);
        for (size_t i = 0; i < expected.size(); ++i)
          EXPECT_EQ(code_point_read(text->head_address() + i * unit, unit), static_cast<uint8_t>(expected[i]));
      }
}

TEST(RepeatBytes, FillsByDoubling) {
  for (size_t n : {1u, 2u, 3u, 7u, 16u}) {
    std::string buffer(3 * n, '.');
    buffer.replace(0, 3, "abc");
    // Starts from the three pattern bytes already at the front. Counts such as 3 and 7 check
    // lengths that are not a power of two.
    repeat_bytes_fill(reinterpret_cast<uint8_t*>(buffer.data()), 3, n);
    std::string expected;
    for (size_t i = 0; i < n; ++i) expected += "abc";
    EXPECT_EQ(buffer, expected);
  }
}

}  // namespace
}  // namespace qel
