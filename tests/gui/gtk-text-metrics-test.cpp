// gtk-text-metrics-test.cpp: the GTK back end's size-text and text-box-metrics on its X server,
// through the language's functions, against pango driven directly in this test.
#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "tests/gui/gtk-display.h"
#include "tests/gui/text-fixture.h"

namespace qel::testing {
namespace {

// The numbers the script prints, one a line (true and false as 1 and 0).
std::vector<double> printed_numbers(const std::string& body) {
  const cases::ChildResult result = run_gtk_script(body);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);
  std::vector<double> numbers;
  std::istringstream lines(result.output);
  for (std::string line; std::getline(lines, line);)
    numbers.push_back(line == "true" ? 1 : line == "false" ? 0 : std::stod(line));
  return numbers;
}

// Widths and heights of texts as pango lays them out in the font.
PangoRectangle logical_extents(const char* text, const char* family, double points) {
  const PangoOracle pango;
  PangoLayout* layout = pango.layout(text, family, points);
  const PangoRectangle extents = PangoOracle::logical(layout);
  g_object_unref(layout);
  return extents;
}
double width_of(const char* text, const char* family, double points) {
  return pixels_of(logical_extents(text, family, points).width);
}
double height_of(const char* text, const char* family, double points) {
  return pixels_of(logical_extents(text, family, points).height);
}

TEST(GtkTextMetrics, RichTextQueries) {
  const std::vector<double> numbers = printed_numbers(R"qel(
rt: make face! [type: 'rich-text size: 120x40 text: "one two three four five six" data: [] tabs: none line-spacing: none handles: none]
print rich-text/line-count? rt
rt/size: none print rich-text/line-count? rt
rt/size: 120x40 rt/text: "ab^/cd"
print offset-to-caret rt caret-to-offset rt 5
print (second caret-to-offset rt 4) > 0.0
rt/text: "😀😀x" rt/data: [2x2 bold]
print offset-to-caret rt caret-to-offset rt 2
rt/data: [] rt/tabs: 50 rt/text: "a^-b"
print first caret-to-offset rt 3
rt/tabs: none rt/line-spacing: 24 rt/text: "x^/y^/z"
print (second caret-to-offset rt 5) - second caret-to-offset rt 3
rt/line-spacing: 2
print (second caret-to-offset rt 5) - second caret-to-offset rt 3
rt/line-spacing: none rt/text: "ab^[c"
print (caret-to-offset rt 4) = caret-to-offset rt 3
)qel");
  ASSERT_EQ(numbers.size(), 9u);
  EXPECT_GE(numbers[0], 2);
  EXPECT_EQ(numbers[1], 1);
  EXPECT_EQ(numbers[2], 5);
  EXPECT_EQ(numbers[3], 1);
  EXPECT_EQ(numbers[4], 2);
  EXPECT_NEAR(numbers[5], 50, 1);
  EXPECT_NEAR(numbers[6], 24, 0.5);
  // The system font of the desktop: DejaVu Sans 9.
  EXPECT_NEAR(numbers[7], height_of("I", "DejaVu Sans", 9), 0.5);
  EXPECT_EQ(numbers[8], 1);
}

TEST(GtkTextMetrics, SizeText) {
  const std::vector<double> numbers = printed_numbers(R"qel(
b: make face! [type: 'base font: make font! [name: "DejaVu Sans Mono" size: 10]]
print first size-text/with b "WWW"
print first size-text/with make face! [type: 'button] "WWW"
bt: make face! [type: 'button text: "x" size: 60x23 font: make font! [name: "DejaVu Serif" size: 14]]
view/no-wait make face! [type: 'window size: 100x100 pane: reduce [bt]]
print first size-text/with bt "WWW"
)qel");
  ASSERT_EQ(numbers.size(), 3u);
  EXPECT_NEAR(numbers[0], 0.98 * width_of("WWW", "DejaVu Sans Mono", 10), 1e-3);
  // A button's text is in its widget's font: the desktop's.
  EXPECT_NEAR(numbers[1], width_of("WWW", "DejaVu Sans", 9), 1e-3);
  // A shown button's in the font its widget was given.
  EXPECT_NEAR(numbers[2], width_of("WWW", "DejaVu Serif", 14), 1e-3);
}

TEST(GtkTextMetrics, RefusedArguments) {
  const cases::ChildResult result = run_gtk_script(R"qel(
a: try [system/view/platform/size-text make face! [] [a]]
b: try [offset-to-caret make face! [type: 'field text: "x"] 0x0]
print [a/id mold a/arg1 b/id b/arg1]
)qel");
  EXPECT_EQ(result.output, "invalid-type block! face-type field\n");
}

}  // namespace
}  // namespace qel::testing
