// gtk-widgets-test.cpp: the native widgets on the tests' X server, in this process: faces are
// made and changed by Qel, the widgets' state is read through GTK, and input comes from xdotool
// or from GTK's own calls (a click of a button, a tab, a day).
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include "evaluator/object.h"
#include "gui/backend-gtk/gtk-backend.h"
#include "gui/backend/backend-start.h"
#include "tests/gui/gtk-display.h"
#include "tests/gui/gui-fixture.h"

namespace qel::testing {
namespace {

std::vector<std::pair<std::string, std::optional<std::string>>> display_environment() {
  cases::EnvironmentChanges environment = gtk_environment();
  environment.push_back({"QEL_VIEW", "gtk"});
  return environment;
}

// A window "Widgets" (300x200) holding the faces the test's Qel makes, shown, with the helpers of
// the scripts' prelude (pump-until, settle, xdotool) and `events`, the [type face-word] of each
// event.
class GtkWidgets : public GuiTest {
 protected:
  GtkWidgets() : GuiTest(display_environment()) {}

  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_EQ(qel_mold(R"qel(
; passes of the loop until the condition holds (5 seconds at most), or for a while
pump-until: func [condition [block!] /local deadline] [
	deadline: now/precise + 0:0:5
	until [
		unless do-events/no-wait [wait 0.005]
		any [do condition now/precise > deadline]
	]
	unless do condition [print ["*** timed out waiting for" mold condition]]
]
settle: func [seconds [number!] /local deadline] [
	deadline: now/precise + to time! seconds
	until [
		unless do-events/no-wait [wait 0.005]
		now/precise > deadline
	]
]
xdotool: func [arguments [string!]] [call/wait rejoin ["xdotool " arguments]]
events: copy []
note: func [f e] [append/only events reduce [e/type f/extra] none]
noting: make object! [on-click: on-change: on-select: on-time: :note]
widgets: func [faces [block!]] [
	foreach f faces [f/actors: noting]
	win: make face! [type: 'window text: "Widgets" offset: 100x100 size: 300x200 pane: faces]
	view/no-wait win
	pump-until [win/state]
	true
]
true)qel"),
              "true");
  }

  void TearDown() override {
    reset_backend();
    GuiTest::TearDown();
  }

  // Shows the faces (a block of Qel making them, each with its word in its extra facet).
  void show(const std::string& faces) { ASSERT_EQ(qel_mold("widgets reduce [" + faces + "]"), "true"); }
  // A Qel expression's molded value.
  static std::string q(const std::string& source) { return qel_mold(source); }

  template <class Widget>
  static Widget* widget(const char* word) {
    const FaceView* view = gtk_face_view(value_of(word));
    return view ? reinterpret_cast<Widget*>(view->control) : nullptr;
  }
  // Runs the loop until what is pending now was handled.
  static void settle() { q("settle 0.05"); }
};

TEST_F(GtkWidgets, ButtonsClickAndLabel) {
  show("b: make face! [type: 'button text: {Hi} size: 80x23 extra: 'b]");
  gtk_button_clicked(widget<GtkButton>("b"));
  settle();
  EXPECT_EQ(q("events"), "[[click b]]");
  q("b/text: {Go}");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(widget<GtkBin>("b")))), "Go");
}

TEST_F(GtkWidgets, TogglesChecksAndRadios) {
  show(R"qel(
t: make face! [type: 'toggle text: {T} size: 80x23 data: false extra: 't]
c: make face! [type: 'check text: {C} offset: 0x30 size: 80x23 data: false flags: [tri-state] extra: 'c]
r1: make face! [type: 'radio text: {R1} offset: 0x60 size: 80x23 data: true extra: 'r1]
r2: make face! [type: 'radio text: {R2} offset: 0x90 size: 80x23 data: false extra: 'r2]
)qel");
  gtk_button_clicked(widget<GtkButton>("t"));
  settle();
  EXPECT_EQ(q("reduce [t/data events]"), "[true [[change t]]]");
  q("clear events");
  for (int i = 0; i < 3; ++i) gtk_button_clicked(widget<GtkButton>("c"));
  settle();
  EXPECT_EQ(q("reduce [c/data events]"), "[false [[change c] [change c] [change c]]]");
  q("clear events");
  gtk_button_clicked(widget<GtkButton>("r2"));
  settle();
  EXPECT_FALSE(gtk_toggle_button_get_active(widget<GtkToggleButton>("r1")));
  EXPECT_TRUE(gtk_toggle_button_get_active(widget<GtkToggleButton>("r2")));
  EXPECT_EQ(q("reduce [r1/data r2/data events]"), "[false true [[change r1] [change r2]]]");
  q("clear events r2/data: false");
  EXPECT_FALSE(gtk_toggle_button_get_active(widget<GtkToggleButton>("r2")));
  EXPECT_EQ(q("events"), "[[change r2]]");
}

}  // namespace
}  // namespace qel::testing
