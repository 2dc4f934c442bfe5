// gtk-keyboard-test.cpp: the keys a user moves through native faces with, on the tests' X server
// with a window manager: the arrows through a pane's radios, a calendar's ring, a text-list's
// letters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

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
	take-focus title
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
// two days later and raise change; a date set by the script since puts the ring on it again, in a
// month that starts mid-week too (September 2027 starts on a Wednesday: the grid's first cells
// hold August's last days, and the selected day's cell counts them).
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
c/data: 2-Sep-2027 settle 0.1
pressed "Left space" 1 print c/data
c/data: 16-Sep-2027 settle 0.1
pressed "Up Right space" 1 print c/data
)qel");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, "Right Right space [c-change]\n12-Mar-2027\nDown space [c-change]\n27-Mar-2027\n"
                           "Left space [c-change]\n1-Sep-2027\nUp Right space [c-change]\n10-Sep-2027\n");
}

// A face of each style that takes the focus, the key that works it, and what follows: the events
// each step raises (focus, unfocus, change, click; a face named by its extra) and the window's
// selected face after it, for set-focus, the key, Tab on and Shift+Tab back.
struct FocusRow {
  const char* face;
  const char* key;
  const char* focused;
  const char* pressed;
  const char* tabbed;
  const char* back;
};
const FocusRow kFocusRows[] = {
    {"fi", "x", "[] fi", "[fi-change fi-change] fi", "[fi-unfocus ar-focus] ar", "[ar-unfocus fi-focus] fi"},
    {"ar", "x", "[fi-unfocus ar-focus] ar", "[ar-change] ar", "[ar-unfocus] bu", "[ar-focus] ar"},
    {"bu", "space", "[ar-unfocus] bu", "[bu-click] bu", "[] tg", "[] bu"},
    {"tg", "space", "[] tg", "[tg-change] tg", "[] ch", "[] tg"},
    {"ch", "space", "[] ch", "[ch-change] ch", "[] ra", "[] ch"},
    {"ra", "space", "[] ra", "[ra-change] ra", "[tl-focus] tl", "[tl-unfocus] ra"},
    {"tl", "Down", "[tl-focus] tl", "[tl-change] tl", "[tl-unfocus dd-focus] dd", "[dd-unfocus tl-focus] tl"},
    {"dd", "x", "[tl-unfocus dd-focus] dd", "[dd-change] dd", "[dd-unfocus dl-focus] dl", "[dl-unfocus dd-focus] dd"},
    {"dl", "Down", "[dd-unfocus dl-focus] dl", "[dl-change] dl", "[dl-unfocus] ca", "[dl-focus] dl"},
    {"ca", "Right space", "[dl-unfocus] ca", "[ca-change] ca", "[] sl", "[] ca"},
    {"sl", "Right", "[] sl", "[sl-change] sl", "[fi-focus] fi", "[fi-unfocus] sl"},
};

// The number of events an expected step names.
int events_in(const std::string& step) {
  return static_cast<int>(std::count(step.begin(), step.end(), '-'));
}

