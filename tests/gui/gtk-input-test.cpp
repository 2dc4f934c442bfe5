// gtk-input-test.cpp: keys and buttons on a GTK window, as the actors of the prelude's base b
// record them: xdotool types and clicks on the tests' X server.
#include <gtest/gtest.h>

#include <cstdlib>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// The output of the body run after the probe window is shown, b focused.
std::string output_of(const std::string& body) {
  const cases::ChildResult result = run_gtk_script("show-probe\n" + body);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);
  return result.output;
}

// The records after the body, one per line.
std::string records_after(const std::string& body) { return output_of(body + "\nforeach r records [print mold r]"); }

TEST(GtkKeys, KeysAsKeyDownKeyAndKeyUp) {
  EXPECT_EQ(records_after("xdotool {key Home} pump-until [3 <= length? records]"),
            "[key-down home []]\n[key home []]\n[key-up home []]\n");
  // xdotool lets go of the modifier first
  EXPECT_EQ(records_after("xdotool {key shift+b} pump-until [5 <= length? records]"),
            "[key-down left-shift [shift]]\n[key-down #\"B\" [shift]]\n[key #\"B\" [shift]]\n"
            "[key-up left-shift []]\n[key-up #\"B\" []]\n");
  // the keypad with NumLock off gives the words of the keys it stands for
  EXPECT_EQ(records_after("xdotool {key KP_Home} pump-until [3 <= length? records]"),
            "[key-down home []]\n[key home []]\n[key-up home []]\n");
}

// Tab is the focused base's: without the view's own Tab handler (which moves the focus among
// faces itself) the key reaches b, and GTK's focus keys do not move the focus on to a second base.
TEST(GtkKeys, TabStaysWithTheFocusedBase) {
  const cases::ChildResult result = run_gtk_script(
      "append w/pane make face! [type: 'base offset: 0x100 size: 20x20 actors: make object! [on-key-down: "
      "func [f e] [print \"second base\"]]]\nshow-probe remove-event-func 'tab\n"
      "xdotool {key Tab a} pump-until [6 <= length? records] foreach r records [print mold r]");
  EXPECT_EQ(result.output,
            "[key-down #\"^-\" []]\n[key #\"^-\" []]\n[key-up #\"^-\" []]\n"
            "[key-down #\"A\" []]\n[key #\"a\" []]\n[key-up #\"A\" []]\n");
}

// A handler that closes the window: the rest of the key press finds no view and raises nothing.
TEST(GtkKeys, AWindowGoneTakesNoMoreEvents) {
  EXPECT_EQ(records_after("b/actors: make recorder [on-key-down: func [f e] [record f e unview/only w]]\n"
                          "xdotool {key a} pump-until [none? w/state] settle 0.2"),
            "[key-down #\"A\" []]\n");
}

// What `key` reports under Control and Alt: a control character, or no key event at all.
TEST(GtkKeys, ControlAndAltCombinations) {
  EXPECT_EQ(output_of("xdotool {key ctrl+e ctrl+Return ctrl+bracketleft alt+x ctrl+1 Menu}\n"
                      "pump-until [26 <= length? records]\n"
                      "foreach r records [if find [key key-down] r/1 [print mold r]]"),
            "[key-down left-control [control]]\n[key-down #\"E\" [control]]\n[key #\"^E\" [control]]\n"
            "[key-down left-control [control]]\n[key-down #\"^M\" [control]]\n[key #\"^/\" [control]]\n"
            "[key-down left-control [control]]\n[key-down #\"[\" [control]]\n[key #\"^[\" [control]]\n"
            "[key-down left-alt [alt]]\n[key-down #\"X\" [alt]]\n"
            "[key-down left-control [control]]\n[key-down #\"1\" [control]]\n"
            "[key-down none []]\n[key none []]\n");
}

// key-down answering stop keeps the key event (and GTK) from the key.
TEST(GtkKeys, StopOnKeyDownKeepsTheKey) {
  EXPECT_EQ(records_after("b/actors: make recorder [on-key-down: func [f e] [record f e if e/key = #\"Q\" ['stop]]]\n"
                          "xdotool {key q} pump-until [2 <= length? records]"),
            "[key-down #\"Q\" []]\n[key-up #\"Q\" []]\n");
}

