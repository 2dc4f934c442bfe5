// terminal-selection-test.cpp: the GUI terminal's selection, mouse, clipboard and input-method
// composition, the console face's input actors, and the terminal's and console's field order.
#include "tests/console/terminal-input-fixture.h"

namespace qel::testing {
namespace {

using TerminalSelectionTest = TerminalInputTest;

// Lines 2-5 hold "alpha" "bravo" "charlie" "delta" (line 1 is "start"): rows of 18 pixels from
// the top, index i of a line at x = 3 + (i - 1) x 7.7.
constexpr std::string_view kFourLines = R"q(foreach w ["alpha" "bravo" "charlie" "delta"] [print w]
    line3-index3: 19x42 line5-index4: 26x76 none)q";

// A drag selects from the anchor to the moving end, either way; Ctrl+C copies the span. The
// pointer's leaving the face (its point then on the screen, far below the face) moves nothing. A
// click without movement selects nothing and Ctrl+C copies the input; Ctrl+X without a selection
// cuts the whole input.
TEST_F(TerminalSelectionTest, DraggedTextIsCopied) {
  ASSERT_EQ(qel_mold(kFourLines), "none");
  const char* const drags[] = {
      "[mouse 'down line3-index3 mouse 'over line5-index4 mouse 'up line5-index4]",
      "[mouse 'down line5-index4 mouse 'over 30x60 mouse 'over line3-index3 mouse 'up line3-index3]",
      "[mouse 'down line3-index3 mouse 'over line5-index4 make event! [type: 'over offset: 800x342 face: cf "
      "flags: [away down]] mouse 'up line5-index4]",
  };
  for (const char* drag : drags) {
    EXPECT_EQ(qel_mold(std::string("edit compose [\"in\" (reduce ") + drag +
                       R"q() [#"^C" control]] reduce [read-clipboard length? t/selects])q"),
              R"q(["avo^/charlie^/del" 4])q")
        << drag;
  }
  EXPECT_EQ(qel_mold(R"q(edit compose ["in" (reduce [mouse 'down line3-index3 mouse 'up line3-index3]) [#"^C" control]]
      reduce [read-clipboard t/selects])q"),
            R"q(["in" []])q");
  EXPECT_EQ(qel_mold(R"q(edit ["cut me" [#"^X" control] snap] reduce [read-clipboard seen])q"),
            R"q(["cut me" [["" 0]]])q");
}

// A selection outside the input is copied but never changed: typing, Delete and Ctrl+X act on
// the input alone; a selection over the prompt and the input deletes the input's part only.
TEST_F(TerminalSelectionTest, OnlyTheInputIsEverDeleted) {
  ASSERT_EQ(qel_mold(kFourLines), "none");
  EXPECT_EQ(qel_mold(R"q(drag: reduce [mouse 'down line3-index3 mouse 'over line5-index4 mouse 'up line5-index4]
      edit compose ["x" (drag) "y" snap (drag) [delete] snap (drag) [#"^X" control] snap]
      reduce [seen read-clipboard copy/part at t/lines 2 4])q"),
            R"q([[["xy" 2] ["xy" 2] ["xy" 2]] "avo^/charlie^/del" ["alpha" "bravo" "charlie" "delta"]])q");
  // from the prompt's start to after "ab" on the input line, the row after the buffer's lines
  EXPECT_EQ(qel_mold(R"q(clear seen y: 18 * (length? t/lines) + 8
      edit compose ["abc" (reduce [mouse 'down as-pair 3 y mouse 'over as-pair 42 y mouse 'up as-pair 42 y]) [#"^H"] snap]
      seen)q"),
            R"q([["c" 0]])q");
}

// Shift with the caret keys selects in the input; typing over it and undoing bring it back.
TEST_F(TerminalSelectionTest, ShiftSelectsInTheInput) {
  EXPECT_EQ(qel_mold(R"q(edit ["abcd" [left shift] [left shift] (append/only seen copy t/selects) "X" snap
      [#"^Z" control] [#"^Z" control] snap] seen)q"),
            R"q([[2 8 2 6] ["abX" 3] ["abcd" 4]])q");
}

// Pasted lines are entered one read at a time, each by the Enter checks; the last piece waits.
TEST_F(TerminalSelectionTest, PastedLinesAreEnteredOneByOne) {
  EXPECT_EQ(qel_mold(R"q(write-clipboard "x: 5^/y: x * 2^/print y" run-keys [[#"^V" control]])q"),
            R"q([">> x: 5" "== 5" ">> y: x * 2" "== 10" ">> print y"])q");
  EXPECT_EQ(qel_mold("reduce [system/console/history t/line]"), R"q([["y: x * 2" "x: 5"] "print y"])q");
  // a hidden read takes a pasted line, which stays out of the history
  EXPECT_EQ(qel_mold(R"q(clear system/console/history write-clipboard "4711^/"
      reduce [edit/prompt/hide [[insert shift]] "PIN> " system/console/history t/clipboard])q"),
            R"q(["4711" [] none])q");
  // an empty line and a repeat are not remembered either
  EXPECT_EQ(qel_mold(R"q(write-clipboard "a: 1^/^/a: 1^/a: 1^/" run-keys [[#"^V" control]] system/console/history)q"),
            R"q(["a: 1"])q");
}

// A file list pastes as its molded block; an image or an empty clipboard pastes nothing.
TEST_F(TerminalSelectionTest, WhatThePasteTakes) {
  EXPECT_EQ(qel_mold(R"q(write-clipboard reduce [%a.txt %b.txt] edit ["x" [#"^V" control]])q"), R"q("x[%a.txt %b.txt]")q");
  EXPECT_EQ(qel_mold(R"q(write-clipboard make image! 2x2 edit ["x" [#"^V" control]])q"), R"q("x")q");
  EXPECT_EQ(qel_mold(R"q(write-clipboard "" edit ["x" [#"^V" control]])q"), R"q("x")q");
  // no line is read: a paste changes nothing
  EXPECT_EQ(qel_mold(R"q(write-clipboard "zz" reduce [t/paste t/line])q"), R"q([false "x"])q");
}

// A long paste runs its lines in order; the last one waits in the input, even after a line end.
TEST_F(TerminalSelectionTest, ALongPasteRunsInOrder) {
  const int lines = bulk(1000, 150);
  EXPECT_EQ(qel_mold("text: copy {zqn: 0^/} loop " + std::to_string(lines - 1) +
                     R"q( [append text {zqn: zqn + 1^/}] write-clipboard text
      run-keys [[#"^V" control]] zqn)q"),
            std::to_string(lines - 2));
  EXPECT_EQ(qel_mold("t/line"), R"q("zqn: zqn + 1")q");
}

// Compositions show in the input until the next key, which takes them out before it acts.
TEST_F(TerminalSelectionTest, CompositionsShowUntilTheNextKey) {
  EXPECT_EQ(qel_mold(R"q(edit ["ab" [ime "ka"] snap [ime "か"] snap #"か" snap]
      reduce [seen/1 seen/2/2 seen/3/2 seen/2/1 = "abか" seen/3/1 = "abか" t/ime-open?])q"),
            R"q([["abka" 4] 3 3 true true false])q");
  EXPECT_EQ(qel_mold(R"q(clear seen edit ["ab" [left] [ime "ka"] [ime ""] snap "c" snap] seen)q"),
            R"q([["ab" 1] ["acb" 2]])q");
}

// The console face's actors: Alt+A selects everything up to the last line's end (output that
// arrived while reading included); with mouse-paste? the right button copies or pastes.
TEST_F(TerminalSelectionTest, TheConsoleFaceActors) {
  EXPECT_EQ(qel_mold(R"q(alt-a: func [fl] [make event! [type: 'key-down key: #"A" flags: fl face: cf]]
      note: to paren! [append/only seen copy t/selects]
      edit reduce ["ab" to paren! [print "out"] note alt-a [alt shift] note alt-a [alt]] reduce [seen t/selects])q"),
            R"q([[[] []] [1 1 3 4]])q");
  EXPECT_EQ(qel_mold(R"q(right: mouse 'alt-down 5x5 write-clipboard "pasted"
      edit reduce ["1" right to paren! [gui-console-ctx/cfg: [mouse-paste? true]] right])q"),
            R"q("1pasted")q");
  EXPECT_EQ(qel_mold(R"q(edit reduce ["in" mouse 'down 3x0 mouse 'over 40x0 mouse 'up 40x0 right]
      reduce [read-clipboard t/selects])q"),
            R"q(["start" []])q");
  EXPECT_EQ(qel_mold(R"q(reduce [cf/menu same? cf/menu gui-console-ctx/console-menu])q"),
            R"q([["Copy^-Ctrl+C" copy "Paste^-Shift+Ins" paste --- "Select All" select-all] true])q");
}

// A drag held past the top scrolls a row at once and one more at every tick; release stops it.
TEST_F(TerminalSelectionTest, DragScrollingFollowsTheTimer) {
  EXPECT_EQ(qel_mold(R"q(repeat i 30 [print i]
      edit reduce [mouse 'down 10x50 'view mouse 'over 10x-20 'view to paren! [t/on-time] 'view
        mouse 'up 10x-20 to paren! [t/on-time] 'view]
      reduce [seen t/selects/3 t/scrolling])q"),
            "[[[23 23] [22 22] [21 21] [21 21]] 21 0]");
}

// The terminal's 95 fields and the console's, in their order.
TEST_F(TerminalSelectionTest, FieldsAreInTheirOrder) {
  EXPECT_EQ(qel_mold("words-of t"),
            "[lines nlines heights flags selects max-lines full? ask? prin? newline? mouse-up? ime-open? ime-pos "
            "redraw-cnt top line line-pos pos scroll-y line-y line-h char-width page-cnt line-cnt screen-cnt "
            "screen-cnt-saved history hist-idx hist-line hist-pos clipboard clip-buf paste-cnt box undo-stack "
            "redo-stack windows tab-size foreground background select-bg pad-left scrolling scroll-pos color? theme "
            "ask do-ask-loop exit-ask-loop refresh vprin vprint reset-buffer set-flag add-line add-lines "
            "calc-last-line calc-top reset-top update-theme update-cfg adjust-console-size resize scroll zoom "
            "update-caret offset-to-line mouse-to-caret mouse-down mouse-up mouse-move select-to-offset on-time "
            "jump-word select-all select-text move-caret scroll-lines update-scroller process-ime-input "
            "text-selected? copy-selection paste cut undo do-completion fetch-history delete-selected delete-text "
            "clean run-file press-key clear-stack mark-selects paint]");
  EXPECT_EQ(qel_mold("length? words-of t"), "95");
  EXPECT_EQ(qel_mold("words-of cf/actors"),
            "[on-time on-drawing on-scroll on-wheel on-key on-key-down on-ime on-down on-up on-alt-down on-over "
            "on-menu]");
  EXPECT_EQ(qel_mold(R"q(o: gui-console-ctx/owned-faces reduce [same? o/1 cf same? o/2 gui-console-ctx/win
      same? o/3 gui-console-ctx/caret])q"),
            "[true true true]");
}

// Run from the File menu: the line becomes a do of the file and is entered.
TEST_F(TerminalSelectionTest, RunFileEntersADoOfTheFile) {
  EXPECT_EQ(qel_mold(R"q(edit ["ab" (t/run-file %"my script.qel")])q"), R"q({do %"my script.qel"})q");
  EXPECT_EQ(qel_mold("first system/console/history"), R"q({do %"my script.qel"})q");
}

}  // namespace
}  // namespace qel::testing
