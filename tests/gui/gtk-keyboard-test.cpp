// gtk-keyboard-test.cpp: the keys a user moves through native faces with, on the tests' X server
// with a window manager: the arrows through a pane's radios, a calendar's ring.
#include <gtest/gtest.h>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// What the scripts share: `log` of each face's change (a face named by its extra), the window
// shown under the title `title` and given the focus, and `pressed`, which presses a key and prints
// what it raised once `n` events came.
constexpr const char* kKeys = R"qel(
log: copy []
note: func [f e] [append log to word! rejoin [f/extra "-" e/type] none]
show-window: func [window] [
	window/text: title
	view/no-wait window pump-until [window/state]
	xdotool rejoin ["search --sync --name ^^" title "$ windowfocus --sync"]
	settle 0.2
]
pressed: func [key n] [xdotool rejoin ["key " key] pump-until [n <= length? log] settle 0.1 print [key mold log] clear log]
)qel";

// Right and Down select the next radio of the pane, Left and Up the previous one, round at the
// ends, from the selected radio and from one the focus is on unselected; each move raises change
// (the radio left as it is cleared, then the one selected), the focus and the window's selected
// face go along, and Tab still leaves the group.
TEST(GtkKeyboard, ArrowsMoveThroughARadioGroup) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  const cases::ChildResult result = run_gtk_script(std::string("title: \"Radios\"\n") + kKeys + R"qel(
radios: layout [
	r1: radio "A" data true extra 'a r2: radio "B" extra 'b r3: radio "C" extra 'c
	f: field extra 'f
]
foreach face reduce [r1 r2 r3 f] [face/actors: make object! [on-change: :note]]
show-window radios
chosen: does [print [r1/data = true r2/data = true r3/data = true radios/selected/extra]]
set-focus r1 settle 0.1
foreach key ["Right" "Down" "Right" "Left" "Up"] [pressed key 2 chosen]
set-focus r1 settle 0.1 pressed "Up" 2 chosen
pressed "Tab" 0 print same? f radios/selected
)qel");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output,
            "Right [a-change b-change]\nfalse true false b\n"
            "Down [b-change c-change]\nfalse false true c\n"
            "Right [c-change a-change]\ntrue false false a\n"
            "Left [a-change c-change]\nfalse false true c\n"
            "Up [c-change b-change]\nfalse true false b\n"
            "Up [b-change c-change]\nfalse false true c\n"
            "Tab []\ntrue\n");
}

// A calendar's keyboard ring starts on the date shown as selected: Right, Right and Space select
// two days later and raise change; a date set by the script since puts the ring on it again.
TEST(GtkKeyboard, ACalendarsRingStartsOnTheSelectedDate) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  const cases::ChildResult result = run_gtk_script(std::string("title: \"Calendar\"\n") + kKeys + R"qel(
dates: layout [c: calendar data 10-Mar-2027 extra 'c]
c/actors: make object! [on-change: :note]
show-window dates
set-focus c settle 0.1
pressed "Right Right space" 1 print c/data
c/data: 20-Mar-2027 settle 0.1
pressed "Down space" 1 print c/data
)qel");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, "Right Right space [c-change]\n12-Mar-2027\nDown space [c-change]\n27-Mar-2027\n");
}

}  // namespace
}  // namespace qel::testing
