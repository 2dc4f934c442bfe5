// gtk-paint-test.cpp: self-drawn faces on GTK: what base, panel and window faces paint on the
// screen (colours, transparency, images, draw blocks, drawing actors and draw-face, errors while
// painting, the DPI's scale) and what to-image captures of them, of windows and of the screen;
// the page a tab panel shows.
#include <gtest/gtest.h>

#include <cstdlib>

#include <sstream>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// The probe window's content starts at 490x300 (no window manager runs).
constexpr int kLeft = 490, kTop = 300;

// A script's helper: whether the image equals the screen's pixels at the offset, each component
// within 2, looked at every 25th pixel each way (the torture mode is slow).
const std::string kSameAsScreen = R"qel(
same-as-screen?: func [image at /local screen a s x y] [
	screen: to-image system/view/screens/1
	y: 1 while [y <= image/size/y] [
		x: 1 while [x <= image/size/x] [
			a: pick image as-pair x y  s: pick screen at + as-pair x y
			if any [2 < absolute a/1 - s/1  2 < absolute a/2 - s/2  2 < absolute a/3 - s/3] [return false]
			x: x + 25
		]
		y: y + 25
	]
	true
]
)qel";

TEST(GtkPaint, SelfDrawnFacesOnTheScreenAndCaptured) {
  LiveGtkScript script(kSameAsScreen + R"qel(
w/color: 200.200.200
b/offset: 10x10 b/size: 40x30 b/color: 0.0.255
b2: make face! [type: 'base offset: 60x10 size: 40x30 draw: [pen off fill-pen 255.128.0 circle 20x15 10]]
p: make face! [type: 'panel offset: 110x10 size: 40x30 color: 0.0.255 pane: reduce [
	make face! [type: 'base size: 40x30 color: 255.0.0.128]]]
g: make face! [type: 'base offset: 160x10 size: 60x40 image: make image! [2x2 #{FF000000FF000000FFFFFF00}]]
never: make face! [type: 'base size: 10x10]
bt: make face! [type: 'button text: "OK" offset: 230x10 size: 60x24]
append w/pane reduce [b2 p g bt]
show-probe
pump-until [s: to-image system/view/screens/1 all [(pick s 521x326) = 0.0.255.0 (pick s 571x326) = 255.128.0.0]]
i: to-image b2
print [i/size pick i 21x16 pick i 1x1]
i: to-image b
print [i/size 0.0.255.0 = pick i 1x1 0.0.255.0 = pick i 40x30]
i: to-image bt
print i/size
i: to-image w
print [i/size same-as-screen? i 490x300]
s: to-image system/view/screens/1
print [s/size pick s 521x326 pick s 571x326 to-image never]
print "done"
do-events
)qel");
  ASSERT_TRUE(script.child().await("done", std::chrono::seconds(60))) << script.child().output() << script.child().errors();
  EXPECT_EQ(script.child().output(), "40x30 255.128.0.0 255.255.255.0\n40x30 true true\n60x24\n300x200 true\n1280x800 0.0.255.0 255.128.0.0 none\ndone\n");
  EXPECT_EQ(await_pixel(kLeft + 30, kTop + 25, 0x0000FF), 0x0000FFu);
  EXPECT_EQ(screen_pixel(kLeft + 80, kTop + 25), 0xFF8000u);
  EXPECT_EQ(screen_pixel(kLeft + 62, kTop + 12), 0xC8C8C8u);
  EXPECT_FALSE(colours_differ(screen_pixel(kLeft + 130, kTop + 25), 0x7F0080, 2)) << std::hex << screen_pixel(kLeft + 130, kTop + 25);
  // The image stretched over the base: each quadrant in its colour.
  EXPECT_EQ(screen_pixel(kLeft + 163, kTop + 13), 0xFF0000u);
  EXPECT_EQ(screen_pixel(kLeft + 217, kTop + 13), 0x00FF00u);
  EXPECT_EQ(screen_pixel(kLeft + 163, kTop + 47), 0x0000FFu);
  EXPECT_EQ(screen_pixel(kLeft + 217, kTop + 47), 0xFFFF00u);
}

// A coloured panel, group-box or tab-panel paints its colour over its own rectangle alone,
// whatever it holds: a child drawn in the container's window (a field, a button) once widened the
// painted area by its place in the container, over the buttons above it. Each row's window is
// captured and no pixel of the colour lies outside the container.
TEST(GtkPaint, ContainersPaintOnlyTheirOwnRectangle) {
  const char* const rows[] = {
      "panel 255.255.200 [text {in panel} field {pf}]",
      "panel 255.255.200 [button {b}]",
      "group-box {G} 255.255.200 [field {gf}]",
      "tab-panel 255.255.200 [{A} [field {tf}] {B} [text {b}]]",
  };
  cases::TemporaryDirectory folder;
  std::string body = "folder: %" + folder.path() + "/\nrows: [\n";
  for (const char* row : rows) body += std::string("\t[") + row + "]\n";
  body += R"qel(]
n: 0
foreach row rows [
	n: n + 1
	win: layout compose [title (rejoin ["Row " n]) button "A" button "B" return p: (row) button "C"]
	view/no-wait win
	xdotool rejoin ["search --sync --onlyvisible --name '^^Row " n "$'"]
	settle 0.1
	loop 50 [unless do-events/no-wait [break]]	; nothing left to lay out before the capture
	i: to-image win
	write rejoin [folder n %.rgb] i/rgb
	print [i/size/x i/size/y p/offset/x p/offset/y p/size/x p/size/y]
	unview win
]
)qel";
  const cases::ChildResult result = run_gtk_script(body);
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
  std::istringstream lines(result.output);
  for (size_t n = 1; n <= std::size(rows); ++n) {
    int width = 0, height = 0;
    double x = 0, y = 0, w = 0, h = 0;
    ASSERT_TRUE(lines >> width >> height >> x >> y >> w >> h) << result.output;
    const Picture picture(folder.path() + "/" + std::to_string(n) + ".rgb", width, height);
    ASSERT_FALSE(picture.empty()) << rows[n - 1];
    int inside = 0, outside = 0;
    for (int py = 0; py < height; ++py)
      for (int px = 0; px < width; ++px)
        if (picture.at(px, py) == 0xFFFFC8) ++(px >= x && px < x + w && py >= y && py < y + h ? inside : outside);
    EXPECT_GT(inside, 0) << rows[n - 1];
    EXPECT_EQ(outside, 0) << rows[n - 1];
  }
}

// Each capture of the screen reads it again: one made before the window showed does not stand
// for the screen after it.
TEST(GtkPaint, EachScreenCaptureReadsTheScreenAgain) {
  EXPECT_EQ(run_gtk_script("w/color: 200.200.200\nview/no-wait w\nto-image system/view/screens/1\n"
                           "pump-until [s: to-image system/view/screens/1 200.200.200.0 = pick s 495x305]\n"
                           "print \"shown\"")
                .output,
            "shown\n");
}

// A window resized from code before the loop ran is captured at its new size, laid out: the
// capture once drew the old, unallocated window blank (and GTK complained, fatal here).
TEST(GtkPaint, ACaptureShowsAWindowResizedBeforeTheLoopRan) {
  const cases::ChildResult result = run_gtk_script(
      "win: layout [across base 8x8 255.0.0]\nview/no-wait win\nwin/size: 300x200\ni: to-image win\n"
      "print [i/size pick i 13x13 pick i 250x150]\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, "300x200 255.0.0.0 246.245.244.0\n");
}

// A tab panel shows the page of its selected tab, on the screen and in a capture, whether a
// click chose the tab or code did; from code the select and change actors run as for a click,
// and a select actor's stop keeps the tab. Each page holds a base of its own colour.
TEST(GtkPaint, ATabPanelShowsTheSelectedPage) {
  const cases::ChildResult result = run_gtk_script(R"qel(
seen: copy []
veto: none
win: layout [
	title "Tabs"
	tp: tab-panel 200x100 ["A" [base 40x20 255.0.0] "B" [base 40x20 0.255.0] "C" [base 40x20 0.0.255]]
		on-select [append seen reduce ['select event/picked] take veto]
		on-change [append seen reduce ['change event/picked]]
]
; the middle of the selected page's base, in the window
middle: does [page: tp/pane/(tp/selected) to-pair tp/offset + page/offset + page/pane/1/offset + 20x10]
on-screen: does [pick to-image system/view/screens/1 middle + to-pair win/offset]
report: does [
	print [tp/selected mold collect [foreach page tp/pane [keep page/visible?]] mold seen pick to-image win middle]
	clear seen
]
view/no-wait win
xdotool "search --sync --onlyvisible --name ^^Tabs$"
pump-until [(on-screen) = 255.0.0.0]
xdotool "search --name ^^Tabs$ mousemove --window %1 58 22 click 1"	; on the second tab
pump-until [all [tp/selected = 2 (on-screen) = 0.255.0.0]]
report
tp/selected: 3
report
pump-until [(on-screen) = 0.0.255.0]
veto: [stop]
tp/selected: 1
report
print on-screen
)qel");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output,
            "2 [false true false] [select 2 change 2] 0.255.0.0\n"
            "3 [false false true] [select 3 change 3] 0.0.255.0\n"
            "1 [false false true] [select 1] 0.0.255.0\n"
            "0.0.255.0\n");
}

// A tab panel at its default size shows its pages' content whole (the layout counts the room the
// frame and the tab strip take, as GTK's start measured it: every corner of the first page's base
// is painted) and every tab: its strip looks as the strip of a wide tab panel with the same titles
// does, no tab scrolled away behind arrows. The strip's pixels are compared in the normal copy
// only: under the collector's torture mode picking them one by one outlasts the run's minute.
TEST(GtkPaint, ATabPanelAtItsDefaultSizeShowsItsPagesAndTabs) {
  const bool tortured = std::getenv("QEL_GC_TORTURE") != nullptr;
  const cases::ChildResult result = run_gtk_script(std::string("strip?: ") + (tortured ? "false" : "true") + R"qel(
pages: ["Tab1" [base 40x20 255.0.0] "A longer second" [text "page two"]]
win: layout [title "Tabs" field 50 focus return tp: tab-panel pages return wide: tab-panel 400x100 pages]
view/no-wait win
xdotool "search --sync --onlyvisible --name ^^Tabs$"
corner: to-pair tp/offset + tp/pane/1/offset + tp/pane/1/pane/1/offset
corners: does [collect [foreach at [1x1 40x1 1x20 40x20] [keep pick to-image win corner + at]]]
pump-until [[255.0.0.0] = unique corners]
strip-differs: func [image /local n at] [
	n: 0
	repeat y 22 [repeat x tp/size/x - 8 [
		at: as-pair x + 1 y
		if (pick image to-pair tp/offset + at) <> (pick image to-pair wide/offset + at) [n: n + 1]
	]]
	n
]
print [mold unique corners either strip? [strip-differs to-image win] [0]]
)qel");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, "[255.0.0.0] 0\n");
}

// Without a draw block the drawing actors draw with draw-face into the paint; redraw paints
// again; outside the face's paint (from the script, from a timer's actor) draw-face draws
// nothing and raises nothing.
TEST(GtkPaint, DrawingActorsDrawThroughDrawFace) {
  LiveGtkScript script(R"qel(
paints: 0 ticks: 0
b/color: 0.0.255
b/actors: make object! [
	on-drawing: func [f e] [
		paints: paints + 1
		system/view/platform/draw-face f [pen off fill-pen 0.160.0 box 0x0 10x10]
	]
	on-time: func [f e] [ticks: ticks + 1 system/view/platform/draw-face f [pen off fill-pen red box 0x0 100x60]]
]
show-probe
pump-until [paints > 0] settle 0.1
before: paints
system/view/platform/redraw b
pump-until [paints > before]
system/view/platform/draw-face b [pen off fill-pen red box 0x0 100x60]
b/rate: 50
pump-until [ticks >= 3] b/rate: none
settle 0.1
print [paints - before "ready"]
do-events
)qel");
  ASSERT_TRUE(script.child().await("ready")) << script.child().output() << script.child().errors();
  EXPECT_EQ(script.child().output(), "1 ready\n");
  EXPECT_EQ(await_pixel(kLeft + 5, kTop + 5, 0x00A000), 0x00A000u);
  EXPECT_EQ(screen_pixel(kLeft + 50, kTop + 30), 0x0000FFu);
}

// A window's draw block paints under its children.
TEST(GtkPaint, AWindowsDrawBlockUnderItsChildren) {
  LiveGtkScript script(R"qel(
w/draw: [pen off fill-pen 0.200.0 box 0x0 30x30]
b/offset: 20x20 b/size: 20x20 b/color: 0.0.255
show-probe
print "ready"
do-events
)qel");
  ASSERT_TRUE(script.child().await("ready")) << script.child().output() << script.child().errors();
  EXPECT_EQ(await_pixel(kLeft + 5, kTop + 5, 0x00C800), 0x00C800u);
  EXPECT_EQ(screen_pixel(kLeft + 25, kTop + 25), 0x0000FFu);
}

// Errors while painting are printed at every paint, never raised into the loop; what was painted
// before them stays, and the next paint runs.
TEST(GtkPaint, ErrorsWhilePaintingArePrinted) {
  LiveGtkScript script(R"qel(
b/draw: [pen off fill-pen red box 0x0 5x5 bogus]
b2: make face! [type: 'base offset: 120x0 size: 20x20 color: 0.0.255 actors: make object! [
	on-drawing: func [f e] [1 / 0]]]
append w/pane b2
show-probe
loop 2 [system/view/platform/redraw b system/view/platform/redraw b2 settle 0.1]
print "ready"
do-events
)qel");
  ASSERT_TRUE(script.child().await("ready")) << script.child().output() << script.child().errors();
  EXPECT_EQ(await_pixel(kLeft + 2, kTop + 2, 0xFF0000), 0xFF0000u);
  EXPECT_EQ(screen_pixel(kLeft + 130, kTop + 10), 0x0000FFu);
  const std::string& output = script.child().output();
  auto count = [&](const std::string& text) {
    size_t n = 0;
    for (size_t at = output.find(text); at != std::string::npos; at = output.find(text, at + 1)) ++n;
    return n;
  };
  EXPECT_GE(count("*** Script Error: DRAW - invalid input at: [bogus]"), 2u) << output;
  EXPECT_GE(count("*** Math Error: attempt to divide by zero"), 2u) << output;
}

// At 192 DPI a logical unit is two pixels: the draw block's coordinates stay logical, and
// to-image answers the pixels.
TEST(GtkPaint, DrawingScalesWithTheDpi) {
  SettingsDaemon settings("Xft/DPI 196608\n");
  ASSERT_TRUE(settings.ready()) << settings.errors();
  LiveGtkScript script(R"qel(
w/offset: 0x0
b/size: 20x10 b/draw: [pen off fill-pen red box 0x0 10x10]
show-probe
i: to-image b
print [i/size "ready"]
do-events
)qel");
  ASSERT_TRUE(script.child().await("ready")) << script.child().output() << script.child().errors();
  EXPECT_EQ(script.child().output(), "40x20 ready\n");
  EXPECT_EQ(await_pixel(15, 15, 0xFF0000), 0xFF0000u);
  EXPECT_NE(screen_pixel(25, 5), 0xFF0000u);
}

}  // namespace
}  // namespace qel::testing