// The pointer over b: one `over` as it comes in (every move with all-over), one with away as it
// leaves, at the pointer's place on the screen; the window's focus coming and going: `focus` and
// `unfocus`.
TEST(GtkPointer, OverAwayAndFocus) {
  const std::string body =
      "b/actors: make object! [on-over: func [f e] [append/only records reduce [e/away? e/offset]]]\n"
      "show-probe xdotool {mousemove 700 450} settle 0.1 clear records\n"
      "foreach at [{500 310} {510 320} {700 450}] [xdotool rejoin [{mousemove } at] settle 0.1]\n"
      "pump-until [all [not empty? records first last records]] print mold records\n";
  EXPECT_EQ(run_gtk_script(body).output, "[[false (10, 10)] [true (700, 450)]]\n");
  EXPECT_EQ(run_gtk_script("b/flags: [all-over]\n" + body).output,
            "[[false (10, 10)] [false (20, 20)] [true (700, 450)]]\n");
  EXPECT_EQ(run_gtk_script("w/actors: make object! [on-focus: on-unfocus: func [f e] [append records e/type]]\n"
                           "show-probe pump-until [find records 'focus]\n"
                           "view/no-wait make face! [type: 'window text: \"Other\" offset: 10x10 size: 50x50]\n"
                           "xdotool {search --sync --name ^^Other$ windowfocus --sync} pump-until [find records 'unfocus]\n"
                           "print mold unique records")
                .output,
            "[focus unfocus]\n");
}

TEST(GtkButtons, EachButtonAndItsFlags) {
  EXPECT_EQ(records_after("xdotool {mousemove 520 330 click 3 click 2 click 8 keydown ctrl click 1 keyup ctrl "
                          "click 4 click 5} pump-until [12 <= length? records]"),
            "[alt-down none [alt-down]]\n[alt-up none []]\n[mid-down none [mid-down]]\n[mid-up none []]\n"
            "[aux-down none [aux-down]]\n[aux-up none []]\n[key-down left-control [control]]\n"
            "[down none [down control]]\n[up none [control]]\n[key-up left-control []]\n"
            "[wheel wheel []]\n[wheel wheel []]\n");
  EXPECT_EQ(output_of("xdotool {mousemove 520 330 click --repeat 2 --delay 80 1}\n"
                      "pump-until [4 < length? records] print mold collect [foreach r records [keep r/1]]"),
            "[down up down dbl-click up]\n");
}

// A press's fields, read in the actor and again later from a kept copy of the event; once the
// ring of snapshots came round, its OS fields read none, never another event's.
TEST(GtkButtons, KeptEventsReadTheirOwnFields) {
  EXPECT_EQ(output_of("b/actors: make object! [on-down: func [f e] [append records e print [e/offset "
                      "e/window/text mold e/picked same? f e/face]]]\n"
                      "xdotool {mousemove 497 309 click 1} pump-until [1 = length? records]\n"
                      "first-press: records/1\n"
                      "xdotool {mousemove 520 330 click 1} pump-until [2 = length? records]\n"
                      "print [first-press/offset records/2/offset]\n"
                      "print [same? first-press first-press same? first-press records/2 equal? first-press records/2]\n"
                      "system/view/awake: func [e] [none]\n"
                      "loop 300 [send-event make event! [type: 'key-down face: b key: #\"a\"]]\n"
                      "print mold reduce [first-press/face first-press/offset first-press/type first-press/flags]"),
            "(7, 9) Probe none true\n(30, 30) Probe none true\n(7, 9) (30, 30)\ntrue false true\n"
            "[none none down [down]]\n");
}

