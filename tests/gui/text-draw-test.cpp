// text-draw-test.cpp: text and rich text drawn, and the attributes styles make, against pango
// driven directly.
#include <tuple>
#include <vector>

#include "gui/text/text-box-layout.h"
#include "tests/gui/text-fixture.h"

namespace qel::testing {
namespace {

using TextDrawTest = TextTest;

const char* const kRichText = "make face! [type: 'rich-text size: 120x40 tabs: none line-spacing: none handles: none ";

TEST_F(TextDrawTest, StringsAsPangoDrawsThem) {
  ASSERT_EQ(qel_mold("f: make font! [size: 14] none"), "none");
  const PangoOracle pango;
  expect_drawn_as(80, 24, "[font f pen 0.150.0 text 2x2 \"Mm^-x\"]", [&](cairo_t* cr) {
    PangoLayout* layout = pango.layout("Mm\tx", "DejaVu Sans", 14);
    cairo_set_source_rgb(cr, 0, 150 / 255.0, 0);
    cairo_move_to(cr, 2, 2);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
  });
  // The default font is the system's (DejaVu Sans, 10 points), bold and italic by style words.
  ASSERT_EQ(qel_mold("g: make font! [style: [bold italic]] none"), "none");
  expect_drawn_as(80, 24, "[font g text 0x0 \"Wq\"]", [&](cairo_t* cr) {
    PangoLayout* layout = pango.layout("Wq");
    PangoFontDescription* font = pango_font_description_copy(pango_layout_get_font_description(layout));
    pango_font_description_set_weight(font, PANGO_WEIGHT_BOLD);
    pango_font_description_set_style(font, PANGO_STYLE_ITALIC);
    pango_layout_set_font_description(layout, font);
    pango_font_description_free(font);
    pango_cairo_show_layout(cr, layout);
    g_object_unref(layout);
  });
}

TEST_F(TextDrawTest, FontsKeepTheirDescriptionUntilTheyChange) {
  ASSERT_EQ(qel_mold("f: make font! [name: \"DejaVu Sans Mono\" size: 12] i: make image! 60x20 draw-on i [font f text 0x0 \"W\"] "
                     "h: f/state/2 draw-on i [font f text 0x0 \"W\"] h = f/state/2"),
            "true");
  // A change of size is a new description in the same resource.
  EXPECT_EQ(qel_mold("a: draw-on make image! 60x20 [font f text 0x0 \"W\"] f/size: 30 "
                     "b: draw-on make image! 60x20 [font f text 0x0 \"W\"] reduce [h = f/state/2 a = b]"),
            "[true false]");
}

// The attributes of a rich-text face's layout, but for those of every layout (the control
// characters' shapes, no hyphen at a break): type, first byte and end byte.
using Attribute = std::tuple<int, unsigned, unsigned>;
std::vector<Attribute> styled(const Cell& face) {
  SpareLayout spare;
  TextLayout& layout = lay_out_text_box(face, spare, false);
  std::vector<Attribute> found;
  GSList* list = pango_attr_list_get_attributes(pango_layout_get_attributes(layout.layout()));
  for (GSList* item = list; item; item = item->next) {
    auto* attribute = static_cast<PangoAttribute*>(item->data);
    if (attribute->klass->type != PANGO_ATTR_SHAPE && attribute->klass->type != PANGO_ATTR_INSERT_HYPHENS)
      found.emplace_back(int(attribute->klass->type), attribute->start_index, attribute->end_index);
    pango_attribute_destroy(attribute);
  }
  g_slist_free(list);
  return found;
}

TEST_F(TextDrawTest, StylesBecomeAttributesInBytes) {
  struct Row {
    const char* text;
    const char* data;
    std::vector<Attribute> attributes;
  };
  const Row rows[] = {
      {"😀😀x", "[2x2 bold]", {{PANGO_ATTR_WEIGHT, 4, 9}}},
      {"one two three", "[1x4 bold 3x5 0.0.255 2x2 italic]",
       {{PANGO_ATTR_WEIGHT, 0, 4}, {PANGO_ATTR_STYLE, 1, 3}, {PANGO_ATTR_FOREGROUND, 2, 7}, {PANGO_ATTR_FOREGROUND_ALPHA, 2, 7}}},
      // A start before the text keeps its end; a range past it, or empty, takes nothing.
      {"abcdef", "[-2x5 bold]", {{PANGO_ATTR_WEIGHT, 0, 2}}},
      {"abc", "[9x3 bold 2x0 italic 2x-5 strike]", {}},
      {"abcdef", "[1x3 underline 255.0.0 'dash 2x10 strike border 4x1 \"DejaVu Serif\" 20]",
       {{PANGO_ATTR_UNDERLINE, 0, 3}, {PANGO_ATTR_STRIKETHROUGH, 1, 6}, {PANGO_ATTR_FAMILY, 3, 4}, {PANGO_ATTR_ABSOLUTE_SIZE, 3, 4}}},
  };
  for (const Row& row : rows) {
    const Outcome face = qel(std::string(kRichText) + "text: \"" + row.text + "\" data: " + row.data + "]");
    ASSERT_EQ(face.code, 0u) << row.data;
    GcRoot<Cell> rooted(face.value);
    std::vector<Attribute> found = styled(*rooted);
    std::sort(found.begin(), found.end(), [](const Attribute& a, const Attribute& b) { return std::get<0>(a) < std::get<0>(b); });
    std::vector<Attribute> expected = row.attributes;
    std::sort(expected.begin(), expected.end(), [](const Attribute& a, const Attribute& b) { return std::get<0>(a) < std::get<0>(b); });
    EXPECT_EQ(found, expected) << row.text << " " << row.data;
  }
}

TEST_F(TextDrawTest, BackdropsFillTheSnappedBoxesOfTheirCharacters) {
  ASSERT_EQ(qel_mold(std::string("rt: ") + kRichText + "text: \"one two\" data: [1x3 backdrop 255.255.0]] i: make image! 80x20 "
                     "draw-on i compose [text 0x0 (rt)] none"),
            "none");
  const PangoOracle pango;
  PangoLayout* layout = pango.layout("one two");
  PangoRectangle one, line;
  pango_layout_index_to_pos(layout, 3, &one);
  pango_layout_get_extents(layout, nullptr, &line);
  g_object_unref(layout);
  const int right = int(pixels_of(one.x) + 0.5), bottom = int(pixels_of(line.height) + 0.99);
  const Pixels drawn = TextTest::drawn("i");
  constexpr uint32_t kYellow = 0xFFFFFF00, kWhite = 0xFFFFFFFF;
  // Between the glyphs, and under them at the bottom of the line, the box shows; past it, white.
  EXPECT_EQ(hex(drawn.at(0, 0)), hex(kYellow));
  EXPECT_EQ(hex(drawn.at(right - 1, bottom - 1)), hex(kYellow));
  EXPECT_EQ(hex(drawn.at(right + 1, 0)), hex(kWhite));
  EXPECT_EQ(hex(drawn.at(0, bottom)), hex(kWhite));
}

// Sizes out of range, fonts that do not exist, values where none belong, and caches a script
// filled with other things: all draw, and the caches are made sound again.
TEST_F(TextDrawTest, OddFontsFacesAndCaches) {
  ASSERT_EQ(qel_mold("f: make font! [size: 1000000 name: \"NoSuchFontAtAll-0123456789-0123456789-0123456789\"] "
                     "g: make font! [size: -5 style: [bold italic underline 5 \"x\"]] i: make image! 50x50 none"),
            "none");
  EXPECT_EQ(qel_mold(std::string("rt: ") + kRichText + "text: \"ab^@cd^/\" data: [1x2 0 1x2 -3.5 1x2 1.#INF 1x2 1.#NaN "
                     "1x2 \"\" 1x2 1.2.3.4.5 1x2 underline 1.2.3 'x strike 'y border] tabs: -5 line-spacing: 1e300 size: (1e300, 1e300)] "
                     "draw-on i compose [font f text 0x0 \"x\" font g text (1e300, 1e300) \"y\" text (1.#NaN, 0) \"z\" "
                     "text 0x0 \"\" text 0x0 (rt) rotate 30 text 5x5 (rt)] rt/handles/3"),
            "\"ab^@cd^/\"");
  EXPECT_EQ(qel_mold("rt/handles: [1 2 3 4 5] rt/text: \"a\" draw-on i compose [text 0x0 (rt)] "
                     "reduce [type? rt/handles/1 rt/handles/3 last rt/handles]"),
            "[handle! \"a\" false]");
  EXPECT_EQ(qel_mold("f/state: [5 5 5 5] draw-on i compose [font f text 0x0 \"q\"] f/state/2: rt/handles/1 "
                     "draw-on i compose [font f text 0x0 \"q\"] reduce [f/state/1 type? f/state/2 f/state/2 = rt/handles/1]"),
            "[5 handle! false]");
}

TEST_F(TextDrawTest, StyleErrorsArePrintedWhenPainting) {
  static std::vector<std::string> printed;
  printed.clear();
  services().print = [](const Cell& value) { printed.push_back(mold(value)); };
  EXPECT_EQ(qel_mold(std::string("rt: ") + kRichText + "text: \"abc\" data: [2x1 italic zap]] p: make image! 20x20 "
                     "paint-on p compose [pen off fill-pen red box 0x0 2x2 text 0x0 (rt)] pick p 1x1"),
            "255.0.0.0");
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_NE(printed[0].find("zap"), std::string::npos) << printed[0];
}

}  // namespace
}  // namespace qel::testing
