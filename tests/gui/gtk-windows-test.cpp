// gtk-windows-test.cpp: window faces on GTK: where they are mapped, their moves, resizes and close
// requests as events, drags by a window manager, nested event loops, a panel's colour on the
// screen, faces that come to a shown window, the faces that cannot be made, and a window put into
// a panel by any route.
#include <gtest/gtest.h>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// The output of the script, checked to have run without errors.
std::string output_of(const std::string& body, const cases::EnvironmentChanges& more = {}) {
  const cases::ChildResult result = run_gtk_script(body, more);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);
  return result.output;
}

// A script's helpers for windows: the probe's geometry as xdotool reads it from the X server, and
// actors recording moves, resizes and closes.
const std::string kWindowHelpers = R"qel(
geometry: func [title /local out] [
	out: copy ""
	call/wait/output rejoin ["xdotool search --name ^^" title "$ getwindowgeometry"] out
	remove/part out find out "Position"
	replace/all out "  " ""
	replace out " (screen: 0)" ""
	trim/tail out
]
w/actors: make object! [
	on-move: on-moving: on-resize: on-resizing: func [f e] [append/only records reduce [e/type e/offset]]
	on-close: func [f e] [append/only records reduce [e/type] answer]
]
answer: none
)qel";

// view centres a window without an offset on its screen (1280x800).
TEST(GtkWindows, MappedWhereTheFaceSaysMovedAndResized) {
  EXPECT_EQ(output_of(kWindowHelpers + R"qel(
w/offset: none w/flags: [resize]
show-probe
print geometry "Probe"
clear records
xdotool {search --name ^^Probe$ windowmove 40 30}
pump-until [not empty? records] settle 0.2
print [mold records w/offset]
clear records
xdotool {search --name ^^Probe$ windowsize 320 240}
pump-until [not empty? records] settle 0.2
print [mold records w/size]
)qel"),
            "Position: 490,300\nGeometry: 300x200\n[[move (40, 30)]] (40, 30)\n[[resize 320x240]] 320x240\n");
}

TEST(GtkWindows, CloseRequestsAsTheEngineAnswers) {
  const std::string close = std::string("call/wait \"") + QEL_CLOSE_REQUEST + " Probe\"\n";
  EXPECT_EQ(output_of(kWindowHelpers + "show-probe\nanswer: 'continue\n" + close + R"qel(
pump-until [not empty? records] settle 0.2
print [mold records block? w/state length? system/view/screens/1/pane]
answer: none
)qel" + close + R"qel(
pump-until [none? w/state]
print [mold records w/state length? system/view/screens/1/pane]
)qel"),
            "[[close]] true 1\n[[close] [close]] none 0\n");
}

