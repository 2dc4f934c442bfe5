// gtk-console-test.cpp: the GUI console's terminal on GTK: what the console face receives for each
// key xdotool presses (the key delivery the terminal's bindings rely on), a line typed into the
// window and evaluated, copy and paste through the system clipboard with xclip as the other
// program, a hidden answer as it shows and copies, and the console face's context menu picked
// with the keyboard after a right press.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>

#include "tests/console/console-start.h"
#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// The console as its launch starts it, less its settings, in a window at 490x300 that has the
// keyboard; the console face's key events are recorded (modifier keys and key-ups left out).
// run-engine is the console's loop reading through `console-ask`, which answers each question
// from the window until `asks` is used up, then ends the loop.
const std::string kConsole = std::string(kStartConsole) + R"qel(
start-console/at 340x170 490x300
ctx: gui-console-ctx
ctx/add-gui-print
cf: ctx/console
modifiers: [left-shift right-shift left-control right-control left-alt right-alt]
insert-event-func 'console-keys func [face event] [
	if all [same? face cf find [key key-down] event/type not find modifiers event/key] [
		append/only records reduce [event/type event/key event/flags]
	]
	none
]
pump-until [ctx/win/state]
xdotool "search --sync --name ^^Qel Console$ windowfocus --sync"
settle 0.1
print "start"
asks: 0
console-ask: func [question [string!] /hide /history blk] [
	if asks <= 0 [throw/name none 'done]
	asks: asks - 1
	t/ask question blk hide
]
run-engine: func spec-of :system/console/run bind body-of :system/console/run context [ask: :console-ask]
run-lines: func [n [integer!] /local mark] [
	asks: n
	mark: length? t/lines
	catch/name [run-engine/no-banner] 'done
	foreach line copy skip t/lines mark [print mold line]
]
; The system clipboard's text as another program (xclip) reads it.
others-clipboard: func [] [
	if exists? %out [delete %out]
	call {xclip -selection clipboard -t UTF8_STRING -o > part 2>/dev/null; mv part out}
	pump-until [exists? %out]
	read %out
]
)qel";

// How long a live script's next output may take: a console started, or keys handled, under the
// collector's torture mode on a loaded two-core machine outlast the default of ten seconds.
constexpr std::chrono::seconds kOutputLimit{60};

std::string output_of(const std::string& body) {
  const cases::ChildResult result = run_gtk_script(kConsole + body);
  EXPECT_EQ(result.errors, "");
  return result.output;
}

