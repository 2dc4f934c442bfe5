// gtk-menus-test.cpp: menus on GTK: a face's context menu after a right press, a window's menu
// bar, a window menu that starts with `popup`, an alt-down answered `stop`, and a menu block that
// holds itself. Menus are driven with the keyboard, as the pointer's place on them depends on the
// theme.
#include <gtest/gtest.h>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

std::string output_of(const std::string& body) {
  const cases::ChildResult result = run_gtk_script(body);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);
  return result.output;
}

// Actors that record the menu picks besides the input; a right press on the base (or on the
// window outside it) once its alt-down is in, and the content's height as the X server has it.
const std::string kMenuHelpers = R"qel(
picks: copy []
pick-menu: func [f e] [append picks e/picked 'done]
b/actors: make recorder [on-menu: :pick-menu]
right-press: func [x y] [
	clear records
	xdotool rejoin ["mousemove " x " " y " mousedown 3"]
	pump-until [not empty? records]
]
window-height: func [/local out] [
	out: copy ""
	call/wait/output "xdotool search --name ^^Probe$ getwindowgeometry" out
	out: find/tail find/tail out "Geometry: " "x"
	to integer! copy/part out find out newline
]
)qel";

TEST(GtkMenus, AContextMenuPickIsTheFacesMenuEvent) {
  EXPECT_EQ(output_of(kMenuHelpers + R"qel(
b/menu: ["Edit" ["Cut" cut "Paste" paste] --- "About" about]
show-probe
right-press 530 330
xdotool "key Up Return"
pump-until [not empty? picks]
xdotool "mouseup 3"
print [mold picks mold records/1/1]
)qel"),
            "[about] alt-down\n");
}

// Without a window manager the window's height is its own: the content keeps its 200 pixels
// and the bar comes on top of them, also when the window is resized. A bar that goes or comes
// on the shown window leaves the window's height alone: the content takes or gives the room.
TEST(GtkMenus, AWindowMenuIsItsMenuBar) {
  EXPECT_EQ(output_of(kMenuHelpers + R"qel(
w/menu: ["File" ["New" new "Open" open]]
w/actors: make object! [on-menu: :pick-menu]
show-probe
bar: window-height - 200
print [bar > 0 w/size]
xdotool "key F10 Down Return"
pump-until [not empty? picks]
print mold picks
w/size: 320x220
pump-until [220 + bar = window-height]
print w/size
w/menu: none
pump-until [w/size/y > 220]
print [220 + bar = window-height w/size/y = (220 + bar) w/size/x]
w/menu: ["File" ["New" new]]
pump-until [w/size/y = 220]
print [220 + bar = window-height w/size]
)qel"),
            "true 300x200\n[new]\n320x220\ntrue true 320\ntrue 320x220\n");
}

// A window menu that starts with popup is no bar: a right press on the window opens it; one on
// a face that answers stop opens nothing (the key then goes to the face).
TEST(GtkMenus, PopupWindowMenusAndStop) {
  EXPECT_EQ(output_of(kMenuHelpers + R"qel(
w/menu: [popup "X" x "Y" y]
w/actors: make object! [on-menu: :pick-menu on-alt-down: :record]
b/actors/on-alt-down: func [f e] [record f e 'stop]
b/menu: ["Never" never]
show-probe
print window-height
right-press 700 450
xdotool "key Down Return mouseup 3"
pump-until [not empty? picks]
right-press 530 330
xdotool "mouseup 3 key Return"
pump-until [find collect [foreach r records [keep r/1]] 'key]
print mold picks
)qel"),
            "200\n[x]\n");
}

// A menu that holds itself is built once: its inner appearance opens an empty submenu.
TEST(GtkMenus, ACyclicMenuIsBuiltOnce) {
  EXPECT_EQ(output_of(kMenuHelpers + R"qel(
cyclic: copy ["A" a "Again" none]
cyclic/4: cyclic
b/menu: cyclic
show-probe
right-press 530 330
xdotool "key Down Return"
pump-until [not empty? picks]
xdotool "mouseup 3"
print mold picks
)qel"),
            "[a]\n");
}

}  // namespace
}  // namespace qel::testing
