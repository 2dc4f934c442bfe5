// gtk-widget-fonts-test.cpp: fonts and paras on every kind of native widget on GTK, given, changed
// in place and taken away: GTK takes each style without a complaint (a family with quotes and
// backslashes, both lines through the text, subpixel smoothing) and nothing is made again.
#include <gtest/gtest.h>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

TEST(GtkWidgetFonts, EveryWidgetTakesFontsAndParas) {
  const cases::ChildResult result = run_gtk_script(R"qel(
fnt: make font! [name: {Deja"Vu\ Sans} size: 12 style: [bold underline strike] anti-alias?: 'ClearType]
p: make para! [align: 'center v-align: 'bottom wrap?: false]
faces: collect [
	foreach t [button toggle check radio field area text text-list drop-down drop-list progress slider calendar] [
		keep make face! [type: t text: "hello" size: 80x30 font: fnt para: p]
	]
]
view/no-wait make face! [type: 'window size: 300x500 pane: faces]
handles: collect [foreach f faces [keep f/state/1]]
p/align: 'right p/wrap?: true
fnt/size: 0 fnt/name: append/dup copy "" "x" 300
foreach f faces [f/font: none]
settle 0.1
print [handles = collect [foreach f faces [keep f/state/1]] fnt/size]
)qel");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, "true 0\n");
}

}  // namespace
}  // namespace qel::testing
