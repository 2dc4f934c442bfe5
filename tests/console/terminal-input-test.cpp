// terminal-input-test.cpp: reading a line in the GUI console: typing and Enter through the
// console engine, Escape, the line flag after a read, word keys, undo and redo, the history,
// hidden input, keys that scroll or are bound to nothing, output while a line is read, and Tab
// completion.
#include "tests/console/terminal-input-fixture.h"

namespace qel::testing {
namespace {

using TerminalReadTest = TerminalInputTest;

// Lines typed into the engine's loop, each followed by Enter: the newest lines after them, and
// the history.
TEST_F(TerminalReadTest, TypedLinesAreEvaluated) {
  const struct {
    const char* keys;
    const char* lines;
  } rows[] = {
      {R"q("6 * 7" #"^M")q", R"q([">> 6 * 7" "== 42" ">> "])q"},
      {R"q({prin "abc"} #"^M")q", R"q([{>> prin "abc"} "abc" ">> "])q"},
      // the read ends the line, so no empty line comes before the next prompt
      {R"q({prin "x" ask "q? " comment 0} #"^M" "a" #"^M")q", R"q([{>> prin "x" ask "q? " comment 0} "xq? a" ">> "])q"},
      // an open block asks for more under the cue; the loaded block keeps its line break, and
      // the history keeps its two lines as one entry
      {R"q("[" #"^M" "5]" #"^M")q", R"q([">> [" "[    5]" "== [" "    5" "]" ">> "])q"},
      {R"q("zq" #"^[")q", R"q([">> zq^[" "(escape)" ">> "])q"},
      {R"q(#"^M")q", R"q([">> " ">> "])q"},
  };
  for (const auto& row : rows) EXPECT_EQ(qel_mold(std::string("run-keys [") + row.keys + "]"), row.lines) << row.keys;
  EXPECT_EQ(qel_mold("system/console/history"), R"q(["[^/5]" "a" {prin "x" ask "q? " comment 0} {prin "abc"} "6 * 7"])q");
  expect_sound_buffer();
}

// The history keeps no repeat of its newest entry; Up and Down browse it, the edited input
// comes back at the bottom and the oldest entry stays at the top.
TEST_F(TerminalReadTest, UpAndDownBrowseTheHistory) {
  ASSERT_EQ(qel_mold(R"q(run-keys ["1 + 1" #"^M" "1 + 1" #"^M" "1+1" #"^M"] system/console/history)q"),
            R"q(["1+1" "1 + 1"])q");
  EXPECT_EQ(qel_mold("edit [{zz} [up] snap [up] snap [down] snap [down] snap [up] [up] [up] snap] seen"),
            R"q([["1+1" 3] ["1 + 1" 5] ["1+1" 3] ["zz" 2] ["1 + 1" 5]])q");
  // with no history at all, Up keeps the edited input; Down at the edited input does nothing
  EXPECT_EQ(qel_mold("clear seen edit/history [{ab} [left] [up] snap [down] snap] copy [] seen"),
            R"q([["ab" 1] ["ab" 1]])q");
}

// Hidden input paints as stars and never enters the history; once entered, the buffer keeps
// its stars alone: the characters leave with the answer, also from the entry that output
// arriving during the read left above it. Without a prompt the input is as hidden, and Tab
// completes none of it.
TEST_F(TerminalReadTest, HiddenInputStaysOutOfTheHistory) {
  EXPECT_EQ(qel_mold(R"q(reduce [edit/prompt/hide ["4711" #"^M"] "PIN> " system/console/history pick t/flags t/line-pos last t/lines])q"),
            R"q(["4711" [] 6 "PIN> ****"])q");
  EXPECT_EQ(qel_mold(R"q(reduce [edit/prompt/hide ["pri" #"^-" "x" #"^M"] "" system/console/history pick t/flags t/line-pos last t/lines])q"),
            R"q(["prix" [] 1 "****"])q");
  EXPECT_EQ(qel_mold(R"q(reduce [edit/prompt/hide ["47" (print "o1") "11" #"^M"] "PIN> " tail-lines 3 copy/part tail t/flags -3])q"),
            R"q(["4711" ["PIN> **" "o1" "PIN> ****"] make vector! [6 0 6]])q");
}

// Word keys, undo and redo: each snap is the input and the caret.
TEST_F(TerminalReadTest, WordsDeleteMoveAndUndo) {
  const struct {
    const char* keys;
    const char* seen;
  } rows[] = {
      // Ctrl+Backspace deletes the word; Ctrl+Z brings it back, Ctrl+Y takes it again
      {R"q("print 42" [#"^~" control] snap [#"^Z" control] snap [#"^Y" control] snap)q",
       R"q([["print " 6] ["print 42" 8] ["print " 6]])q"},
      // Ctrl+H is Backspace: one character, whatever the flags
      {R"q("ab" [#"^H" control] snap)q", R"q([["a" 1]])q"},
      {R"q("foo bar" [#"^~" control] snap [#"^~" control] snap [#"^~" control] snap)q",
       R"q([["foo " 4] ["" 0] ["" 0]])q"},
      // Ctrl+Left stops before each word and never enters the prompt; Ctrl+Right after each
      {R"q("probe [a/b]" [left control] snap [left control] snap [left control] snap [left control] snap
          [right control] snap [right control] snap)q",
       R"q([["probe [a/b]" 9] ["probe [a/b]" 7] ["probe [a/b]" 0] ["probe [a/b]" 0] ["probe [a/b]" 5] ["probe [a/b]" 8]])q"},
      // typing over a Shift selection; each undo takes one step back
      {R"q("abcd" [home] [right shift] [right shift] "X" snap [#"^Z" control] snap [#"^Z" control] snap)q",
       R"q([["Xcd" 1] ["cd" 0] ["abcd" 2]])q"},
      {R"q("abc" [#"^Z" control] [#"^Z" control] [#"^Z" control] snap [#"^Y" control] [#"^Y" control] [#"^Y" control] snap
          [#"^Y" control] snap)q",
       R"q([["" 0] ["abc" 3] ["abc" 3]])q"},
      // Delete forward, a word with Ctrl; Ctrl+K empties; Ctrl+A and Ctrl+E go to the ends
      {R"q("ab cd" [home] [delete] snap [delete control] snap [#"^E" control] snap [#"^A" control] snap [#"^K" control] snap)q",
       R"q([["b cd" 0] [" cd" 0] [" cd" 3] [" cd" 0] ["" 0]])q"},
      // Shift+End selects to the end; Shift+Delete cuts it
      {R"q("abcd" [left] [left] [end shift] [delete shift] snap)q", R"q([["ab" 2]])q"},
      // Ctrl+Space types a blank; controls below 32 and unbound keys type nothing
      {R"q("a" [#" " control] [#"^\" control] [#"^]" control] [#"^/" control] [page-up] [F1] [insert] "b" snap)q",
       R"q([["a b" 3]])q"},
  };
  for (const auto& row : rows) {
    ASSERT_EQ(qel_mold(std::string("clear seen edit [") + row.keys + "] seen"), row.seen) << row.keys;
  }
}

// Ctrl+Up scrolls the view a row towards older lines and it stays so through a timer tick; the
// next letter brings back the newest output. Tab on nothing and unbound keys move nothing.
TEST_F(TerminalReadTest, KeysThatScrollOrDoNothing) {
  EXPECT_EQ(qel_mold(R"q(repeat i 30 [print i] edit [view [up control] view (t/on-time) view "a" view] seen)q"),
            "[[23 23] [22 22] [22 22] [23 23]]");
  EXPECT_EQ(qel_mold(R"q(clear seen edit [view #"^-" [page-up] [F1] view snap] seen)q"), R"q([[24 24] [24 24] ["" 0]])q");
  // a key deletes a selection inside the input; a key event without a key changes nothing
  EXPECT_EQ(qel_mold(R"q(clear seen edit ["xab" [left shift] [left shift] (t/press-key make object! [key: none flags: []])
      snap [F1] snap] seen)q"),
            R"q([["xab" 1] ["x" 1]])q");
}

// Output that arrives while a line is read leaves the input line above it: the next key puts the
// line below the output, also when the buffer is full and drops its oldest lines.
TEST_F(TerminalReadTest, OutputWhileReadingMovesTheInputBelowIt) {
  EXPECT_EQ(qel_mold(R"q(t/max-lines: 5 clear t/lines clear t/nlines clear t/heights clear t/flags t/line-cnt: 0
      repeat i 4 [print rejoin ["L" i]]
      edit [{ab} (print "o1" print "o2" print "o3") "c"]
      reduce [copy t/lines t/line-pos])q"),
            R"q([[">> ab" "o1" "o2" "o3" ">> abc"] 5])q");
}

// Tab completes the word before the caret: candidates on a line after the prompt, the input
// again below them; a single completion in place; a prompt in front changes nothing.
TEST_F(TerminalReadTest, TabCompletesTheWordBeforeTheCaret) {
  EXPECT_EQ(qel_mold(R"q(run-keys ["zqwidth: 1 zqweight: 2" #"^M" "zqw" #"^-"])q"), R"q([">> zqwidth: 1 zqweight: 2" "== 2" ">> zqweight zqwidth" ">> zqw"])q");
  EXPECT_EQ(qel_mold("t/pos"), "3");
  EXPECT_EQ(qel_mold(R"q(edit ["zqwi + 1" [left] [left] [left] [left] #"^-" snap] seen)q"), R"q([["zqwidth + 1" 7]])q");
  EXPECT_EQ(qel_mold(R"q(system/console/prompt: "qel>" run-keys ["zqwi" #"^-"])q"), R"q(["qel>zqwidth"])q");
  // under a question, the candidates follow the question
  EXPECT_EQ(qel_mold(R"q(edit/prompt ["zqw" #"^-"] "Name? " tail-lines 2)q"), R"q(["Name? zqweight zqwidth" "Name? zqw"])q");
}

}  // namespace
}  // namespace qel::testing
