// gtk-stacking-test.cpp: faces that overlap in a pane on the tests' X server: what comes later in
// the pane is on top, for the eye as for the pointer, whatever draws it (a base's window of its
// own, a native widget drawn in its parent's window, an area's text view).
#include <gtest/gtest.h>

#include <sstream>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// A button laid out after a red base shows on it and takes the clicks there, the base keeping the
// rest; a green base laid out after a button hides it and takes its clicks; an area after a blue
// base shows its white text over it. Moved to the pane's end, the button under the green base
// comes on top of it, to the eye and to the pointer.
TEST(GtkStacking, LaterFacesAreOnTopForTheEyeAndThePointer) {
  const cases::ChildResult result = run_gtk_script(R"qel(
log: copy []
win: layout [
	at 10x10 base 200x60 255.0.0 on-down [append log 'red]
	at 30x20 button "On top" [append log 'on-top]
	at 240x20 under: button "Under" [append log 'under]
	at 230x10 base 100x60 0.200.0 on-down [append log 'green]
	at 10x90 base 200x70 0.0.255
	at 30x100 area 120x50
]
win/offset: 100x100 win/text: "Stack"
view/no-wait win pump-until [win/state] settle 0.2
; the colour of the window's point on the screen (no window manager: the content is at the offset)
colour-at: func [spot] [pick to-image system/view/screens/1 spot + 1x1 + as-pair to integer! win/offset/x to integer! win/offset/y]
click: func [spot /local seen] [
	seen: length? log
	xdotool rejoin ["search --name ^^Stack$ mousemove --window %1 " spot/x " " spot/y " click 1"]
	pump-until [seen < length? log]
]
print [colour-at 40x30 colour-at 15x15 colour-at 250x30 colour-at 60x120 colour-at 15x95]
foreach spot [40x30 15x15 250x30] [click spot] print mold log clear log
move find win/pane under tail win/pane show win settle 0.2
print [(colour-at 250x30) = 0.200.0.0 colour-at 232x12]
click 250x30 click 232x12 print mold log
)qel");
  EXPECT_EQ(result.errors, "");
  const std::string output = result.output;
  std::istringstream lines(output);
  std::string colours, clicks, moved, moved_clicks;
  std::getline(lines, colours);
  std::getline(lines, clicks);
  std::getline(lines, moved);
  std::getline(lines, moved_clicks);
  // the button's face and the area's white are no base's colour; the bases show around them
  std::istringstream seen(colours);
  std::string on_top, red, hidden, area, blue;
  seen >> on_top >> red >> hidden >> area >> blue;
  EXPECT_NE(on_top, "255.0.0.0") << output;
  EXPECT_EQ(red, "255.0.0.0") << output;
  EXPECT_EQ(hidden, "0.200.0.0") << output;
  EXPECT_EQ(area, "255.255.255.0") << output;
  EXPECT_EQ(blue, "0.0.255.0") << output;
  EXPECT_EQ(clicks, "[on-top red green]") << output;
  EXPECT_EQ(moved, "false 0.200.0.0") << output;
  EXPECT_EQ(moved_clicks, "[under green]") << output;
}

}  // namespace
}  // namespace qel::testing