// Each row's keys (xdotool's names) and what the console face receives: key-down then key for
// keys that type or have a word, key-down alone under Alt and for Ctrl with a key that types no
// control character. F9 closes each row.
TEST(GtkConsoleKeys, EachKeyArrivesAsTheTerminalReadsIt) {
  const struct {
    const char* keys;
    const char* events;
  } rows[] = {
      {"a", R"q([[key-down #"A" []] [key #"a" []]])q"},
      {"Return KP_Enter shift+Return",
       R"q([[key-down #"^M" []] [key #"^M" []] [key-down #"^M" []] [key #"^M" []] [key-down #"^M" [shift]] [key #"^M" [shift]]])q"},
      {"BackSpace ctrl+BackSpace", R"q([[key-down #"^H" []] [key #"^H" []] [key-down #"^H" [control]] [key #"^~" [control]]])q"},
      {"Tab shift+Tab", R"q([[key-down #"^-" []] [key #"^-" []] [key-down #"^-" [shift]] [key #"^-" [shift]]])q"},
      {"Escape ctrl+bracketleft",
       R"q([[key-down #"^[" []] [key #"^[" []] [key-down #"[" [control]] [key #"^[" [control]]])q"},
      {"ctrl+a ctrl+shift+a ctrl+z",
       R"q([[key-down #"A" [control]] [key #"^A" [control]] [key-down #"A" [control shift]] [key #"^A" [control shift]] [key-down #"Z" [control]] [key #"^Z" [control]]])q"},
      {"ctrl+backslash ctrl+bracketright ctrl+Return",
       R"q([[key-down #"\" [control]] [key #"^\" [control]] [key-down #"]" [control]] [key #"^]" [control]] [key-down #"^M" [control]] [key #"^/" [control]]])q"},
      {"ctrl+space", R"q([[key-down #" " [control]] [key #" " [control]]])q"},
      {"Left ctrl+shift+Home KP_Left",
       R"q([[key-down left []] [key left []] [key-down home [control shift]] [key home [control shift]] [key-down left []] [key left []]])q"},
      {"Insert Delete Page_Up F1 F12",
       R"q([[key-down insert []] [key insert []] [key-down delete []] [key delete []] [key-down page-up []] [key page-up []] [key-down F1 []] [key F1 []] [key-down F12 []] [key F12 []]])q"},
      {"alt+a ctrl+1", R"q([[key-down #"A" [alt]] [key-down #"1" [control]]])q"},
  };
  std::string body;
  std::string expected = "start\n";
  for (const auto& row : rows) {
    body += std::string("clear records xdotool {key ") + row.keys +
            " F9} pump-until [find/only records [key F9 []]] print mold copy/part records (length? records) - 2\n";
    expected += std::string(row.events) + "\n";
  }
  EXPECT_EQ(output_of(body), expected);
}

// A line typed in the window is read, evaluated and its result printed below it.
TEST(GtkConsoleKeys, ATypedLineIsEvaluated) {
  EXPECT_EQ(output_of("xdotool {type --delay 10 '6 * 7'} xdotool {key Return} run-lines 1"),
            "start\n== 42\n\">> 6 * 7\"\n\"== 42\"\n");
}

// Another program's clipboard text with CR LF and lone CR line ends pastes line by line (the last
// line waits for Enter); a selection copied with Ctrl+C is what the other program reads.
TEST(GtkConsoleClipboard, PasteAndCopyThroughTheSystemClipboard) {
  EXPECT_EQ(output_of(R"qel(
system/view/platform/fetch-all-screens
write/binary %in #{783A20350D793A2078202A20320D0A7072696E742079}
call {xclip -verbose -selection clipboard -t UTF8_STRING -i in > /dev/null 2> said}
pump-until [all [exists? %said find read %said "Waiting"]]
xdotool {key ctrl+v}
run-lines 2
xdotool {key shift+Left ctrl+c Return}
run-lines 1
print mold others-clipboard
)qel"),
            "start\n== 5\n== 10\n\">> x: 5\"\n\"== 5\"\n\">> y: x * 2\"\n\"== 10\"\n"
            "10\n\">> print y\"\n\"10\"\n\"y\"\n");
}

// Shift with the arrow keys selects whole characters (grapheme clusters), and the highlight (the
// range the paint gives its backdrop, read as Ctrl+C arrives) and what Ctrl+C copies are the same
// characters: an emoji with its skin tone and a letter with its combining accent go whole into the
// selection (pasted: x: "ae\u0301\U0001F44D\U0001F3FD"; Left, then Shift+Left twice).
TEST(GtkConsoleClipboard, KeysSelectAndCopyWholeCharacters) {
  const std::string kTyped = "ae\xCC\x81\xF0\x9F\x91\x8D\xF0\x9F\x8F\xBD";
  EXPECT_EQ(output_of(R"qel(
highlighted: none
insert-event-func 'highlight func [face event /local styles] [
	if all [same? face cf event/type = 'key event/key = #"^C"] [
		t/mark-selects styles: copy [] length? t/lines
		highlighted: copy/part at last t/lines styles/1/x styles/1/y
	]
	none
]
write/binary %in #{783A20226165CC81F09F918DF09F8FBD22}
call {xclip -verbose -selection clipboard -t UTF8_STRING -i in > /dev/null 2> said}
pump-until [all [exists? %said find read %said "Waiting"]]
xdotool {key ctrl+v Left shift+Left shift+Left ctrl+c Return}
run-lines 1
print mold to binary! highlighted
print mold to binary! others-clipboard
)qel"),
            "start\n== \"" + kTyped + "\"\n{>> x: \"" + kTyped + "\"}\n{== \"" + kTyped +
                "\"}\n#{65CC81F09F918DF09F8FBD}\n#{65CC81F09F918DF09F8FBD}\n");
}

// A hidden answer's characters never reach the clipboard: Alt+A and Ctrl+C copy its stars, while
// it is read and after, as they copy what the screen shows; Ctrl+C without a selection copies the
// input's stars, and Tab completes nothing of it.
TEST(GtkConsoleClipboard, AHiddenAnswerIsCopiedAsItsStars) {
  EXPECT_EQ(output_of(R"qel(
xdotool {type --delay 10 'secret1'}
xdotool {key alt+a ctrl+c Return}
answer: t/ask "pw: " none true
print mold others-clipboard
xdotool {key alt+a ctrl+c Escape}
t/ask ">> " none none
print mold others-clipboard
xdotool {type --delay 10 'pri'}
xdotool {key Tab ctrl+c Return}
again: t/ask "again: " none true
print mold reduce [others-clipboard answer again last t/lines]
)qel"),
            R"(start
"start^/pw: *******"
{start^/pw: *******^/"start^^/pw: *******"^/>> }
["***" "secret1" "pri" "again: ***"]
)");
}

// Whether two rows of the area (from their tops, `height` high) show the same pixels, leaving
// out the columns where the second shows the caret (pure red).
bool rows_match_but_the_caret(const ScreenArea& area, int top, int other_top, int height) {
  const auto red = [](uint32_t pixel) { return (pixel >> 16 & 0xFF) > 200 && (pixel >> 8 & 0xFF) < 60 && (pixel & 0xFF) < 60; };
  for (int x = 0; x < area.width(); ++x) {
    bool caret = false;
    for (int y = 0; y < height && !caret; ++y) caret = red(area.at(x, other_top + y));
    for (int y = 0; y < height && !caret; ++y)
      if (area.at(x, top + y) != area.at(x, other_top + y)) return false;
  }
  return true;
}

// A hidden answer typed after an empty prompt shows as stars, as one after a prompt does, and
// Ctrl+C without a selection copies its stars: the input's row is painted as the line printed
// two rows above it, the prompt and the stars the answer should show (the caret, made red and
// steady, left out), and another program reads the stars from the clipboard. The answer comes
// whole, and the history keeps none of it.
TEST(GtkConsoleClipboard, AHiddenAnswerShowsAndCopiesStarsWhateverItsPrompt) {
  LiveGtkScript script(kConsole + R"qel(
ctx/caret-clr: ctx/caret/color: 255.0.0 ctx/caret-rate: ctx/caret/rate: none
; the screen cleared first: the rows stay within the area, unscrolled
read-hidden: func [prompt [string!] shown [string!] /local above] [
	t/clean
	above: length? t/lines
	print ["rows" to integer! ctx/win/offset/x to integer! ctx/win/offset/y t/line-h above + 1 above + 3]
	print shown
	print "Password:"
	print mold t/ask prompt none true
]
read-hidden "" "********"
read-hidden "pw: " "pw: *******"
print mold system/console/history
)qel");
  const struct {
    const char* secret;
    const char* stars;
  } rows[] = {{"secret42", "********"}, {"hidden7", "*******"}};
  for (const auto& row : rows) {
    ASSERT_TRUE(script.child().await("rows ", kOutputLimit)) << script.child().output() << script.child().errors();
    ASSERT_TRUE(script.child().await("\n", kOutputLimit));
    const std::string& output = script.child().output();
    int x = 0, y = 0, line_h = 0, shown_row = 0, input_row = 0;
    ASSERT_EQ(std::sscanf(output.c_str() + output.rfind("rows ") + 5, "%d %d %d %d %d", &x, &y, &line_h, &shown_row,
                          &input_row),
              5)
        << output;
    ASSERT_TRUE(script.child().await("Password:\n", kOutputLimit));
    run_on_display({"/usr/bin/xdotool", "type", "--delay", "10", row.secret});
    const auto painted_as_shown = [&] {
      const ScreenArea area(x, y, 470, (input_row + 1) * line_h);
      return rows_match_but_the_caret(area, shown_row * line_h, input_row * line_h, line_h);
    };
    EXPECT_TRUE(await_condition(painted_as_shown)) << row.secret;
    run_on_display({"/usr/bin/xdotool", "key", "ctrl+c"});
    const auto copied = [&] {
      return run_on_display({"/usr/bin/xclip", "-selection", "clipboard", "-t", "UTF8_STRING", "-o"}).output == row.stars;
    };
    EXPECT_TRUE(await_condition(copied)) << row.secret;
    run_on_display({"/usr/bin/xdotool", "key", "Return"});
    EXPECT_TRUE(script.child().await("\"" + std::string(row.secret) + "\"\n", kOutputLimit)) << script.child().output();
  }
  EXPECT_TRUE(script.child().await("[]\n", kOutputLimit)) << script.child().output();
  EXPECT_EQ(script.child().finish(), 0);
  EXPECT_EQ(script.child().errors(), "");
}

// The console face's context menu after a right press on it, its entries picked with the keyboard:
// the first is Copy, the second Paste (the separator passed by), the last Select All. Every pick
// arrives as the face's menu event; both are printed (and kept in menu-events) as they come.
const std::string kConsoleMenu = R"qel(
menu-events: copy []
insert-event-func 'console-menu func [face event] [
	if same? face cf [
		switch event/type [
			alt-down [append menu-events 'menu print "menu"]
			menu [append menu-events event/picked print ["picked" event/picked]]
		]
	]
	none
]
menu-pick: func [keys [string!]] [
	clear menu-events
	xdotool "mousemove 585 320 mousedown 3"
	pump-until [not empty? menu-events]
	xdotool rejoin ["key " keys]
	pump-until [1 < length? menu-events]
	xdotool "mouseup 3"
]
)qel";

