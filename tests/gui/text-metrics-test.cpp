// text-metrics-test.cpp: the queries of rich-text layouts and size-text on pango, against pango
// driven directly (the routines of the GTK back end answer these).
#include "tests/gui/text-fixture.h"

namespace qel::testing {
namespace {

using TextMetricsTest = TextTest;

// rt: a rich-text face of the size with the text.
std::string rich_text(const std::string& text, const std::string& more = "size: 120x40") {
  return "rt: make face! [type: 'rich-text text: " + text + " data: [] tabs: none line-spacing: none handles: none " + more +
         "] ";
}

TEST_F(TextMetricsTest, LinesWrapAtTheBox) {
  EXPECT_GE(number(rich_text("\"one two three four five six\"") + "text-metrics rt 0 4"), 2);
  EXPECT_EQ(number(rich_text("\"one two three four five six\"", "size: none") + "text-metrics rt 0 4"), 1);
  // A para without wrapping keeps one line.
  EXPECT_EQ(number(rich_text("\"one two three four five six\"", "size: 120x40 para: make para! []") + "text-metrics rt 0 4"), 1);
}

TEST_F(TextMetricsTest, CaretsAndPointsRoundTrip) {
  ASSERT_EQ(qel_mold(rich_text("\"ab^/cd\"") + "none"), "none");
  EXPECT_EQ(number("text-metrics rt text-metrics rt 5 0 1"), 5);
  EXPECT_GT(coordinate("text-metrics rt 4 0", 1), 0.0);
  // Positions are characters, whatever bytes they take.
  ASSERT_EQ(qel_mold(rich_text("\"😀😀x\"") + "none"), "none");
  EXPECT_EQ(number("text-metrics rt text-metrics rt 2 0 1"), 2);
  // The caret's place is pango's.
  const PangoOracle pango;
  PangoLayout* layout = pango.layout("😀😀x");
  PangoRectangle caret;
  pango_layout_index_to_pos(layout, 4, &caret);
  g_object_unref(layout);
  EXPECT_NEAR(coordinate("text-metrics rt 2 0", 0), pixels_of(caret.x), 1e-3);
  EXPECT_NEAR(coordinate("text-metrics rt 2 6", 1), pixels_of(caret.y + caret.height), 1e-3);
  // Past the text, positions clamp; a point left of it is the first caret, one on a character
  // its position.
  EXPECT_EQ(qel_mold("reduce [(text-metrics rt 99 0) = text-metrics rt 4 0 text-metrics rt (as-pair -5 5) 1 text-metrics rt 500x5 1]"),
            "[true 1 4]");
}

TEST_F(TextMetricsTest, TabsLineSpacingAndControlCharacters) {
  EXPECT_NEAR(coordinate(rich_text("\"a^-b\"", "size: 200x40 tabs: 50") + "text-metrics rt 3 0", 0), 50.0, 1.0);
  EXPECT_NEAR(number(rich_text("\"x^/y^/z\"", "size: 200x80 line-spacing: 24") +
                     "(second text-metrics rt 5 0) - second text-metrics rt 3 0"),
              24.0, 0.5);
  // A spacing below the natural height is the natural height: that of "I".
  const PangoOracle pango;
  PangoLayout* layout = pango.layout("I");
  const double natural = pixels_of(PangoOracle::logical(layout).height);
  g_object_unref(layout);
  EXPECT_NEAR(number(rich_text("\"x^/y^/z\"", "size: 200x80 line-spacing: 2") +
                     "(second text-metrics rt 5 0) - second text-metrics rt 3 0"),
              natural, 0.5);
  EXPECT_NEAR(number("text-metrics rt 1 2"), natural, 0.5);
  // An escape takes no room.
  EXPECT_EQ(qel_mold(rich_text("\"ab^[c\"") + "(text-metrics rt 4 0) = text-metrics rt 3 0"), "true");
}

TEST_F(TextMetricsTest, SizesAndAlignment) {
  const PangoOracle pango;
  PangoLayout* layout = pango.layout("ab  ");
  PangoRectangle ab;
  pango_layout_index_to_pos(layout, 2, &ab);
  const PangoRectangle whole = PangoOracle::logical(layout);
  g_object_unref(layout);
  // The text's size leaves out each line's trailing spaces.
  EXPECT_NEAR(coordinate(rich_text("\"ab  \"") + "text-metrics rt 0 3", 0), pixels_of(ab.x), 1e-3);
  EXPECT_NEAR(coordinate("text-metrics rt 0 3", 1), pixels_of(whole.height), 1e-3);
  // Centred without wrapping: the text stands in the middle of its box (its side + 0.5).
  EXPECT_NEAR(coordinate(rich_text("\"ab  \"", "size: 100x40 para: make para! [align: 'center v-align: 'bottom]") +
                         "text-metrics rt 1 0",
                         0),
              (100.5 - pixels_of(whole.width)) / 2, 1e-3);
  EXPECT_NEAR(coordinate("text-metrics rt 1 0", 1), 40.5 - pixels_of(whole.height), 1e-3);
}

TEST_F(TextMetricsTest, LayoutsAreKeptUntilTheFaceChanges) {
  ASSERT_EQ(qel_mold(rich_text("\"abc\"") + "text-metrics rt 0 4 h: rt/handles/1 text-metrics rt 0 4 h = rt/handles/1"), "true");
  // Assigning a facet or changing the text in place lays it out again, in the same resource.
  EXPECT_EQ(qel_mold("rt/size: 2x40 text-metrics rt 0 4"), "3");
  EXPECT_EQ(qel_mold("rt/size: 200x40 append rt/text \"^/d\" reduce [text-metrics rt 0 4 h = rt/handles/1]"), "[2 true]");
}

TEST_F(TextMetricsTest, SizeText) {
  const PangoOracle pango;
  PangoLayout* layout = pango.layout("WWW", "DejaVu Sans Mono", 10);
  const PangoRectangle www = PangoOracle::logical(layout);
  g_object_unref(layout);
  ASSERT_EQ(qel_mold("b: make face! [type: 'base font: make font! [name: \"DejaVu Sans Mono\" size: 10]] none"), "none");
  EXPECT_NEAR(coordinate("text-size b \"WWW\"", 0), 0.98 * pixels_of(www.width), 1e-3);
  EXPECT_NEAR(coordinate("text-size b \"WWW\"", 1), pixels_of(www.height), 1e-3);
  // Faces of other types measure in their widget's font, unbounded.
  EXPECT_NEAR(coordinate("b/type: 'button text-size b \"WWW\"", 0), pixels_of(www.width), 1e-3);
}

TEST_F(TextMetricsTest, ArgumentsOfTheWrongKind) {
  ASSERT_EQ(qel_mold(rich_text("\"abc\"") + "none"), "none");
  EXPECT_EQ(qel_mold("text-metrics rt 1x1 0"), "error script/invalid-arg");
  EXPECT_EQ(qel_mold("text-metrics rt 1 1"), "error script/invalid-arg");
  EXPECT_EQ(qel_mold("text-metrics rt 1 9"), "error script/invalid-arg");
  // A face without a handles facet is laid out each time.
  EXPECT_EQ(qel_mold("text-metrics make face! [type: 'rich-text text: \"a^/b\"] 0 4"), "2");
}

}  // namespace
}  // namespace qel::testing
