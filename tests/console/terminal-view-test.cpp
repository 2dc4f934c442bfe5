// terminal-view-test.cpp: the terminal on screen: the font's measures and the console's size,
// scrolling by rows, pages, the wheel and the thumb, painting the visible lines with the
// selection and the caret, zoom, resizing and clearing the screen.
#include "tests/console/terminal-fixture.h"

namespace qel::testing {
namespace {

using TerminalViewTest = TerminalTest;

// The 11-point font: 77 pixels for ten characters, rows of 17.6 taken as 18.
TEST_F(TerminalViewTest, TheFontIsMeasuredIntoTheConsolesSize) {
  start_console();
  EXPECT_EQ(qel_mold("reduce [round/to t/char-width 0.001 t/line-h (t/box/tabs / t/char-width) system/console/size t/page-cnt]"),
            "[7.8 18 4.0 40x10 10]");
  EXPECT_EQ(qel_mold("reduce [t/box/size t/box/line-spacing gui-console-ctx/caret/size gui-console-ctx/console/color]"),
            "[320x180 18 1x18 252.252.252]");
}

// 30 one-row lines on a page of 10: the view ends at the last row; the wheel, pages and rows
// move it, never past either end.
TEST_F(TerminalViewTest, ScrollingMovesTheViewByRows) {
  start_console();
  EXPECT_EQ(qel_mold("repeat i 30 [print i] s: gui-console-ctx/scroller reduce [t/top s/position s/max-size s/page-size]"),
            "[21 21 39 10]");
  const struct {
    const char* event;
    const char* view;  // top, scroll-y and the scroller's position after it
  } steps[] = {
      {"wheel 2.0", "[15 0 15]"},       {"page-down 0", "[25 0 25]"}, {"down 0", "[26 0 26]"},
      {"down 0", "[27 0 27]"},          {"down 0", "[28 0 28]"},      {"down 0", "[29 0 29]"},
      {"down 0", "[30 0 30]"},          {"down 0", "[30 0 30]"},      {"wheel -0.5", "[30 0 30]"},
      {"wheel 0.5", "[29 0 29]"},       {"wheel 1.0", "[26 0 26]"},   {"page-up 0", "[16 0 16]"},
      {"track 3", "[3 0 3]"},           {"up 0", "[2 0 2]"},          {"up 0", "[1 0 1]"},
      {"up 0", "[1 0 1]"},              {"wheel 9.0", "[1 0 1]"},     {"track 60", "[30 0 30]"},
  };
  for (const auto& step : steps)
    EXPECT_EQ(qel_mold(std::string("t/scroll scroll-event '") + step.event + " reduce [t/top t/scroll-y s/position]"),
              step.view)
        << step.event;
}

// A line of three rows scrolls a row at a time: the top line is shown from a lower row.
TEST_F(TerminalViewTest, ScrollingWalksThroughTheRowsOfALine) {
  start_console();
  ASSERT_EQ(qel_mold(R"(print "head" print append/dup copy "" "m" 123 repeat i 20 [print i]
      t/top: 3 t/scroll-y: 0 s: gui-console-ctx/scroller s/position: 5 reduce [pick t/nlines 2 t/line-cnt])"),
            "[3 24]");
  const char* const ups[] = {"[2 -36 4]", "[2 -18 3]", "[2 0 2]", "[1 0 1]", "[1 0 1]"};
  for (const char* view : ups) EXPECT_EQ(qel_mold("t/scroll-lines 1 reduce [t/top t/scroll-y s/position]"), view);
  EXPECT_EQ(qel_mold("t/top: 2 t/scroll-y: -36 s/position: 4 t/scroll-lines -1 reduce [t/top t/scroll-y s/position]"),
            "[3 0 5]");
  EXPECT_EQ(qel_mold("t/scroll-lines -1 reduce [t/top t/scroll-y s/position]"), "[4 0 6]");
}

// Painting at the end of 30 lines draws lines 21-30, a row apart, and measures nothing anew.
TEST_F(TerminalViewTest, PaintingDrawsTheVisibleLines) {
  start_console();
  ASSERT_EQ(qel_mold(R"(drawn: copy []
      system/view/platform/draw-face: func [face [object!] cmds [block!]] [
        append/only drawn reduce [cmds/1 cmds/2 cmds/3 cmds/4 copy cmds/5/text]
      ]
      repeat i 30 [print i] none)"),
            "none");
  EXPECT_EQ(qel_mold("t/paint reduce [length? drawn first drawn last drawn t/line-y t/screen-cnt t/line-cnt]"),
            R"([10 [pen 0.0.0 text 3x0 "21"] [pen 0.0.0 text 3x162 "30"] 162 10 30])");
  EXPECT_EQ(qel_mold("clear drawn t/paint/dry length? drawn"), "0");
  // a line of hidden input paints its prompt, then a star for each character typed
  EXPECT_EQ(qel_mold(R"(input: copy "PIN> " t/add-line input t/line: tail input t/set-flag true append input "4711"
      clear drawn t/paint reduce [pick t/flags length? t/flags last last drawn last t/lines])"),
            R"([6 "PIN> ****" "PIN> 4711"])");
}

// With color? on, each painted line is coloured by the terminal's theme: its box holds the
// line's style ranges as the line is drawn; the theme serves highlight/add-styles as it is.
TEST_F(TerminalViewTest, ColouringPaintsTheSyntaxStylesOfEachLine) {
  start_console();
  EXPECT_EQ(qel_mold(R"(s: copy [] highlight/add-styles {print 'abc "s"} s t/theme s)"),
            "[7x4 0.0.255 bold 12x3 120.120.61]");
  ASSERT_EQ(qel_mold(R"(styled: copy []
      system/view/platform/draw-face: func [face [object!] cmds [block!]] [
        append/only styled copy cmds/5/data
      ]
      print "x: 2x3" none)"),
            "none");
  EXPECT_EQ(qel_mold("t/paint last styled"), "[]");
  EXPECT_EQ(qel_mold("t/color?: true clear styled t/paint last styled"), "[1x2 0.0.255 4x3 255.0.0]");
}

// A painted line is measured again: after a resize unwraps it, line-cnt and the scroller's range
// follow, and the position stays on the row the view starts at.
TEST_F(TerminalViewTest, RepaintingCorrectsTheRowsOfVisibleLines) {
  start_console();
  ASSERT_EQ(qel_mold(R"(repeat i 20 [print i] repeat i 5 [print append/dup copy "" "w" 60]
      s: gui-console-ctx/scroller reduce [t/line-cnt t/top s/position s/max-size])"),
            "[30 21 21 39]");
  EXPECT_EQ(qel_mold("t/resize 640x180 t/paint reduce [t/line-cnt t/top s/position s/max-size]"), "[25 21 21 34]");
  // the position is the view's first row: scrolling up reaches the first line at position 1
  EXPECT_EQ(qel_mold("loop 20 [t/scroll-lines 1] reduce [t/top t/scroll-y s/position]"), "[1 0 1]");
}

// The selection's part of each line: ends in either order, indices past a line's end safe.
TEST_F(TerminalViewTest, SelectionsMarkTheirPartOfEachLine) {
  start_console();
  ASSERT_EQ(qel_mold(R"(foreach s ["alpha" "bravo" "charlie" "delta"] [print s]
      marks: func [sel /local styles] [
        append clear t/selects sel
        collect [repeat n 4 [styles: copy [] t/mark-selects styles n keep/only styles]]
      ] none)"),
            "none");
  const struct {
    const char* selects;
    const char* marks;
  } rows[] = {
      {"[2 3 4 4]", "[[] [3x3 backdrop 128.128.128.128] [1x7 backdrop 128.128.128.128] [1x3 backdrop 128.128.128.128]]"},
      {"[4 4 2 3]", "[[] [3x3 backdrop 128.128.128.128] [1x7 backdrop 128.128.128.128] [1x3 backdrop 128.128.128.128]]"},
      {"[3 2 3 6]", "[[] [] [2x4 backdrop 128.128.128.128] []]"},
      {"[3 6 3 2]", "[[] [] [2x4 backdrop 128.128.128.128] []]"},
      {"[2 3 2 3]", "[[] [] [] []]"},
      {"[1 1]", "[[] [] [] []]"},
      {"[2 40 3 90]", "[[] [] [1x89 backdrop 128.128.128.128] []]"},
  };
  for (const auto& row : rows) EXPECT_EQ(qel_mold(std::string("marks ") + row.selects), row.marks) << row.selects;
}

// The caret stands at the input's caret while a line is read, or goes (hidden) when that lies
// below; without the focus it stands there unlit.
TEST_F(TerminalViewTest, TheCaretFollowsTheInput) {
  start_console();
  EXPECT_EQ(qel_mold(R"(print "x" input: copy ">> abc" t/add-line input t/line: skip input 3 t/pos: 3 t/ask?: true
      t/line-pos: length? t/lines t/paint c: gui-console-ctx/caret reduce [c/offset = as-point2D 3 + (6 * 7.7) t/line-y t/line-y c/enabled?])"),
            "[true 18 true]");
  EXPECT_EQ(qel_mold("t/scroll-y: 200 t/update-caret reduce [c/enabled? c/visible?]"), "[false false]");
  EXPECT_EQ(qel_mold("t/scroll-y: 0 gui-console-ctx/focused?: false c/enabled?: false t/update-caret "
                     "reduce [c/enabled? c/visible? c/offset/y]"),
            "[false true 18.0]");
  // output printed while the line is read stands below the input line (the next key moves the
  // input under it): the caret stays on the input line, not in the last line painted
  EXPECT_EQ(qel_mold(R"(print "o1" print "o2" t/paint reduce [c/offset = as-point2D 3 + (6 * 7.7) 18 c/visible?])"),
            "[true true]");
}

// The console face's timer gives an enabled caret its blink back and pays owed redraws; the
// caret's own timer switches it between its colour and a nearly invisible white.
TEST_F(TerminalViewTest, TimersBlinkTheCaretAndFlushRedraws) {
  start_console();
  EXPECT_EQ(qel_mold(R"(ctx: gui-console-ctx c: ctx/caret c/enabled?: true c/rate: none print "x" clear headless/log
      answer: ctx/console/actors/on-time ctx/console make event! [type: 'time]
      reduce [answer c/rate t/redraw-cnt calls-of 'redraw])"),
            "[done 2 0 1]");
  EXPECT_EQ(qel_mold(R"(blink: does [c/actors/on-time c make event! [type: 'time] c/color]
      reduce [blink blink c/rate])"),
            "[255.255.255.254 0.0.0.1 2]");
}

// Ctrl and the wheel step the font by a point within 6 to 72; a chosen font is held to them.
TEST_F(TerminalViewTest, ZoomStepsTheFontWithinItsRange) {
  start_console();
  const struct {
    const char* code;
    const char* outcome;  // the font's size and the console's columns
  } rows[] = {
      {"zoom-by 1", "[12 37]"},
      {"zoom-by -1", "[11 40]"},
      {"t/box/font/size: 72 zoom-by 1", "[72 40]"},
      {"t/zoom t/box/font zoom-by 1", "[72 6]"},
      {"t/box/font/size: 6 t/zoom t/box/font zoom-by -1", "[6 73]"},
      {"t/zoom make font! [name: \"Mono\" size: 4] reduce [t/box/font/size system/console/size/x]", "[6 73]"},
      {"t/zoom make font! [name: \"Mono\" size: 100] reduce [t/box/font/size system/console/size/x]", "[72 6]"},
  };
  ASSERT_EQ(qel_mold(R"(zoom-by: func [step] [
        gui-console-ctx/console/actors/on-wheel gui-console-ctx/console make event! [type: 'wheel picked: step flags: [control]]
        reduce [t/box/font/size system/console/size/x]
      ] none)"),
            "none");
  for (const auto& row : rows) EXPECT_EQ(qel_mold(row.code), row.outcome) << row.code;
}

// Sizes too small for a character are held to one; before a font is measured nothing divides.
TEST_F(TerminalViewTest, TinyResizesKeepOneCharacter) {
  start_console();
  for (const char* size : {"10x10", "0x0", "-5x-5"})
    EXPECT_EQ(qel_mold(std::string("t/resize ") + size + " t/adjust-console-size " + size +
                       " repeat i 3 [print i] t/paint reduce [system/console/size t/page-cnt 0 < first t/box/size]"),
              "[1x1 1 true]")
        << size;
  EXPECT_EQ(qel_mold(R"(system/console/size: 3x3 fresh: make-terminal gui-console-ctx
      fresh/resize 300x300 fresh/adjust-console-size 300x300 reduce [system/console/size fresh/page-cnt fresh/box/size])"),
            "[3x3 0 none]");
}

// Clearing the screen leaves the input line as it stands, the caret where it was; a hidden
// input stays hidden.
TEST_F(TerminalViewTest, CleanLeavesTheInputLine) {
  start_console();
  EXPECT_EQ(qel_mold(R"(repeat i 30 [print i] input: copy ">> " t/add-line input t/line: skip input 3 append input "ab"
      t/pos: 1 t/ask?: true t/line-pos: length? t/lines
      t/clean reduce [t/lines t/line-pos t/top t/line-cnt gui-console-ctx/scroller/position t/pos t/full?])"),
            R"([[">> ab"] 1 1 1 1 1 false])");
  EXPECT_EQ(qel_mold(R"(t/set-flag true t/clean t/flags)"), "make vector! [4]");
  expect_sound_buffer();
}

}  // namespace
}  // namespace qel::testing
