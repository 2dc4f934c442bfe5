// gtk-draw-blocks-test.cpp: draw blocks given to faces on the tests' X server, by the layout
// dialect and by the script after it.
#include <gtest/gtest.h>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// A draw block that holds itself, given in the layout or set on the face after it: the window
// shows, what the block draws before the recursion is painted, and each paint prints the
// recursion, never overflowing the stack.
TEST(GtkDrawBlocks, ABlockHoldingItselfIsRefusedOnBothRoads) {
  const char* const roads[] = {"self: layout [b: base 40x40 draw selfb]", "self: layout [b: base 40x40] b/draw: selfb"};
  for (const char* road : roads) {
    LiveGtkScript script(std::string("selfb: copy [pen off fill-pen 255.0.0 box 0x0 20x20] append/only selfb selfb\n") + road + R"qel(
self/text: "Self"
view self
)qel");
    EXPECT_TRUE(script.child().await("*** Script Error: DRAW - infinite recursion at:", std::chrono::seconds(60)))
        << road << "\n" << script.child().output() << script.child().errors();
    const ScreenRectangle content = window_content("Self");
    ASSERT_TRUE(content.found()) << road;
    // the base sits at the layout's origin, 10x10
    EXPECT_EQ(await_pixel(content.left + 15, content.top + 15, 0xFF0000), 0xFF0000u) << road;
  }
}

}  // namespace
}  // namespace qel::testing
