// gtk-log-area-test.cpp: an area a script writes to while the user works in it, as a log or a
// chat window does, under a window manager with real clicks, wheel turns and keys: the script's
// appends leave the user's view and caret where the user put them, a view scrolled up stays on
// its lines while the log's first lines are trimmed, the keys that move the caret bring it into
// view, a caret at the end keeps the end in view, and a caret the script sets at the end brings
// the end into view.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// The area of the Probe window (300x200) with 60 lines, a timer appending a line ten times a
// second (each tick printed), the texts the user types printed once the area holds them, and
// Escape ending the run with the area's first lines printed.
const std::string kLog = R"qel(
lines: copy "" repeat i 60 [append lines rejoin ["line " i newline]]
a: make face! [type: 'area offset: 0x0 size: 300x200 text: lines]
awaited: ["HELLO" "HELLOabc"]
a/actors: make object! [
	on-change: func [f e] [if all [not empty? awaited find f/text first awaited] [print take awaited]]
	on-key: func [f e] [if e/key = #"^[" [unview/all]]
]
ticks: 0
ticker: make face! [type: 'base offset: 299x199 size: 1x1 actors: make object! [
	on-time: func [f e] [ticks: ticks + 1 append a/text rejoin ["tick " ticks newline] print ["tick" ticks]]
]]
w/pane: reduce [a ticker] w/selected: a
show-probe
ticker/rate: 10
print "ready"
do-events
print mold copy/part a/text find a/text "line 5"
)qel";

// The run's output awaits the tick `count` ticks after the last one it printed so far ("tick N"):
// the ticks printed while the test did something else are not counted.
bool await_ticks(LiveGtkScript& script, int count) {
  if (!script.child().await("tick ", std::chrono::seconds(30))) return false;
  const std::string& output = script.child().output();
  const int last = std::atoi(output.c_str() + output.rfind("tick ") + 5);
  return script.child().await("tick " + std::to_string(last + count) + "\n", std::chrono::seconds(30));
}

// The pixels of the view's first line of text.
std::vector<uint32_t> top_line(const ScreenRectangle& content) {
  const ScreenArea line(content.left + 4, content.top + 3, 200, 12);
  std::vector<uint32_t> pixels;
  for (int y = 0; y < line.height(); ++y)
    for (int x = 0; x < line.width(); ++x) pixels.push_back(line.at(x, y));
  return pixels;
}

// The user clicks at the end of line 3 and types there while the log grows, turns the wheel down
// and keeps reading there through further ticks, then types again: the typed text is where the
// caret was put, and the view stays where the wheel left it (its first line is not line 1's any
// more, and stays the same tick after tick).
TEST(GtkLogArea, KeepsTheUsersViewAndCaret) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  LiveGtkScript script(kLog);
  ASSERT_TRUE(script.child().await("ready\n", std::chrono::seconds(60))) << script.child().output() << script.child().errors();
  const ScreenRectangle content = window_content("Probe");
  ASSERT_TRUE(content.found());
  const std::string x = std::to_string(content.left + 200), line3 = std::to_string(content.top + 40);
  run_on_display({"/usr/bin/xdotool", "mousemove", x, line3, "click", "1", "sleep", "0.2", "type", "HELLO"});
  ASSERT_TRUE(script.child().await("HELLO\n", std::chrono::seconds(30))) << script.child().output();
  ASSERT_TRUE(await_ticks(script, 2));
  const std::vector<uint32_t> first_lines = top_line(content);
  run_on_display({"/usr/bin/xdotool", "click", "--repeat", "5", "--delay", "20", "5"});
  ASSERT_TRUE(await_ticks(script, 5));
  const std::vector<uint32_t> scrolled = top_line(content);
  EXPECT_TRUE(scrolled != first_lines) << "the wheel left line 1 at the top";
  ASSERT_TRUE(await_ticks(script, 5));
  EXPECT_TRUE(top_line(content) == scrolled) << "the view moved as the log grew";
  run_on_display({"/usr/bin/xdotool", "type", "abc"});
  ASSERT_TRUE(script.child().await("HELLOabc\n", std::chrono::seconds(30))) << script.child().output();
  ASSERT_TRUE(await_ticks(script, 2));
  run_on_display({"/usr/bin/xdotool", "key", "Escape"});
  EXPECT_EQ(script.child().finish(std::chrono::seconds(30)), 0);
  const std::string& output = script.child().output();
  EXPECT_NE(output.find("\n{line 1^/line 2^/line 3HELLOabc^/line 4^/}\n"), std::string::npos) << output;
}