// Under a window manager, a drag of the title bar: moving while it goes on, one move at the end.
TEST(GtkWindows, WindowManagerDragsGiveMovingsThenOneMove) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  EXPECT_EQ(output_of(kWindowHelpers + R"qel(
show-probe
pump-until [not find geometry "Probe" "Position: 490,300"]  ; framed: the client below the title bar
clear records
start: to-pair w/offset + 100x10
goal: w/offset + 40x40
xdotool rejoin ["mousemove " start/x " " start/y " mousedown 1"]
foreach step [10 20 30 40] [xdotool rejoin ["mousemove " start/x + step " " start/y + step] settle 0.1]
; a busy manager moves the window behind the pointer: what it moves after the button is up is a
; move of its own, so the button goes up once the window reached the pointer's last place
pump-until [find/only records reduce ['moving goal]]
xdotool "mouseup 1"
pump-until [find/only records reduce ['move w/offset]] settle 0.2
types: unique collect [foreach r records [keep r/1]]
moves: collect [foreach r records [if r/1 = 'move [keep/only r]]]
print [mold types mold moves = reduce [reduce ['move w/offset]]]
)qel"),
            "[moving move] true\n");
}

// A queued key to window A opens window B with a blocking view; a queued key to B unviews it,
// which ends B's loop inside A's handler; A's loop runs on until A closes.
TEST(GtkWindows, NestedLoopsEndWithTheirWindows) {
  EXPECT_EQ(output_of(R"qel(
a: make face! [type: 'window text: "A" offset: 10x10 size: 100x100]
bw: make face! [type: 'window text: "B" offset: 200x10 size: 100x100]
queue-key: func [face key] [send-event/no-wait make event! [type: 'key face: face key: key]]
a/actors: make object! [
	on-created: func [f e] [queue-key f #"1"]
	on-key: func [f e] [
		either e/key = #"1" [
			print "A key 1"
			view bw
			print "B ended"
			queue-key a #"2"
		] [print "A key 2" unview/only a]
	]
]
bw/actors: make object! [
	on-created: func [f e] [queue-key f #"x"]
	on-key: func [f e] [print "B key" unview/only bw]
]
view a
print "A ended"
)qel"),
            "A key 1\nB key\nB ended\nA key 2\nA ended\n");
}

TEST(GtkWindows, APanelPaintsItsColour) {
  LiveGtkScript script(R"qel(
append w/pane make face! [type: 'panel offset: 10x10 size: 40x40 color: 255.0.0]
show-probe
print "ready"
do-events
)qel");
  ASSERT_TRUE(script.child().await("ready"));
  EXPECT_EQ(await_pixel(490 + 30, 300 + 30, 0xFF0000), 0xFF0000u);
  EXPECT_NE(screen_pixel(490 + 60, 300 + 30), 0xFF0000u);
}

// A window's widgets are realized when it is shown; what comes to a shown window is realized and
// painted at once: a face appended to its pane, a panel's new pane, a hidden panel shown, a tab
// panel and the page chosen in it, a menu bar (the content moves down under it). Each is looked
// for on the screen.
TEST(GtkWindows, FacesThatComeToAShownWindowPaintAtOnce) {
  EXPECT_EQ(output_of(R"qel(
on-screen: func [at] [pick to-image system/view/screens/1 to-pair at + 490x300]
w/size: 400x260
b/color: 0.128.0
p: make face! [type: 'panel offset: 10x70 size: 80x60 color: 200.200.200 pane: reduce [
	make face! [type: 'base offset: 5x5 size: 20x20 color: 0.255.0]]]
hidden: make face! [type: 'panel offset: 10x150 size: 80x60 color: 200.200.200 visible?: false pane: reduce [
	make face! [type: 'base offset: 10x10 size: 30x30 color: 255.0.255]]]
append w/pane reduce [p hidden]
show-probe
pump-until [(on-screen 20x80) = 0.255.0.0]
append w/pane make face! [type: 'base offset: 110x10 size: 30x30 color: 255.0.0]
show w
pump-until [(on-screen 125x25) = 255.0.0.0]
print ["appended" on-screen 125x25]
p/pane: reduce [make face! [type: 'base offset: 10x10 size: 30x30 color: 0.0.255]]
show p
pump-until [(on-screen 35x95) = 0.0.255.0]
print ["pane" on-screen 35x95 on-screen 16x76]
hidden/visible?: true
show hidden
pump-until [(on-screen 35x175) = 255.0.255.0]
print ["shown" on-screen 35x175]
tp: make face! [type: 'tab-panel selected: 1 offset: 110x70 size: 180x120 data: ["A" "B"] pane: reduce [
	make face! [type: 'panel pane: reduce [make face! [type: 'base offset: 10x10 size: 30x30 color: 255.255.0]]]
	make face! [type: 'panel pane: reduce [make face! [type: 'base offset: 10x10 size: 30x30 color: 0.255.255]]]]]
append w/pane tp
show w
; the middle of the selected page's base, once the page is placed
page-base: does [all [at: tp/pane/(tp/selected)/offset tp/offset + at + 25x25]]
pump-until [all [page-base (on-screen page-base) = 255.255.0.0]]
tp/selected: 2
pump-until [all [page-base (on-screen page-base) = 0.255.255.0]]
print ["tab panel" on-screen page-base]
w/menu: ["File" ["New" new]]
pump-until [(on-screen 50x2) <> 0.128.0.0]
screen: to-image system/view/screens/1
bar: 0 until [bar: bar + 1 any [bar > 100 0.128.0.0 = pick screen as-pair 540 300 + bar]]
print ["menu bar" bar > 10 bar < 100 on-screen as-pair 50 bar + 55]
)qel"),
            "appended 255.0.0.0\npane 0.0.255.0 200.200.200.0\nshown 255.0.255.0\ntab panel 0.255.255.0\n"
            "menu bar true true 0.128.0.0\n");
}

// A new window paints once, also when it maps with its button under the pointer and the focus
// (GTK would fade the button's hover and focus in: a dozen paints over 200 ms); the button still
// takes a press.
TEST(GtkWindows, ANewWindowPaintsOnce) {
  const ScreenPoint pointer = pointer_position();
  ScreenPaints paints;
  LiveGtkScript script("view/options [button \"ok\" 80x30 [print \"clicked\"]] [offset: " + std::to_string(pointer.x - 40) +
                       "x" + std::to_string(pointer.y - 25) + "]");
  EXPECT_EQ(paints.count(std::chrono::milliseconds(600), std::chrono::seconds(60)), 1);
  run_on_display({"/usr/bin/xdotool", "click", "1"});
  EXPECT_TRUE(script.child().await("clicked")) << script.child().output() << script.child().errors();
}

// A flag word the faces do not know refuses the window before anything is made; a view whose
// parent is no window cannot be made (the back end's line, the null handle); a window of a
// negative size is 200 a side.
TEST(GtkWindows, FacesThatCannotBeMade) {
  EXPECT_EQ(output_of(R"qel(
foreach bad [[resize bogus] [resize 42]] [
	f: make face! [type: 'window text: "Bad" flags: bad]
	print [mold select try [show f] 'id mold select try [show f] 'arg1 f/state]
]
h: system/view/platform/make-view make face! [type: 'base size: 10x10] system/view/platform/make-null-handle
print mold h
n: make face! [type: 'window text: "Negative" offset: 10x10 size: -1x-1]
show n pump-until [n/state]
out: copy "" call/wait/output "xdotool search --name ^^Negative$ getwindowgeometry" out
print find/tail out "Geometry: "
)qel"),
            "invalid-arg bogus none\ninvalid-arg 42 none\n*** View Error: CreateWindowEx failed!\nhandle!\n200x200\n\n");
}

// A window put into a panel's pane is refused (bad-window) before it comes: the pane keeps its
// face, the screen its one window, GTK says nothing, and unview closes the window, so that the
// loop after it ends.
TEST(GtkWindows, AWindowPutIntoAPanelIsRefused) {
  EXPECT_EQ(output_of(R"qel(
win: layout [p2: panel [text "x"]]
win/text: "Outer"
view/no-wait win pump-until [win/state]
e: try [append p2/pane make-face 'window]
print [e/id length? p2/pane length? system/view/screens/1/pane]
take p2/pane
unview
do-events
print "ended"
)qel"),
            "bad-window 1 1\nended\n");
}

// A shown window put, swapped or moved from its screen into a panel's pane is refused as well, and
// GTK is never asked to put a window inside a panel: each leaves both panes as they were (a move,
// told once done, takes the window back to its screen), and the window shows on.
TEST(GtkWindows, AShownWindowBroughtIntoAPanelIsRefused) {
  EXPECT_EQ(output_of(R"qel(
win: layout [p2: panel [text "x"]]
win/text: "Outer"
view/no-wait win pump-until [win/state]
w2: make face! [type: 'window text: "Second" size: 100x100 offset: 10x10]
view/no-wait w2 pump-until [w2/state]
foreach route [
	[put p2/pane 'k w2]
	[swap p2/pane find/same system/view/screens/1/pane w2]
	[move find/same system/view/screens/1/pane w2 p2/pane]
] [
	e: try route
	print [first route e/id length? p2/pane length? system/view/screens/1/pane same? w2/parent p2 show win]
]
settle 0.2
)qel"),
            "put bad-window 1 2 false true\nswap bad-window 1 2 false true\nmove bad-window 1 2 false true\n");
}

}  // namespace
}  // namespace qel::testing
