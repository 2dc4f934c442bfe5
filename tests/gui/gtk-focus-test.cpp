// gtk-focus-test.cpp: the keyboard focus among fields and areas on the tests' X server: each
// raises focus as it gains the focus and unfocus as it loses it, the loser's first, whether the
// focus moves by set-focus, by Tab or by a click, or goes with the window's own.
#include <gtest/gtest.h>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// Two fields and an area in the probe window (the prelude's w at 490x300), the first selected.
constexpr const char* kFocusProbe = R"qel(
log: copy []
note: func [f e] [append log to word! rejoin [f/extra "-" e/type] none]
noting: make object! [on-focus: on-unfocus: :note]
f1: make face! [type: 'field offset: 0x0 size: 100x24 flags: 'focusable extra: 'f1 actors: noting]
f2: make face! [type: 'field offset: 0x40 size: 100x24 flags: 'focusable extra: 'f2 actors: noting]
a: make face! [type: 'area offset: 0x80 size: 100x50 flags: 'focusable extra: 'a actors: noting]
w/pane: reduce [f1 f2 a] w/selected: f1
; Without a window manager the window's focus may come, go and come again as it shows, late on
; a loaded machine: the probe takes it for good, f1 with it.
show-probe
print last log clear log
; prints what was raised since the last print
shown: does [print mold log clear log]
)qel";

TEST(GtkFocus, FieldsAndAreasRaiseFocusAndUnfocus) {
  const cases::ChildResult result = run_gtk_script(std::string(kFocusProbe) + R"qel(
; set-focus moves the focus at once
set-focus f2 set-focus a shown
; Tab and Shift+Tab through the tab handler: from the area on to the first field, and back
xdotool {key Tab} pump-until [2 <= length? log] shown
xdotool {key shift+Tab} pump-until [2 <= length? log] shown
; a click on the second field, which becomes the window's selected face
xdotool {mousemove 540 352 click 1} pump-until [2 <= length? log] shown
print same? w/selected f2
; another window takes the focus, and the probe takes it back: on to the field clicked last
view/no-wait make face! [type: 'window text: "Other" offset: 10x10 size: 50x50]
xdotool {search --sync --name ^^Other$ windowfocus --sync} pump-until [find log 'f2-unfocus]
xdotool {search --sync --name ^^Probe$ windowfocus --sync} pump-until [find log 'f2-focus] shown
)qel");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output,
            "f1-focus\n"
            "[f1-unfocus f2-focus f2-unfocus a-focus]\n"
            "[a-unfocus f1-focus]\n"
            "[f1-unfocus a-focus]\n"
            "[a-unfocus f2-focus]\n"
            "true\n"
            "[f2-unfocus f2-focus]\n");
}

// The reactions on a field's text run again as it loses the focus; a field or area gone, or in a
// window closing, raises nothing more. (The window itself may lose the focus meanwhile on a loaded
// machine without a window manager: only the events of the steps are compared.)
TEST(GtkFocus, UnfocusChecksTheTextAndWindowsGoingRaiseNothing) {
  const cases::ChildResult result = run_gtk_script(std::string(kFocusProbe) + R"qel(
n: 0 t: make face! [type: 'text offset: 120x0 size: 60x24] append w/pane t
react [n: n + 1 t/text: form f1/text]
n0: n set-focus f2 print n - n0
remove find w/pane f2 set-focus a print mold copy/part log 3 clear log
unview/only w settle 0.2 shown
)qel");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, "f1-focus\n1\n[f1-unfocus f2-focus a-focus]\n[]\n");
}

// What the scripts below share: actors noting each face's focus, unfocus and change (a face is
// named by its extra), the window's title in `title`, and the user's steps on it.
constexpr const char* kNoting = R"qel(
log: copy []
note: func [f e] [append log to word! rejoin [f/extra "-" e/type] none]
noting: make object! [on-focus: on-unfocus: on-change: :note]
; the window shown and given the focus, its first face's focus awaited
show-window: func [window first-face] [
	foreach face window/pane [face/actors: noting]
	window/text: title
	view/no-wait window pump-until [window/state]
	take-focus title
	pump-until [find log to word! rejoin [first-face/extra "-focus"]] settle 0.2
	print mold log clear log
]
; prints what was raised since the last print, once `n` events came
shown: func [n] [pump-until [n <= length? log] settle 0.2 print mold log clear log]
click-on: func [face /local spot] [
	spot: face/offset + as-pair face/size/x - 8 8  ; a combo box's arrow
	xdotool rejoin ["search --name ^^" title "$ mousemove --window %1 " to integer! spot/x " " to integer! spot/y " click 1"]
]
)qel";

// The events a move of the focus raises: the loser's unfocus, then the winner's focus, for the
// faces that raise them (a check or a button raises none).
std::string moved(const std::string& from, const std::string& to, const std::set<std::string>& raising) {
  std::vector<std::string> events;
  if (raising.contains(from)) events.push_back(from + "-unfocus");
  if (raising.contains(to)) events.push_back(to + "-focus");
  std::string text = "[";
  for (const std::string& event : events) text += (text.size() > 1 ? " " : "") + event;
  return text + "]";
}

// A drop-list, a drop-down and a text-list, each in turn: set-focus in and out, a click (on a
// combo box's arrow, which opens its list), the Down key (a new selection), the list of a combo
// box opened and closed by keys (the face keeps the focus meanwhile), another window taking the
// focus and giving it back, and set-focus on to the field.
TEST(GtkFocus, ListsAndComboBoxesRaiseFocusAndUnfocus) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  const cases::ChildResult result = run_gtk_script(std::string("title: \"Lists\"\n") + kNoting + R"qel(
lists: layout [
	lf: field extra 'lf m: drop-list data ["x" "y" "z"] select 1 extra 'm
	d: drop-down data ["p" "q"] extra 'd t: text-list 80x70 data ["a" "b" "c"] select 1 extra 't
]
show-window lists lf
other: make face! [type: 'window text: "Other" offset: 10x10 size: 50x50]
foreach f reduce [m d t] [
	set-focus f set-focus lf shown 4
	click-on f shown 2 print same? lists/selected f
	unless f = t [xdotool "key Escape" shown 0]  ; the click opened its list
	xdotool "key Down" shown 1
	unless f = t [xdotool "key alt+Down" settle 0.3 xdotool "key Escape" shown 0]
	view/no-wait other xdotool "search --sync --name ^^Other$ windowfocus --sync" shown 1
	xdotool "search --sync --name ^^Lists$ windowfocus --sync" shown 1
	set-focus lf shown 2
]
)qel");
  EXPECT_EQ(result.errors, "");
  std::string expected = "[lf-focus]\n";
  for (const std::string face : {"m", "d", "t"}) {
    const std::string list = face == "t" ? "" : "[]\n";  // a combo box's list opened and closed
    expected += "[lf-unfocus " + face + "-focus " + face + "-unfocus lf-focus]\n[lf-unfocus " + face + "-focus]\ntrue\n" + list +
                "[" + face + "-change]\n" + list + "[" + face + "-unfocus]\n[" + face + "-focus]\n[" + face +
                "-unfocus lf-focus]\n";
  }
  EXPECT_EQ(result.output, expected);
}

// An unfocus actor that closes its window as set-focus moves the focus on: the move ends quietly,
// and the event still names its face once the face's view went.
TEST(GtkFocus, AnUnfocusClosingItsWindowEndsTheMoveQuietly) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  const cases::ChildResult result = run_gtk_script(std::string("title: \"Closing\"\n") + kNoting + R"qel(
closing: layout [g1: field extra 'g1 g2: field extra 'g2]
show-window closing g1
g1/actors: make noting [on-unfocus: func [f e] [unview/only closing note e/face e]]
print [error? try [set-focus g2] none? closing/state]
print mold log
)qel");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, "[g1-focus]\nfalse true\n[g1-unfocus]\n");
}

// The form a user walks with Tab and Shift+Tab, each face in turn: the faces in their order, those
// that raise focus and unfocus, and where the pictures of the steps are kept for a person's eyes.
const std::vector<std::string> kWalkOrder = {"f", "m", "d", "t", "c", "b"};
const std::set<std::string> kWalkRaising = {"f", "m", "d", "t"};

// Each face's rectangle in the window, as the script prints it: "region NAME X Y WIDTH HEIGHT".
struct Region {
  int x = 0, y = 0, width = 0, height = 0;
};

std::map<std::string, Region> regions_in(const std::string& output) {
  std::map<std::string, Region> regions;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    char name[16] = {};
    Region region;
    if (std::sscanf(line.c_str(), "region %15s %d %d %d %d", name, &region.x, &region.y, &region.width, &region.height) == 5)
      regions[name] = region;
  }
  return regions;
}

bool same_in(const Picture& a, const Picture& b, const Region& region) {
  for (int y = region.y; y < region.y + region.height; ++y)
    for (int x = region.x; x < region.x + region.width; ++x)
      if (a.at(x, y) != b.at(x, y)) return false;
  return true;
}

// Tab walks the form from the field to the button, Shift+Tab back: every face takes the focus in
// turn, fields and lists raise unfocus and focus as it moves, and in the picture of each step the
// face that holds the focus alone looks as it does not elsewhere (its focus ring or frame), while
// every other face looks as it always does without the focus.
TEST(GtkFocus, TabWalksAFormOfEveryKind) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  cases::TemporaryDirectory pictures;
  const cases::ChildResult result = run_gtk_script(
      "title: \"Walk\"\npictures: %" + pictures.path() + "/\n" + kNoting + R"qel(
walk: layout [
	f: field "Ann" extra 'f
	m: drop-list 100 data ["red" "green" "blue"] select 2 extra 'm
	d: drop-down 100 data ["one" "two"] extra 'd
	return
	t: text-list 100x70 data ["apple" "pear" "plum"] select 2 extra 't
	c: check "Keep" extra 'c
	b: button "OK" extra 'b
]
show-window walk f
; where the window's content is on the screen, the pointer away from it
call/wait/output "xdotool search --name ^^Walk$ mousemove --window %1 --sync 0 0 getmouselocation" pointer: copy ""
xdotool "mousemove 0 0"
parse pointer ["x:" copy x to " " " y:" copy y to " " to end]
origin: as-pair to integer! x to integer! y
print ["size" to integer! walk/size/x to integer! walk/size/y]
foreach face walk/pane [
	print ["region" face/extra to integer! face/offset/x to integer! face/offset/y to integer! face/size/x to integer! face/size/y]
]
look: func [name /local shot] [
	settle 0.3
	shot: copy/part skip to-image system/view/screens/1 origin to pair! walk/size
	write rejoin [pictures name %.rgb] shot/rgb
]
step: func [key n name] [xdotool rejoin ["key " key] shown n print walk/selected/extra look name]
look "f"
foreach [key n name] ["Tab" 2 "m" "Tab" 2 "d" "Tab" 2 "t" "Tab" 1 "c" "Tab" 0 "b"] [step key n name]
foreach [key n name] ["shift+Tab" 0 "c-back" "shift+Tab" 1 "t-back" "shift+Tab" 2 "d-back" "shift+Tab" 2 "m-back" "shift+Tab" 2 "f-back"] [step key n name]
)qel",
      {}, long_script_limit());
  EXPECT_EQ(result.errors, "");
  // the events and the face selected at each step
  std::string expected = "[f-focus]\n";
  for (size_t k = 1; k < kWalkOrder.size(); ++k)
    expected += moved(kWalkOrder[k - 1], kWalkOrder[k], kWalkRaising) + "\n" + kWalkOrder[k] + "\n";
  for (size_t k = kWalkOrder.size() - 1; k > 0; --k)
    expected += moved(kWalkOrder[k], kWalkOrder[k - 1], kWalkRaising) + "\n" + kWalkOrder[k - 1] + "\n";
  std::string told;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);)
    if (line.rfind("size ", 0) != 0 && line.rfind("region ", 0) != 0) told += line + "\n";
  EXPECT_EQ(told, expected);
  // the pictures: in each, the face holding the focus is the one face that looks otherwise
  int width = 0, height = 0;
  if (const size_t size = result.output.find("size "); size != std::string::npos)
    std::sscanf(result.output.c_str() + size, "size %d %d", &width, &height);
  const std::map<std::string, Region> regions = regions_in(result.output);
  ASSERT_EQ(regions.size(), kWalkOrder.size());
  std::vector<std::pair<std::string, Picture>> looks;  // the face holding the focus, the picture
  for (const std::string& face : kWalkOrder)
    for (const std::string& name : {face, face + "-back"})
      if (name != "b-back") looks.emplace_back(face, Picture(pictures.path() + "/" + name + ".rgb", width, height));
  for (const auto& [focused, picture] : looks) ASSERT_FALSE(picture.empty()) << focused;
  for (const std::string& face : kWalkOrder) {
    SCOPED_TRACE("face " + face);
    const Region& region = regions.at(face);
    const auto unfocused = std::find_if(looks.begin(), looks.end(), [&](const auto& look) { return look.first != face; });
    for (const auto& [focused, picture] : looks)
      EXPECT_EQ(same_in(picture, unfocused->second, region), focused != face) << "the picture with the focus on " << focused;
  }
}

}  // namespace
}  // namespace qel::testing