// Every style that takes the focus takes it by set-focus and by Tab and Shift+Tab, gives it on,
// raises its events by its key, and becomes the window's selected face; a check, toggle or radio
// clicked while a field holds the focus becomes it too, as a button does.
TEST(GtkKeyboard, EveryFocusableStyleTakesAndGivesTheFocus) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  std::string steps, expected;
  const auto step = [&](const std::string& name, const std::string& code, const std::string& raised) {
    const std::string selected = raised.substr(raised.rfind(' ') + 1);
    steps += code + " shown " + std::to_string(events_in(raised)) + " '" + selected + " {" + name + "}\n";
    expected += name + " " + raised + "\n";
  };
  for (const FocusRow& row : kFocusRows) {
    const std::string face = row.face;
    step(face + " set-focus", "set-focus " + face, row.focused);
    step(face + " " + row.key, std::string("xdotool {key ") + row.key + "}", row.pressed);
    step(face + " Tab", "xdotool {key Tab}", row.tabbed);
    step(face + " shift+Tab", "xdotool {key shift+Tab}", row.back);
  }
  for (const char* face : {"ch", "tg", "ra", "bu"}) {
    const std::string word = face;
    const std::string raised = std::string("[fi-unfocus ") + face + (word == "bu" ? "-click] " : "-change] ") + face;
    step(word + " clicked", "set-focus fi settle 0.1 clear log clicked " + word, raised);
  }
  const cases::ChildResult result = run_gtk_script(std::string("title: \"Styles\"\n") + kKeys + R"qel(
noting: make object! [on-focus: on-unfocus: on-change: on-click: :note]
styles: layout [
	fi: field "x" extra 'fi ar: area 80x40 "y" extra 'ar bu: button "B" extra 'bu tg: toggle "T" extra 'tg
	return
	ch: check "C" extra 'ch ra: radio "R" extra 'ra tl: text-list 80x60 data ["a" "b" "c"] extra 'tl
	return
	dd: drop-down 80 data ["p" "q"] extra 'dd dl: drop-list 80 data ["x" "y" "z"] extra 'dl
	return
	ca: calendar data 10-Mar-2027 extra 'ca sl: slider 100 50% extra 'sl
]
foreach face styles/pane [face/actors: noting]
show-window styles
set-focus fi pump-until [not empty? log] settle 0.1 clear log
; once the step raised its events and moved the selection where it goes (a key that raises
; nothing is seen by the selection alone), and a while for any other event to come
shown: func [n face name] [
	pump-until [all [n <= length? log face = styles/selected/extra]] settle 0.1
	print [name mold log styles/selected/extra] clear log
]
clicked: func [face] [
	xdotool rejoin ["search --name ^^Styles$ mousemove --window %1 --sync " face/offset/x + 8 " " face/offset/y + 10 " click 1"]
]
)qel" + steps + "print mold reduce [ar/text tg/data ch/data ra/data tl/selected dd/text dl/selected ca/data sl/data]\n",
                                                   {}, long_script_limit());
  EXPECT_EQ(result.errors, "");
  expected += "[\"yx\" false false true 1 \"x\" 1 11-Mar-2027 51%]\n";
  EXPECT_EQ(result.output, expected);
}

// A text-list `tl` of 150 pixels' height in a window shown as `show-window` shows it, and what a
// user sees of it: `shown` waits for the screen to show tl's selected row highlighted (none
// highlighted for none) and prints the row found, then `windows`, the number of the program's
// windows shown (GTK's search box under a tree view is a window of its own); `click-on` clicks a
// face and prints what it raised. The rows are found in a column of the list's pixels right of
// the items' text: the highlight's colour and where the rows begin are read with tl's first and
// second rows selected first.
constexpr const char* kListLooks = R"qel(
call/wait/output rejoin ["xdotool search --name ^^" title "$ mousemove --window %1 --sync 0 0 getmouselocation"] pointer: copy ""
xdotool "mousemove 0 0"
parse pointer ["x:" copy x to " " " y:" copy y to " " to end]
column: as-pair (to integer! x) + tl/offset/x + tl/size/x - 30 (to integer! y) + tl/offset/y
pixels: func [/local shot] [shot: copy/part skip to-image system/view/screens/1 column 1x150 shot/rgb]
tl/selected: 1
pump-until [colour: copy/part skip pixels 15 3 all [colour/3 > 150 colour/3 - colour/1 > 80]]
; the first line of the column in the highlight's colour, none when none is
highlight-top: func [/local found] [if found: find pixels colour [(index? found) - 1 / 3]]
first-top: highlight-top
tl/selected: 2 pump-until [first-top < any [highlight-top 0]]
row-height: highlight-top - first-top
tl/selected: none pump-until [none? highlight-top]
highlighted: func [/local top] [if top: highlight-top [top - first-top / row-height + 1]]
windows: func [/local listed] [
	call/wait/output "xdotool search --onlyvisible --class ^^qel$" listed: copy ""
	length? to block! listed
]
shown: does [pump-until [tl/selected = highlighted] print [mold tl/selected mold highlighted windows]]
click-on: func [face] [
	xdotool rejoin ["search --name ^^" title "$ mousemove --window %1 " face/offset/x + 10 " " face/offset/y + 10 " click 1"]
	pump-until [not empty? log] settle 0.1 print mold log clear log
]
)qel";

// A row of the steps below: the keys pressed, the events they raised (the keys as on-key saw them,
// tl's change) and what tl shows selected and highlighted after them.
struct LetterStep {
  const char* keys;
  const char* raised;
  int events;
  int selected;
};

