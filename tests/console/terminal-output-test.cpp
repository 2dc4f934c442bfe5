// terminal-output-test.cpp: the terminal's output path: prints and prins into lines, the fresh
// line before a prompt, long texts and lines cut to the console's width, the buffer's limit and
// compaction, redraw batching, and the output that arrives while a line is read.
#include "tests/console/terminal-fixture.h"

namespace qel::testing {
namespace {

using TerminalOutputTest = TerminalTest;

// Each row runs after a print, so its first output starts a new line.
TEST_F(TerminalOutputTest, PrintsAndPrinsMakeLines) {
  start_console();
  const struct {
    const char* code;
    const char* lines;
  } rows[] = {
      {R"(print "one" prin "two" prin "three" print "four")", R"(["-" "one" "twothreefour"])"},
      {R"(prin "a^/b" print "c")", R"(["-" "a" "bc"])"},
      {R"(print "x^/y^/")", R"(["-" "x" "y" ""])"},
      {R"(prin "" print "z")", R"(["-" "z"])"},
      {R"(prin "p" print "q^/r")", R"(["-" "pq" "r"])"},
      {R"(print "" print "")", R"(["-" "" ""])"},
  };
  for (const auto& row : rows) {
    const std::string count = std::to_string(std::count(row.lines, row.lines + std::strlen(row.lines), '"') / 2);
    EXPECT_EQ(qel_mold(std::string("print \"-\" ") + row.code + " tail-lines " + count), row.lines) << row.code;
    expect_sound_buffer();
  }
}

// A prompt asks on a fresh line: after a prin, `print ""` closes the open line and adds none.
TEST_F(TerminalOutputTest, APrintOfNothingClosesAnOpenLine) {
  start_console();
  EXPECT_EQ(qel_mold(R"(print "-" prin "abc" print "" reduce [tail-lines 2 t/prin? t/newline?])"),
            R"([["-" "abc"] false true])");
  EXPECT_EQ(qel_mold(R"(print "d" tail-lines 3)"), R"(["-" "abc" "d"])");
  EXPECT_EQ(qel_mold(R"(prin "a^/" print "" tail-lines 3)"), R"(["d" "a" ""])");
  expect_sound_buffer();
}

// The console is 40 characters wide and its box wraps at 41: a line under 30 widths is laid out
// as one wrapped line, a longer one is cut into lines of the width.
TEST_F(TerminalOutputTest, LongLinesAreCutAtThirtyWidths) {
  start_console();
  EXPECT_EQ(qel_mold(R"(print append/dup copy "" "a" 1199 reduce [length? t/lines last t/nlines length? last t/lines])"),
            "[1 30 1199]");
  EXPECT_EQ(qel_mold(R"(print append/dup copy "" "b" 1200 n: 0 foreach s next t/lines [if 40 = length? s [n: n + 1]] reduce [length? t/lines n])"),
            "[31 30]");
  expect_sound_buffer();
}

// A text of 100,001 characters keeps its first 90,000 and last 10,000 around "...", each cut into
// lines of the width when it is 30 widths or more (under torture, at 1,000 columns, the last
// 10,000 stay one line).
TEST_F(TerminalOutputTest, VeryLongTextsKeepTheirEnds) {
  start_console();
  const int cols = bulk(40, 1000);
  const std::string lines = bulk<std::string>("2501", "92"), last = bulk<std::string>("40", "10000");
  EXPECT_EQ(qel_mold("system/console/size/x: " + std::to_string(cols) + R"(
      s: head clear skip append/dup copy "" "1234567890" 10001 100001 print s
      k: 90000 / system/console/size/x
      reduce [length? t/lines pick t/lines k + 1 copy/part first t/lines 12 copy/part pick t/lines k + 2 3 length? last t/lines])"),
            "[" + lines + R"( "..." "123456789012" "234" )" + last + "]");
  expect_sound_buffer();
}

// A console of no width cuts nothing.
TEST_F(TerminalOutputTest, OutputAtNoWidthIsAddedUncut) {
  start_console();
  EXPECT_EQ(qel_mold(R"(system/console/size: 0x0 print append/dup copy "" "w" 2000 length? last t/lines)"), "2000");
  expect_sound_buffer();
}

// A 10 MB text keeps 100,005 characters, cut into lines; 200,000 prins of one character stay
// in lines of at most 30 widths, so no redraw lays out an ever longer line. (Under torture: 200 KB
// at 1,000 columns, and 150 prins at 4.)
TEST_F(TerminalOutputTest, HugeTextsAndEndlessPrinsStayBounded) {
  start_console();
  EXPECT_EQ(qel_mold(bulk<std::string>("system/console/size/x: 40 reps: 1000000", "system/console/size/x: 1000 reps: 20000") +
                     R"( print append/dup make string! 10 * reps "abcdefghij" reps
      n: 0 foreach s t/lines [n: n + length? s]
      reduce [length? t/lines n pick t/lines 90000 / system/console/size/x + 1])"),
            bulk("[2501 100003 \"...\"]", "[92 100003 \"...\"]"));
  EXPECT_EQ(qel_mold(bulk<std::string>("cols: 40 prins: 200000", "cols: 4 prins: 150") + R"(
      system/console/size/x: cols t/clean print "" loop prins [prin "x"]
      n: 0 most: 0 foreach s next t/lines [n: n + length? s most: max most length? s]
      reduce [n = prins most <= (30 * cols) t/prin? (length? t/lines) > 2])"),
            "[true true true true]");
  expect_sound_buffer();
}

// max-lines 4: the newest four stay, and the storage never holds 8 entries: dropping advances
// the series, and they are compacted once 4 dropped entries lie before them.
TEST_F(TerminalOutputTest, AFullBufferDropsItsOldestLines) {
  start_console();
  EXPECT_EQ(qel_mold(R"(t/max-lines: 4 most: 0
      foreach c "pqrstuvw" [print form c most: max most length? head t/lines]
      reduce [t/lines t/full? t/line-cnt most < 8])"),
            R"([["t" "u" "v" "w"] true 4 true])");
  expect_sound_buffer();
  EXPECT_EQ(qel_mold(R"(loop 5 [print "x" most: max most length? head t/lines]
      reduce [most < 8 length? head t/lines length? head t/nlines length? head t/heights length? head t/flags])"),
            "[true 5 5 5 5]");
  expect_sound_buffer();
}

// Changing max-lines brings it into force at once: a lower limit drops the oldest lines, a
// higher one lets the buffer grow again.
TEST_F(TerminalOutputTest, ANewLimitTakesEffectAtOnce) {
  start_console();
  EXPECT_EQ(qel_mold(R"(repeat i 50 [print i]
      t/update-cfg t/box/font [buffer-lines 20]
      reduce [length? t/lines first t/lines last t/lines t/full? t/line-cnt t/top])"),
            R"([20 "31" "50" true 20 11])");
  expect_sound_buffer();
  EXPECT_EQ(qel_mold(R"(t/update-cfg t/box/font [buffer-lines 100] print "51" reduce [length? t/lines t/full?])"),
            "[21 false]");
  // set directly, the limit holds from the next line
  EXPECT_EQ(qel_mold(R"(t/max-lines: 5 print "52" reduce [t/lines t/full?])"), R"([["48" "49" "50" "51" "52"] true])");
  expect_sound_buffer();
}

// Output while a line is read drops old lines: the input line's index and the selection follow,
// so the next key still edits the input line.
TEST_F(TerminalOutputTest, DroppedLinesMoveTheInputLineAndSelection) {
  start_console();
  EXPECT_EQ(qel_mold(R"(t/max-lines: 5
      foreach s ["L1" "L2" "L3" "L4"] [print s]
      input: copy ">> " t/add-line input t/line: skip input 3 t/line-pos: length? t/lines t/ask?: true
      append input "ab"
      append t/selects [5 1 5 3]
      print "o1" print "o2" print "o3"
      reduce [t/line-pos t/lines t/selects same? pick t/lines t/line-pos head t/line])"),
            R"([2 ["L4" ">> ab" "o1" "o2" "o3"] [2 1 2 3] true])");
  // a selection whose line falls off goes
  EXPECT_EQ(qel_mold(R"(append clear t/selects [1 1 2 2] print "o4" t/selects)"), "[]");
  expect_sound_buffer();
}

// A print forces a redraw after 21 counted ones, so 100 prints redraw 4 times and leave 12
// owed; the console's timer pays them.
TEST_F(TerminalOutputTest, RedrawsAreBatched) {
  if (collector_torture()) GTEST_SKIP() << "its counts need 1,100 prints";
  start_console();
  EXPECT_EQ(qel_mold(R"(t/redraw-cnt: 0 clear headless/log loop 100 [print "x"] reduce [calls-of 'redraw t/redraw-cnt])"),
            "[4 12]");
  EXPECT_EQ(qel_mold(R"(t/on-time reduce [calls-of 'redraw t/redraw-cnt])"), "[5 0]");
  EXPECT_EQ(qel_mold(R"(t/on-time calls-of 'redraw)"), "5");
  // 1,001 prins force one
  EXPECT_EQ(qel_mold(R"(clear headless/log loop 1002 [prin "y"] calls-of 'redraw)"), "1");
}

// Control characters are kept in the line (they are painted as nothing): carets and selections
// count them.
TEST_F(TerminalOutputTest, ControlCharactersStayInTheLine) {
  start_console();
  EXPECT_EQ(qel_mold(R"(print "a^(1B)b^(07)c" s: last t/lines reduce [length? s index? find s #"c"])"), "[5 5]");
  EXPECT_EQ(qel_mold(R"(styles: copy [] append t/selects reduce [n: length? t/lines 2 n 6] t/mark-selects styles n styles)"),
            "[2x4 backdrop 128.128.128.128]");
}

// Before the console face has a window, output is not the terminal's; while the window is
// hidden, output shows it.
TEST_F(TerminalOutputTest, OutputNeedsTheWindowAndShowsIt) {
  EXPECT_EQ(qel_mold(R"(ctx: make-gui-console ctx/add-gui-print print "early" ctx/terminal/lines)"), "[]");
  EXPECT_EQ(qel_mold(R"(append ctx/win/pane reduce [ctx/console ctx/caret] ctx/win/visible?: false
      view/flags/no-wait ctx/win [resize] ctx/console/init ctx/terminal/update-cfg ctx/font none
      print "late" reduce [ctx/terminal/lines ctx/win/visible?])"),
            R"([["late"] true])");
}

// Printing inside a runaway recursion ends in a catchable stack overflow; what was printed stays.
TEST_F(TerminalOutputTest, RunawayRecursionThatPrintsOverflowsCleanly) {
  if (collector_torture()) GTEST_SKIP() << "it prints thousands of lines before the stacks run out";
  start_console();
  EXPECT_EQ(qel_mold(R"(f: func [n] [print n f n + 1] e: try [f 1] reduce [e/id 100 < length? t/lines integer? load last t/lines])"),
            "[stack-overflow true true]");
  EXPECT_EQ(qel_mold(R"(print e to logic! find t/lines "*** Internal Error: stack overflow")"), "true");
  expect_sound_buffer();
}

}  // namespace
}  // namespace qel::testing