// A log keeps its last 100 lines (each tick appends one and removes the first) while its view
// shows lines in the middle, where its caret is: the view stays on the lines it shows, tick after
// tick.
TEST(GtkLogArea, AViewAwayFromTheEndStaysWhileTheFirstLinesGo) {
  LiveGtkScript script(R"qel(
lines: copy "" repeat i 100 [append lines rejoin ["line " i newline]]
a: make face! [type: 'area offset: 0x0 size: 300x200 text: lines]
ticks: 0
ticker: make face! [type: 'base offset: 299x199 size: 1x1 actors: make object! [
	on-time: func [f e] [
		ticks: ticks + 1
		append a/text rejoin ["tick " ticks newline]
		remove/part a/text next find a/text newline
		print ["tick" ticks]
	]
]]
w/pane: reduce [a ticker] w/selected: a
show-probe
a/selected: 1x1 * index? find a/text "line 70"
ticker/rate: 20
print "ready"
do-events
)qel");
  const ScreenRectangle content = shown_probe(script);
  ASSERT_TRUE(content.found()) << script.child().output() << script.child().errors();
  ASSERT_TRUE(await_ticks(script, 3));
  const std::vector<uint32_t> read = top_line(content);
  ASSERT_TRUE(await_ticks(script, 20));
  EXPECT_TRUE(top_line(content) == read) << "the view slid as the first lines went";
}

// Whether the band of the area (its rows from `top`, `height` high) holds some text: dark pixels.
bool band_has_ink(const ScreenRectangle& content, int top, int height) {
  const ScreenArea band(content.left + 2, content.top + top, 280, height);
  int ink = 0;
  for (int y = 0; y < band.height(); ++y)
    for (int x = 0; x < band.width(); ++x) ink += !colours_differ(band.at(x, y), 0x000000, 99);
  return ink >= 40;
}

// The keys that move the caret bring it into view while the log grows: the area holds one line
// of text and 400 empty lines, and after each of the keys the timer's next three ticks append a
// line of text each ("line N" printed), so the lines come after the key was handled, however
// loaded the machine. Ctrl+End shows the end, which the caret left there keeps in view as lines
// come; Page Up shows the empty lines a page up (the six lines of text at the end fill less than
// the page's 12) and stays there as lines come; Ctrl+Home shows the first line, the empty ones
// under it.
TEST(GtkLogArea, KeysBringTheCaretIntoViewWhileTheLogGrows) {
  LiveGtkScript script(R"qel(
a: make face! [type: 'area offset: 0x0 size: 300x200 text: append/dup copy "MMMMMMMMMMMM^/" newline 400]
a/actors: make object! [on-key: func [f e] [if find [end page-up home] e/key [due: due + 3]]]
ticks: lines: due: 0
ticker: make face! [type: 'base offset: 299x199 size: 1x1 actors: make object! [
	on-time: func [f e] [
		if lines < due [append a/text "MMMMMMMMMMMM^/" print ["line" lines: lines + 1]]
		print ["tick" ticks: ticks + 1]
	]
]]
w/pane: reduce [a ticker] w/selected: a
show-probe
ticker/rate: 5
print "ready"
do-events
)qel");
  const ScreenRectangle content = shown_probe(script);
  ASSERT_TRUE(content.found()) << script.child().output() << script.child().errors();
  const auto shows_end = [&] { return band_has_ink(content, 150, 45); };
  const auto shows_no_text = [&] { return !band_has_ink(content, 0, 195); };
  const auto shows_first_line = [&] { return band_has_ink(content, 0, 15) && !band_has_ink(content, 20, 175); };
  const auto press = [&](const char* key, int lines) {
    run_on_display({"/usr/bin/xdotool", "key", key});
    return script.child().await("line " + std::to_string(lines) + "\n", std::chrono::seconds(60));
  };
  ASSERT_TRUE(press("ctrl+End", 3)) << script.child().output();
  EXPECT_TRUE(await_condition(shows_end)) << "the end is not in view";
  ASSERT_TRUE(press("Prior", 6)) << script.child().output();
  EXPECT_TRUE(await_condition(shows_no_text)) << "Page Up did not go up a page";
  ASSERT_TRUE(await_ticks(script, 2));
  EXPECT_TRUE(shows_no_text()) << "the view did not stay a page up as lines came";
  ASSERT_TRUE(press("ctrl+Home", 9)) << script.child().output();
  EXPECT_TRUE(await_condition(shows_first_line)) << "the first line is not at the top";
}

// A log that follows its new lines sets its caret at the end after each append: the end comes
// into view. The area holds 199 empty lines; the lines appended are the only ink.
TEST(GtkLogArea, FollowsItsEndWhenTheScriptSetsTheCaretThere) {
  LiveGtkScript script(R"qel(
a: make face! [type: 'area offset: 0x0 size: 300x150 text: append/dup copy "" newline 199]
ticker: make face! [type: 'base offset: 299x199 size: 1x1 rate: 10 actors: make object! [
	on-time: func [f e /local n] [
		append a/text "MMMMMMMMMMMM^/"
		a/selected: as-pair 1 + n: length? a/text n
	]
]]
w/pane: reduce [a ticker]
show-probe
print "ready"
do-events
)qel");
  ASSERT_TRUE(script.child().await("ready\n", std::chrono::seconds(60))) << script.child().output() << script.child().errors();
  const auto new_lines_show = [] {
    const ScreenRectangle content = window_content("Probe");
    return content.found() && shows_text(ScreenArea(content.left + 2, content.top + 2, 280, 146), 60);
  };
  EXPECT_TRUE(await_condition(new_lines_show));
}

}  // namespace
}  // namespace qel::testing