// An event's fields stay what they were for the whole actor, whatever it does: a wheel actor that
// moves a panel of 2,000 faces (which paint again at once: 2,000 drawing events, far more than the
// ring of snapshots holds) reads the same picked, offset and face after the move; a key actor that
// closes its window still reads the face and the window the key came to. The panel runs in the
// normal copy only: under the collector's torture mode 300 faces take more than a minute (the
// in-process event-hold test holds an event over a ring of events under torture too).
TEST(GtkButtons, AnActorReadsTheSameFieldsToItsEnd) {
  if (!std::getenv("QEL_GC_TORTURE"))
    EXPECT_EQ(output_of(R"qel(
faces: copy [] loop 2000 [append faces [base 4x4]]
seen: none
win: layout compose/deep [title "Wheel" p: panel 50 [(faces)]]
win/actors: make object! [
	on-wheel: func [f e] [
		seen: reduce [e/picked e/offset e/face/type]
		p/offset: p/offset + 0x1
		append seen reduce [e/picked e/offset e/face/type]
	]
]
view/no-wait win
xdotool "search --sync --onlyvisible --name ^^Wheel$ mousemove --window %1 30 30 click 5"
pump-until [block? seen]
print mold seen
)qel"),
              "[-1.0 (20, 20) panel -1.0 (20, 20) panel]\n");
  EXPECT_EQ(output_of("b/actors: make object! [on-key: func [f e] [unview/only w print [same? e/face b same? e/window w e/key]]]\n"
                      "xdotool {key q} pump-until [none? w/state]"),
            "true true q\n");
}

// Errors and throws in actors are printed, and the input after them is handled as ever.
TEST(GtkButtons, ErrorsInActorsArePrinted) {
  const std::string output = output_of(
      "b/actors: make recorder [on-down: func [f e] [record f e 1 / 0] on-up: func [f e] [record f e throw 'x]]\n"
      "xdotool {mousemove 520 330 click 1 click 1} pump-until [4 = length? records]\n"
      "print length? records");
  EXPECT_NE(output.find("*** Math Error: attempt to divide by zero"), std::string::npos) << output;
  EXPECT_NE(output.find("*** Throw Error: no catch for throw: x"), std::string::npos) << output;
  EXPECT_TRUE(output.ends_with("\n4\n")) << output;
}

// A script's events: at once through pre-translation with their own modifiers (no widget sees
// them), or queued for the loop; events that stand for no input, and faces without a view, send
// nothing.
TEST(GtkSendEvent, AtOnceOrQueued) {
  EXPECT_EQ(output_of("print send-event make event! [type: 'key-down face: b key: #\"k\" flags: [shift]]\n"
                      "print mold records clear records\n"
                      "b/actors: make object! [on-wheel: func [f e] [print mold e/picked]]\n"
                      "send-event make event! [type: 'wheel face: b picked: -3]\n"
                      "b/actors: recorder\n"
                      "print send-event/no-wait make event! [type: 'key face: b key: #\"z\"]\n"
                      "print mold records\n"
                      "pump-until [not empty? records] print mold records clear records\n"
                      "print [send-event make event! [type: 'click face: b] "
                      "send-event/no-wait make event! [type: 'time face: b] "
                      "send-event make event! [type: 'down face: make face! [type: 'base]]]\n"
                      "b/actors: make object! [on-key: func [f e] [print [e/key = #\"^(1F600)\" e/picked]]]\n"
                      "send-event make event! [type: 'key face: b key: #\"^(1F600)\"] b/actors: recorder\n"
                      "loop 3 [send-event/no-wait make event! [type: 'key face: b key: #\"q\"]]\n"
                      "wait 0.2 print length? records\n"
                      "settle 0.2 print do-events/no-wait"),
            "true\n[[key-down #\"K\" [shift]]]\n-3.0\ntrue\n[]\n[[key #\"z\" []]]\nfalse false false\ntrue 128512\n3\nfalse\n");
}

// A kept OS event refuses what a script-made one refuses.
TEST(GtkSendEvent, OsEventsRefuseWhatScriptEventsRefuse) {
  EXPECT_EQ(output_of("b/actors: make object! [on-key-down: func [f e] [append records e]]\n"
                      "xdotool {key a} pump-until [1 = length? records] e: records/1\n"
                      "foreach code [[e/type: 'nope] [e/offset: 1x1] [pick e 20]] [print [mold code "
                      "select try code 'id]]\n"
                      "print e/type"),
            "[e/type: 'nope] not-event-type\n[e/offset: 1x1] bad-path-set\n[pick e 20] out-of-range\nkey-down\n");
}

}  // namespace
}  // namespace qel::testing
