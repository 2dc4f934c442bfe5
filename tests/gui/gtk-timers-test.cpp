// gtk-timers-test.cpp: the loop's time, run as scripts on the tests' X server and without a
// display: `wait` runs the loop while the GUI has started (windows paint and move, input reaches
// the faces, a window closed meanwhile goes, timers tick at their rate), and the rates a timer
// refuses are refused alike by both back ends.
#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

using namespace std::chrono_literals;

const cases::EnvironmentChanges kHeadless = {{"QEL_VIEW", "headless"}};

bool window_exists(const char* title) {
  return run_on_display({"/usr/bin/xdotool", "search", "--name", std::string("^") + title + "$"}).exit_status == 0;
}

// A window shown without waiting, then a long wait: while it lasts the window paints, takes the
// keys typed into it and goes when the window manager asks it to close.
TEST(WaitWithWindows, TheLoopRunsWhileItWaits) {
  LiveGtkScript script(R"qel(
keys: copy ""
t: make face! [type: 'base offset: 0x0 size: 100x60 color: 255.0.0 actors: object [
	on-key: func [f e] [append keys e/key]
]]
tw: make face! [type: 'window text: "Waits" offset: 490x300 size: 300x200 pane: reduce [t] selected: t]
view/no-wait tw
print "shown"
wait 8
print ["waited" mold keys none? tw/state]
)qel");
  cases::LiveChild& child = script.child();
  ASSERT_TRUE(child.await("shown", 30s)) << child.errors();
  EXPECT_EQ(await_pixel(520, 320, 0xFF0000), 0xFF0000u);
  run_on_display({"/usr/bin/xdotool", "search", "--sync", "--name", "^Waits$", "windowfocus", "--sync"});
  run_on_display({"/usr/bin/xdotool", "type", "--delay", "20", "ab"});
  ASSERT_EQ(run_on_display({QEL_CLOSE_REQUEST, "Waits"}).exit_status, 0);
  EXPECT_TRUE(await_condition([] { return !window_exists("Waits"); }));
  EXPECT_FALSE(child.await("waited", 0ms)) << "the wait ended first";
  EXPECT_TRUE(child.await("waited \"ab\" true", 20s)) << child.output();
  EXPECT_EQ(child.finish(), 0);
}

// The x of the first red pixel of the row across the window, -1 when there is none.
int red_at(int y) {
  const std::vector<uint32_t> row = screen_row(490, y, 300);
  const auto red = std::find(row.begin(), row.end(), 0xFF0000u);
  return red == row.end() ? -1 : static_cast<int>(red - row.begin());
}

// A rate of 10 ticks about ten times in a wait of a second (once a wait before, at its end), and
// a face moved a pixel a wait moves on the screen while it moves.
TEST(WaitWithWindows, TimersTickAndFacesMove) {
  LiveGtkScript script(R"qel(
ticks: 0
t: make face! [type: 'base offset: 0x0 size: 40x40 color: 255.0.0 rate: 10 actors: object [
	on-time: func [f e] [ticks: ticks + 1]
]]
view/no-wait make face! [type: 'window text: "Moves" offset: 490x300 size: 300x100 pane: reduce [t]]
ticks: 0 wait 1 print ["ticks" ticks]
print "moving"
loop 100 [t/offset: t/offset + 1x0 wait 0.02]
print "moved"
)qel");
  cases::LiveChild& child = script.child();
  ASSERT_TRUE(child.await("ticks ", 30s)) << child.errors();
  ASSERT_TRUE(child.await("\n")) << child.output();
  const int ticks = std::stoi(child.output().substr(child.output().rfind("ticks ") + 6));
  EXPECT_GE(ticks, 4);
  EXPECT_LE(ticks, 11);
  ASSERT_TRUE(child.await("moving"));
  const int first = red_at(320);
  std::this_thread::sleep_for(500ms);
  const int second = red_at(320);
  EXPECT_GE(first, 0);
  EXPECT_GT(second, first);
  EXPECT_TRUE(child.await("moved", 30s));
  EXPECT_EQ(child.finish(), 0);
}

// A wait lasts at least the time asked for while the loop runs for a window, on both back ends:
// the loop's deadline counts whole milliseconds from the clock read rounded up.
TEST(WaitWithWindows, AWaitLastsAtLeastTheTimeAsked) {
  const std::string script = R"qel(
view/no-wait make face! [type: 'window text: "Short" offset: 490x300 size: 100x100]
short: copy []
foreach s [0.0019 0.0123 0.0051 0.0005 0:0:0.0031] [
	loop 4 [t: now/precise wait s if (difference now/precise t) < to time! s [append short s]]
]
print mold short
)qel";
  for (const cases::EnvironmentChanges& environment : {cases::EnvironmentChanges{}, kHeadless}) {
    const cases::ChildResult result = run_gtk_script(script, environment);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output, "[]\n");
  }
}

// A timer whose actor takes longer than its period is always due again: a wait still ends once
// what was pending when its time ran out is handled, on both back ends.
TEST(WaitWithWindows, AWaitEndsWhileATimerIsAlwaysDue) {
  const std::string script = R"qel(
ticks: 0
slow: make face! [type: 'base size: 40x40 rate: 30 actors: object [
	on-time: func [f e /local t] [ticks: ticks + 1 t: now/precise until [(difference now/precise t) > 0:0:0.06]]
]]
view/no-wait make face! [type: 'window text: "Slow" offset: 490x300 size: 100x100 pane: reduce [slow]]
wait 0.2
print ticks > 0
)qel";
  for (const cases::EnvironmentChanges& environment : {cases::EnvironmentChanges{}, kHeadless}) {
    const cases::ChildResult result = run_gtk_script(script, environment);
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output, "true\n");
    EXPECT_FALSE(result.timed_out);
  }
}

// Each bad rate is refused with the same message when the face's view is made and when the
// facet of a shown face is set; the headless back end answers as GTK does.
TEST(BadRates, RefusedAlikeByBothBackEnds) {
  const std::string script = R"qel(
message: func [code [block!]] [print first split form try code lf]
foreach r [0 -5 0:0:0] [
	message [view/no-wait make face! [type: 'window pane: reduce [make face! [type: 'base rate: r]]]]
	unview/all
	f: make face! [type: 'base]
	view/no-wait make face! [type: 'window pane: reduce [f]]
	message [f/rate: r]
	unview/all
]
)qel";
  const cases::ChildResult gtk = run_gtk_script(script);
  EXPECT_EQ(gtk.errors, "");
  EXPECT_EQ(gtk.output,
            "*** Script Error: VIEW - invalid rate value: 0\n*** Script Error: VIEW - invalid rate value: 0\n"
            "*** Script Error: VIEW - invalid rate value: -5\n*** Script Error: VIEW - invalid rate value: -5\n"
            "*** Script Error: VIEW - invalid rate value: 0:00:00\n*** Script Error: VIEW - invalid rate value: 0:00:00\n");
  const cases::ChildResult headless = run_gtk_script(script, kHeadless);
  EXPECT_EQ(headless.errors, "");
  EXPECT_EQ(headless.output, gtk.output);
}

}  // namespace
}  // namespace qel::testing
