// gtk-timers-test.cpp: the loop's time, run as scripts on the tests' X server and without a
// display: the rates a timer refuses, alike on both back ends.
#include <gtest/gtest.h>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

const cases::EnvironmentChanges kHeadless = {{"QEL_VIEW", "headless"}};

// Each bad rate is refused with the same message when the face's view is made and when the
// facet of a shown face is set; the headless back end answers as GTK does.
TEST(BadRates, RefusedAlikeByBothBackEnds) {
  const std::string script = R"qel(
message: func [code [block!]] [print first split form try code lf]
foreach r [0 -5 0:0:0] [
	message [view/no-wait make face! [type: 'window pane: reduce [make face! [type: 'base rate: r]]]]
	unview/all
	f: make face! [type: 'base]
	view/no-wait make face! [type: 'window pane: reduce [f]]
	message [f/rate: r]
	unview/all
]
)qel";
  const cases::ChildResult gtk = run_gtk_script(script);
  EXPECT_EQ(gtk.errors, "");
  EXPECT_EQ(gtk.output,
            "*** Script Error: VIEW - invalid rate value: 0\n*** Script Error: VIEW - invalid rate value: 0\n"
            "*** Script Error: VIEW - invalid rate value: -5\n*** Script Error: VIEW - invalid rate value: -5\n"
            "*** Script Error: VIEW - invalid rate value: 0:00:00\n*** Script Error: VIEW - invalid rate value: 0:00:00\n");
  const cases::ChildResult headless = run_gtk_script(script, kHeadless);
  EXPECT_EQ(headless.errors, "");
  EXPECT_EQ(headless.output, gtk.output);
}

}  // namespace
}  // namespace qel::testing
