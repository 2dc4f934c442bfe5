// gtk-log-area-test.cpp: an area a script writes to while the user works in it, as a log or a
// chat window does, under a window manager with real clicks, wheel turns and keys: the script's
// appends leave the user's view and caret where the user put them, and a caret the script sets
// at the end brings the end into view.
#include <gtest/gtest.h>

#include <chrono>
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

// The run's output awaits `count` more ticks.
bool await_ticks(LiveGtkScript& script, int count) {
  for (int tick = 0; tick < count; ++tick)
    if (!script.child().await("tick ", std::chrono::seconds(30))) return false;
  return true;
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
