// event-hold-test.cpp: an OS event being handled reads the same fields to the end of its actors,
// however many events come meanwhile and whatever views go; once handled it reads what the ring
// still has.
#include "gui/backend/event.h"

#include "datatypes/scalars/handle.h"
#include "gui/backend/event-snapshots.h"
#include "tests/gui/gui-fixture.h"

namespace qel::testing {
namespace {

class EventHold : public GuiTest {
 protected:
  // More snapshots than the ring holds, as the events an actor causes would make.
  static void make_a_ring_of_events() {
    for (uint32_t k = 0; k <= kEventSnapshotRing; ++k) snapshot_keep(EventSnapshot{});
  }
};

TEST_F(EventHold, FieldsStayToTheEndOfTheHandling) {
  ASSERT_EQ(qel("b: make face! [type: 'base size: 10x10] w: make face! [type: 'window size: 50x50 pane: reduce [b]] "
                "view/no-wait w")
                .code,
            0u);
  const Outcome handle = qel("b/state/1");
  ASSERT_EQ(cell_type(handle.value), Type::handle);
  EventSnapshot wheel;
  wheel.face_view = handle_value(handle.value);
  wheel.picked = EventSnapshot::Picked::decimal;
  wheel.picked_decimal = -1.0;
  GcRoot<Cell> event(os_event_make(kEventWheelType, snapshot_keep(wheel), 0));
  define("e", *event);
  {
    HeldEvent held(os_event_snapshot(*event));
    make_a_ring_of_events();
    EXPECT_EQ(qel_mold("unview w reduce [e/picked same? e/face b]"), "[-1.0 true]");
    {
      // an event handled inside this one's actor keeps its own fields, and leaves this one's
      GcRoot<Cell> inner(os_event_make(kEventTimeType, snapshot_keep(EventSnapshot{}), 0));
      HeldEvent inner_held(os_event_snapshot(*inner));
      make_a_ring_of_events();
      define("inner", *inner);
      EXPECT_EQ(qel_mold("reduce [inner/picked inner/face e/picked]"), "[0 none -1.0]");
    }
    make_a_ring_of_events();
    EXPECT_EQ(qel_mold("reduce [e/picked same? e/face b]"), "[-1.0 true]");
  }
  EXPECT_EQ(qel_mold("reduce [e/picked e/face e/type]"), "[none none wheel]");
}

}  // namespace
}  // namespace qel::testing