// A character typed in a focused text-list selects the next item starting with it, upper or lower
// case, round past the last, and raises change as a click would; a character no item starts with
// selects nothing and keeps the row highlighted. Every key reaches on-key, one its actor stops does
// not reach the list, no window opens (GTK's search box), and the next click goes to the face
// clicked. A list with nothing selected yet starts from its first item.
TEST(GtkKeyboard, ATextListSelectsByTheItemsFirstLetters) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  const LetterStep steps[] = {
      {"a", "[#\"a\" tl-change]", 2, 1},       {"a", "[#\"a\" tl-change]", 2, 2},
      {"a", "[#\"a\" tl-change]", 2, 1},       {"b", "[#\"b\" tl-change]", 2, 3},
      {"shift+b", "[#\"B\" tl-change]", 2, 4}, {"b", "[#\"b\" tl-change]", 2, 3},
      {"q", "[#\"q\"]", 1, 3},                 {"BackSpace", "[#\"^H\"]", 1, 3},
      {"Escape", "[#\"^[\"]", 1, 3},           {"shift+c", "[#\"C\" tl-change]", 2, 5},
      {"space", "[#\" \"]", 1, 5},             {"Return", "[#\"^M\"]", 1, 5},
      {"ctrl+space", "[#\" \"]", 1, 5},        {"ctrl+shift+a", "[#\"^A\"]", 1, 5},
      {"ctrl+f", "[#\"^F\"]", 1, 5},           {"Up", "[up tl-change]", 2, 4},
  };

  std::string script = std::string("title: \"Letters\"\n") + kKeys + R"qel(
letters: layout [
	tl: text-list 200x150 data ["apple" "avocado" "banana" "Blueberry" "cherry"] extra 'tl
	fresh: text-list 100x150 data ["kiwi" "lime" "Lemon"] extra 'fresh
	b: button "Show" extra 'b
]
stopping?: false
heard: func [face event] [append log event/key if stopping? ['stop]]
tl/actors: make object! [on-key: :heard on-change: :note]
fresh/actors: make object! [on-change: :note]
b/actors: make object! [on-click: func [face event] [note face event print mold tl/selected]]
show-window letters
)qel" + kListLooks + "set-focus tl settle 0.1\n";
  std::string expected;
  for (const LetterStep& step : steps) {
    script += std::string("pressed {") + step.keys + "} " + std::to_string(step.events) + " shown\n";
    const std::string selected = std::to_string(step.selected);
    expected += std::string(step.keys) + " " + step.raised + "\n" + selected + " " + selected + " 1\n";
  }
  script += R"qel(
stopping?: true pressed "a" 1 shown stopping?: false
click-on b
set-focus fresh settle 0.1
foreach key ["shift+l" "l" "l"] [pressed key 1 print fresh/selected]
)qel";
  const cases::ChildResult result = run_gtk_script(script, {}, long_script_limit());
  EXPECT_EQ(result.errors, "");
  expected += "a [#\"a\"]\n4 4 1\n4\n[b-click]\nshift+l [fresh-change]\n2\nl [fresh-change]\n3\nl [fresh-change]\n2\n";
  EXPECT_EQ(result.output, expected);
}

// Enter in a text-list whose on-key gives it new data and selects nothing leaves it so: Enter
// selects no row, neither the one the cursor was on before the data came, as the same handler run
// from a button leaves it; and nothing shows highlighted.
TEST(GtkKeyboard, EnterInATextListSelectsNothing) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  const cases::ChildResult result = run_gtk_script(std::string("title: \"Renewed\"\n") + kKeys + R"qel(
renewed: layout [
	tl: text-list 200x150 data ["apple" "banana" "cherry"] extra 'tl
	b: button "Renew" extra 'b
]
renew: does [tl/data: copy ["x" "y" "z" "w"] tl/selected: none]
tl/actors: make object! [
	on-key: func [face event] [append log event/key if event/key = #"^M" [renew]]
	on-change: :note
]
b/actors: make object! [on-click: func [face event] [note face event renew]]
show-window renewed
)qel" + kListLooks + R"qel(
set-focus tl tl/selected: 1 settle 0.1
pressed "Down" 2 shown
pressed "Return" 1 shown
pressed "Down Down" 4 shown
click-on b shown
)qel",
                                                   {}, long_script_limit());
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output,
            "Down [down tl-change]\n2 2 1\nReturn [#\"^M\"]\nnone none 1\n"
            "Down Down [down tl-change down tl-change]\n3 3 1\n[b-click]\nnone none 1\n");
}

}  // namespace
}  // namespace qel::testing
