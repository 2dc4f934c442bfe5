// gtk-input-method-test.cpp: keys of a face with a caret face go through its input method first
// (compositions give ime events and no key-down, commits give key), and presses keep the pointer
// until the last button is up.
#include <gtest/gtest.h>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// The probe's base b takes an input method; its events are recorded with their key and, for ime,
// their picked text.
const std::string kCaretProbe = R"qel(
c: make face! [type: 'base offset: 10x10 size: 2x16 color: 0.0.0]
b/options: compose [caret: (c)]
b/actors: make object! [
	on-key-down: on-key: on-ime: func [f e] [append/only records reduce [e/type either e/type = 'ime [e/picked] [e/key]] none]
]
append w/pane c
show-probe
)qel";

std::string typed(const std::vector<std::string>& xdotool_arguments, const cases::EnvironmentChanges& more = {},
                  const std::string& before = "") {
  LiveGtkScript script(before + kCaretProbe + R"qel(
print "ready"
pump-until [find mold records "F12"] settle 0.1
print mold copy/part records find/only records [key-down F12]
)qel",
                       more);
  EXPECT_TRUE(script.child().await("ready")) << script.child().output() << script.child().errors();
  std::vector<std::string> command{"/usr/bin/xdotool"};
  command.insert(command.end(), xdotool_arguments.begin(), xdotool_arguments.end());
  command.insert(command.end(), {"key", "F12"});
  run_on_display(command);
  EXPECT_EQ(script.child().finish(), 0);
  const std::string& output = script.child().output();
  return output.substr(output.find("ready\n") + 6);
}

TEST(GtkInputMethod, AHexCompositionRaisesImeThenTheCharacter) {
  EXPECT_EQ(typed({"key", "--delay", "20", "ctrl+shift+u", "e", "9", "space"}),
            "[[key-down left-control] [key-down left-shift] [ime \"u\"] [ime \"ue\"] [ime \"ue9\"] [ime \"\"] [key #\"é\"]]\n");
}

TEST(GtkInputMethod, PlainKeysAndAltKeys) {
  EXPECT_EQ(typed({"key", "--delay", "20", "b", "alt+a"}), "[[key-down #\"B\"] [key #\"b\"] [key-down left-alt] [key-down #\"A\"]]\n");
}

// A dead key composes with the next key: no key-down for the dead key, the composed character as
// key (after ime events while the method shows the dead key composing).
TEST(GtkInputMethod, ADeadKeyComposes) {
  run_on_display({"/usr/bin/setxkbmap", "-layout", "us", "-variant", "intl"});
  const std::string records = typed({"key", "--delay", "20", "dead_acute", "e"});
  run_on_display({"/usr/bin/setxkbmap", "-layout", "us"});
  EXPECT_EQ(records, "[[ime \"´\"] [ime \"\"] [key #\"é\"]]\n");
}

// Two presses hold the pointer until both buttons are up: over events reach the face outside it.
TEST(GtkPresses, ThePointerStaysUntilTheLastButtonIsUp) {
  LiveGtkScript script(R"qel(
b/flags: [all-over]
b/actors: make object! [
	on-over: func [f e] [if all [e/offset/x > 150 not e/away?] [append records either find records 'alt-up ['late] ['outside]]]
	on-up: on-alt-up: func [f e] [append records e/type]
]
show-probe
print "ready"
pump-until [find records 'alt-up] settle 0.2
print mold unique records
)qel");
  ASSERT_TRUE(script.child().await("ready")) << script.child().output() << script.child().errors();
  run_on_display({"/usr/bin/xdotool", "mousemove", "520", "320", "mousedown", "1", "mousedown", "3", "mouseup", "1",
                  "mousemove", "700", "330", "sleep", "0.2", "mouseup", "3", "mousemove", "710", "340"});
  EXPECT_EQ(script.child().finish(), 0);
  const std::string& output = script.child().output();
  EXPECT_EQ(output.substr(output.find("ready\n") + 6), "[up outside alt-up]\n");
}

}  // namespace
}  // namespace qel::testing