// Select All then Copy puts every line of the console (the prints up to the pick included) on the
// system clipboard, where another program reads it.
TEST(GtkConsoleMenu, SelectAllThenCopy) {
  EXPECT_EQ(output_of(kConsoleMenu + R"qel(
xdotool {type --delay 10 '6 * 7'} xdotool {key Return} run-lines 1
menu-pick "Up Return"
menu-pick "Down Return"
print mold others-clipboard
)qel"),
            "start\n== 42\n\">> 6 * 7\"\n\"== 42\"\nmenu\npicked select-all\nmenu\npicked copy\n"
            "{start^/>> 6 * 7^/== 42^/\">> 6 * 7\"^/\"== 42\"^/menu^/picked select-all}\n");
}

// Paste enters another program's clipboard text into the input line being read; Enter ends it.
TEST(GtkConsoleMenu, PasteEntersTheClipboardText) {
  LiveGtkScript script(kConsole + kConsoleMenu + R"qel(
write %in "x: 6 * 7"
call {xclip -verbose -selection clipboard -t UTF8_STRING -i in > /dev/null 2> said}
pump-until [all [exists? %said find read %said "Waiting"]]
print "ready"
print mold t/ask ">> " none false
)qel");
  ASSERT_TRUE(script.child().await("ready\n", kOutputLimit)) << script.child().output() << script.child().errors();
  run_on_display({"/usr/bin/xdotool", "mousemove", "585", "320", "mousedown", "3"});
  ASSERT_TRUE(script.child().await("menu\n", kOutputLimit)) << script.child().output() << script.child().errors();
  run_on_display({"/usr/bin/xdotool", "key", "Down", "Down", "Return"});
  ASSERT_TRUE(script.child().await("picked paste\n", kOutputLimit)) << script.child().output() << script.child().errors();
  run_on_display({"/usr/bin/xdotool", "mouseup", "3", "key", "Return"});
  EXPECT_EQ(script.child().finish(), 0);
  EXPECT_EQ(script.child().errors(), "");
  const std::string& output = script.child().output();
  EXPECT_EQ(output.substr(output.find("ready\n") + 6), "menu\npicked paste\n\"x: 6 * 7\"\n");
}

