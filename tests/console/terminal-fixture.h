// terminal-fixture.h: the GUI console on the headless back end (fixed metrics: an 11-point font
// advances 7.7 pixels a character, 17.6 a row, which the terminal's rows round up to 18), started
// as the console's launch starts it (console-start.h), the prints routed to it. Qel source is
// evaluated through the lexer; `t` is the terminal.
#pragma once

#include <string>
#include <string_view>

#include "console/gui-print.h"
#include "tests/console/console-start.h"
#include "runtime/collector.h"
#include "tests/gui/gui-fixture.h"

namespace qel::testing {

class TerminalTest : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_EQ(qel_mold(std::string(kStartConsole) + " true"), "true");
    ASSERT_EQ(qel_mold(kHelpers), "true");
  }
  void TearDown() override {
    forget_gui_print();
    GuiTest::TearDown();
  }

  // Starts the console in a window of that size (340x180 gives a console of 40x10 characters,
  // rows of 18 pixels and 41 characters to a row of the box).
  static void start_console(std::string_view size = "340x180") {
    ASSERT_EQ(qel_mold("start-console " + std::string(size) + " gui-console-ctx/add-gui-print none"), "none");
  }

  // Under the collector's torture mode every safe point collects, and a line of output costs
  // tens of them: bulk output runs there with the smaller count.
  template <class T>
  static T bulk(T normal, T tortured) {
    return collector_torture() ? tortured : normal;
  }

  // The buffer's invariants hold: four series of one length, line-cnt the sum of the rows,
  // each height its rows times line-h.
  static void expect_sound_buffer() { EXPECT_EQ(qel_mold("buffer-sound?"), "true"); }

 private:
  static constexpr std::string_view kHelpers = R"(
    buffer-sound?: func [/local rows n] [
      rows: 0
      n: 0
      foreach count t/nlines [
        n: n + 1
        rows: rows + count
        if (pick t/heights n) <> (count * t/line-h) [return false]
      ]
      all [n = length? t/lines n = length? t/heights n = length? t/flags rows = t/line-cnt]
    ]
    ; the newest n lines of the buffer
    tail-lines: func [n [integer!]] [copy skip tail t/lines negate min n length? t/lines]
    ; the calls of a routine in the headless back end's log
    calls-of: func [routine [word!] /local n] [
      n: 0
      foreach record headless/log [if routine = first record [n: n + 1]]
      n
    ]
    ; a scroll or wheel event as the back end makes them: the key a word, picked a number
    scroll-event: func [k [word!] p [number!]] [make object! [key: k picked: p]]
    true
  )";
};

}  // namespace qel::testing
