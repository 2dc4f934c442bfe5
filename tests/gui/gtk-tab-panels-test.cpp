// gtk-tab-panels-test.cpp: tab panels changed by the script while they show, on the tests' X
// server.
#include <gtest/gtest.h>

#include <csignal>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// Tabs appended to a shown tab panel and painted at once (the window shown, the tab panel with a
// new page shown, the new tab selected): GTK says nothing (any warning fails the row), and the
// tab selected last, the fifth, is marked on the strip where the fifth title stands, right of the
// four before it, not on the first.
TEST(GtkTabPanels, TabsAppendedWhileShownPaintQuietly) {
  LiveGtkScript script(R"qel(
win: layout [tp: tab-panel 300x150 ["One" [text "first"] "Two" [text "second"]]]
win/text: "Tabs"
view/no-wait win pump-until [win/state] settle 0.2
append tp/data "Three" show win
append tp/data "Four" append tp/pane make face! [type: 'panel pane: layout/only [text "fourth"]] show tp
append tp/data "Five" tp/selected: 5
settle 0.2
print "shown"
do-events
)qel");
  ASSERT_TRUE(script.child().await("shown", std::chrono::seconds(60))) << script.child().output() << script.child().errors();
  const ScreenRectangle content = window_content("Tabs");
  ASSERT_TRUE(content.found());
  // the tab panel sits at the layout's origin, 10x10; its strip's marks in its top 40 rows
  const ScreenArea strip(content.left + 10, content.top + 10, 300, 40);
  int marked = -1;
  for (int y = 0; y < strip.height() && marked < 0; ++y)
    for (int x = 0; x < strip.width() && marked < 0; ++x) {
      const uint32_t pixel = strip.at(x, y);
      if ((pixel & 0xFF) > 160 && (pixel >> 16) < 120) marked = x;  // the theme's blue
    }
  EXPECT_GT(marked, 150);
  script.child().send_signal(SIGTERM);
  script.child().finish();
  EXPECT_EQ(script.child().errors(), "");
}

// A face that is not a panel appended to a shown tab panel's pane (a text, as `layout/only`
// makes it) is the new tab's page, sized like the others, and shows its text once chosen; nothing
// is printed.
TEST(GtkTabPanels, ATextAppendedToTheShownPaneIsAPage) {
  LiveGtkScript script(R"qel(
win: layout [tp: tab-panel 300x150 ["One" [text "first"] "Two" [text "second"]]]
win/text: "Tabs"
view/no-wait win pump-until [win/state] settle 0.2
append tp/data "Three" append tp/pane layout/only [text "MMMMMMMM"]
tp/selected: 3
settle 0.2
print [tp/pane/3/size = tp/pane/1/size "shown"]
do-events
)qel");
  ASSERT_TRUE(script.child().await("shown", std::chrono::seconds(60))) << script.child().output() << script.child().errors();
  EXPECT_NE(script.child().output().find("true shown"), std::string::npos) << script.child().output();
  const ScreenRectangle content = window_content("Tabs");
  ASSERT_TRUE(content.found());
  // the page under the strip, in the tab panel at the layout's origin, 10x10
  EXPECT_TRUE(await_condition([&] { return shows_text(ScreenArea(content.left + 12, content.top + 45, 200, 30), 40); }));
  script.child().send_signal(SIGTERM);
  script.child().finish();
  EXPECT_EQ(script.child().output().find("View Error"), std::string::npos) << script.child().output();
  EXPECT_EQ(script.child().errors(), "");
}

}  // namespace
}  // namespace qel::testing
