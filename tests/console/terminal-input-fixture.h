// terminal-input-fixture.h: the GUI console reading lines on the headless back end. Keys are
// events queued in headless/queue, then a read (the terminal's ask, or the console engine's
// loop through a global ask that calls it) handles them:
// - a string: one key event per character; a char: its key event;
// - [char flag ...]: the key event with those flags (Ctrl+Z is [#"^Z" control]);
// - [word flag ...]: a key word (left, up, F1 ...), [ime "text"]: a composition. A script makes
//   no event with a key word or a picked text, so these reach the terminal through a relay face
//   whose timer event, queued in their place, calls it with an object of those fields;
// - snap: the input and the caret at that point, kept in `seen`; view: the view then (view-of),
//   kept there too; (code): run at that point;
//   an event: queued.
// The engine's loop (a copy of system/console/run asking through the test's ask, which scripts
// also call) ends when a read ends without its line entered: the keys ran out.
#pragma once

#include "evaluator/parse-stacks.h"
#include "tests/console/terminal-fixture.h"

namespace qel::testing {

class TerminalInputTest : public TerminalTest {
 protected:
  void SetUp() override {
    TerminalTest::SetUp();
    init_parse();  // the engine checks delimiters, and the word keys scan, with parse
    start_console();
    ASSERT_EQ(qel_mold(kInputHelpers), "true");
  }

 private:
  static constexpr std::string_view kInputHelpers = R"(
    cf: gui-console-ctx/console
    seen: copy []
    relayed: copy []
    relay: make face! [
      type: 'base size: 1x1
      actors: make object! [on-time: func [f e] [do take relayed]]
    ]
    key-event: func [k [char!] fl [block!]] [make event! [type: 'key key: k flags: fl face: cf]]
    relay-do: func [code [block!]] [
      append headless/queue make event! [type: 'time face: relay]
      append/only relayed code
    ]
    press: func [keys [block!]] [
      foreach k keys [
        case [
          string? k [foreach c k [append headless/queue key-event c []]]
          char? k [append headless/queue key-event k []]
          k = 'snap [relay-do [append/only seen reduce [copy t/line t/pos]]]
          k = 'view [relay-do [append/only seen view-of]]
          event? k [append headless/queue k]
          paren? k [relay-do to block! k]
          char? first k [append headless/queue key-event first k next k]
          'ime = first k [relay-do compose/deep [t/process-ime-input make object! [picked: (k/2)]]]
          true [relay-do compose/deep [t/press-key make object! [key: (to lit-word! k/1) flags: [(next k)]]]]
        ]
      ]
    ]
    ; a read of one line at the prompt: what it returns
    edit: func [keys [block!] /prompt question /hide /history h] [
      press keys
      t/ask any [question ">> "] h hide
    ]
    ; the view: the top line and the scroller's position
    view-of: does [reduce [t/top gui-console-ctx/scroller/position]]
    ; the engine's loop over the keys: the newest n lines after it
    entered?: false
    exit-loop: :system/view/platform/exit-event-loop
    system/view/platform/exit-event-loop: does [entered?: true exit-loop]
    test-ask: func [question [string!] /hide /history blk /local answer] [
      entered?: false
      answer: t/ask question blk hide
      unless any [entered? string? t/clipboard] [throw/name none 'drained]
      answer
    ]
    ask: :test-ask
    ; the engine's loop, asking through the ask above (library code calls the library's ask)
    run-engine: func spec-of :system/console/run bind body-of :system/console/run context [ask: :test-ask]
    run-keys: func [keys [block!] /local mark] [
      press keys
      mark: length? t/lines
      catch/name [run-engine/no-banner] 'drained
      copy skip t/lines mark
    ]
    ; mouse events of the console face at a point
    mouse: func [type [word!] at [pair!]] [make event! [type: type offset: at face: cf]]
    ; a line printed before: the engine's first question needs no line end first
    print "start"
    true
  )";
};

}  // namespace qel::testing