// The right button in the mouse's copy-and-paste mode: without a selection it pastes another
// program's clipboard text into the input line being read; with one (a drag over the third line,
// "== 42") it copies it to the system clipboard and clears it; no menu opens. With the mode off the
// context menu opens instead (Select All picked from it), and the selection (the second line) is
// not copied.
TEST(GtkConsoleMenu, RightButtonCopiesAndPastesInMouseMode) {
  EXPECT_EQ(output_of(R"qel(
ctx/cfg: [mouse-paste? true]
ctx/toggle-mouse-mode
write %in "6 * 7"
call {xclip -verbose -selection clipboard -t UTF8_STRING -i in > /dev/null 2> said}
pump-until [all [exists? %said find read %said "Waiting"]]
xdotool "mousemove 585 320 click 3"
xdotool {key Return}
run-lines 1
; a drag reads the lines where they were last painted: the new ones are painted first; the
; pointer keeps away from the scroll bar at the right edge (a press there is the bar's own)
drag-over: func [n [integer!] /local y] [
	t/refresh/force
	pump-until [t/line-y = (t/line-h * ((length? t/lines) - 1))]
	y: 300 + (n - 1 * t/line-h) + to integer! t/line-h / 2
	xdotool rejoin ["mousemove 492 " y " mousedown 1 mousemove 700 " y " mouseup 1"]
	pump-until [all [t/mouse-up? 4 = length? t/selects]]
]
drag-over 3
print mold t/selects
xdotool "mousemove 585 320 click 3"
pump-until [empty? t/selects]
print mold others-clipboard
)qel" + kConsoleMenu + R"qel(
ctx/cfg: [mouse-paste? false]
ctx/toggle-mouse-mode
drag-over 2
menu-pick "Up Return"
print mold reduce [menu-events others-clipboard t/selects/3 = length? t/lines]
)qel"),
            "start\n== 42\n\">> 6 * 7\"\n\"== 42\"\n[3 1 3 6]\n\"== 42\"\nmenu\npicked select-all\n"
            "[[menu select-all] \"== 42\" true]\n");
}

// With the international layout a dead key composes through the input method (ime events while
// it shows, then the character as key) and AltGr types its character without Control (its own
// press is the right Alt's, a modifier's: no key event); Ctrl+C from the terminal that started
// the program cancels the read as Escape would.
TEST(GtkConsoleKeys, CompositionsAltGrAndCtrlC) {
  LiveGtkScript script(kConsole + R"qel(
records-of: func [types] [collect [foreach r records [if find types r/1 [keep/only r]]]]
insert-event-func 'console-ime func [face event] [
	if all [same? face cf event/type = 'ime] [append/only records reduce ['ime event/picked]]
	none
]
print "ready"
answer: t/ask ">> " none false
print mold reduce [answer = "éä" records-of [ime key]]
print "asking"
print mold t/ask ">> " none false
)qel");
  ASSERT_TRUE(script.child().await("ready\n", kOutputLimit)) << script.child().output() << script.child().errors();
  run_on_display({"/usr/bin/setxkbmap", "-layout", "us", "-variant", "intl"});
  run_on_display({"/usr/bin/xdotool", "key", "--delay", "20", "dead_acute", "e", "ISO_Level3_Shift+q", "Return"});
  // GTK reads the layout when it handles the events, so the layout stays until they are handled.
  ASSERT_TRUE(script.child().await("asking\n", kOutputLimit)) << script.child().output() << script.child().errors();
  run_on_display({"/usr/bin/setxkbmap", "-layout", "us"});
  script.child().send_signal(SIGINT);
  EXPECT_EQ(script.child().finish(), 0);
  const std::string& output = script.child().output();
  EXPECT_EQ(output.substr(output.find("ready\n") + 6),
            "[true [[ime \"´\"] [ime \"\"] [key #\"é\" []] [key #\"ä\" []] [key #\"^M\" []]]]\nasking\n"
            "\"^[\"\n");
}

}  // namespace
}  // namespace qel::testing
