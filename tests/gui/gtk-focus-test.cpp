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
; a loaded machine: the probe takes it until it stays, f1 with it.
show-probe
loop 30 [
	xdotool "search --sync --name ^^Probe$ windowfocus --sync"
	seen: length? log settle 0.3
	if all [seen = length? log 'f1-focus = last log] [break]
]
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

}  // namespace
}  // namespace qel::testing
