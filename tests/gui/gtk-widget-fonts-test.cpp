// gtk-widget-fonts-test.cpp: what dresses the native widgets on GTK: fonts and paras on every kind
// of widget, given, changed in place and taken away (GTK takes each style without a complaint: a
// family with quotes and backslashes, both lines through the text, subpixel smoothing; nothing is
// made again); a font's colour on texts and fields; underline and strike together on every kind;
// a button's image on the screen, and cursors of names and of images; faces growing with their
// font.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <sstream>
#include <vector>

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

// The image stands in the button's middle, in place of its text; taken away, the text is back.
// Cursors of every kind go on the faces' windows without a complaint.
TEST(GtkWidgetFonts, ButtonImagesAndCursors) {
  LiveGtkScript script(R"qel(
red: make image! reduce [16x16 255.0.0]
bt: make face! [type: 'button text: "go" offset: 120x0 size: 40x30 image: red options: [cursor: hand]]
bt2: make face! [type: 'button text: "go" offset: 200x0 size: 40x30 image: red]
append w/pane reduce [bt bt2]
b/options: reduce [quote cursor: make image! reduce [8x8 0.0.255]]
w/options: [cursor: I-beam]
show-probe
bt2/image: none
print "ready"
do-events
)qel");
  ASSERT_TRUE(script.child().await("ready"));
  EXPECT_EQ(await_pixel(490 + 140, 300 + 15, 0xFF0000), 0xFF0000u);
  // painted again without its image
  EXPECT_TRUE(await_condition([] { return screen_pixel(490 + 220, 300 + 15) != 0xFF0000u; }));
  EXPECT_EQ(script.child().errors(), "");
}

// Whether a pixel of the face 90x40 at x, 400 on the screen is red (every fourth row is looked at).
bool red_in_face(int x) {
  for (int y = 402; y < 440; y += 4)
    for (int at = x; at < x + 90; ++at) {
      const uint32_t pixel = screen_pixel(at, y);
      if ((pixel >> 16) > 0xC0 && ((pixel >> 8) & 0xFF) < 0x40 && (pixel & 0xFF) < 0x40) return true;
    }
  return false;
}

// A font's colour colours the text of a text face and a field; a button keeps the theme's.
TEST(GtkWidgetFonts, TheFontsColourColoursTextsAndFields) {
  LiveGtkScript script(R"qel(
red: make font! [size: 16 style: 'bold color: 255.0.0]
faces: collect [
	foreach [t x] [text 0 field 100 button 200] [
		keep make face! [type: t text: "MMMM" offset: as-pair x 100 size: 90x40 font: red]
	]
]
append w/pane faces
serve-probe
)qel");
  ASSERT_TRUE(script.child().await("ready")) << script.child().errors();
  await_condition([] { return red_in_face(490) && red_in_face(590); });
  EXPECT_TRUE(red_in_face(490));
  EXPECT_TRUE(red_in_face(590));
  EXPECT_FALSE(red_in_face(690));
  EXPECT_EQ(script.child().errors(), "");
}

// Every line a font's style gives is drawn, together, on every native face: each kind of face shows
// its text plain, underlined, struck through and both; the last differs from the plain one in
// exactly the rows where the underlined or the struck one does, and matches it there.
TEST(GtkWidgetFonts, UnderlineAndStrikeShowTogetherOnEveryNativeFace) {
  const char* const kinds[] = {
      "type: 'text text: word",
      "type: 'button text: word",
      "type: 'toggle text: word",
      "type: 'check text: word",
      "type: 'radio text: word",
      "type: 'field text: word",
      "type: 'area text: word",
      "type: 'drop-list data: reduce [word] selected: 1",
      "type: 'drop-down data: reduce [word] selected: 1",
      "type: 'text-list data: reduce [word]",
      "type: 'group-box text: word",
      "type: 'tab-panel data: reduce [word]",
  };
  const char* const styles[] = {"[]", "[underline]", "[strike]", "[underline strike]"};
  constexpr int kWidth = 100, kHeight = 40;
  const auto left = [](size_t style) { return 10 + int(style) * 110; };
  const auto top = [](size_t kind) { return 10 + int(kind) * 50; };
  std::string body = "word: \"Ham\"\nw/pane: reduce [\n";
  for (size_t kind = 0; kind < std::size(kinds); ++kind)
    for (size_t style = 0; style < std::size(styles); ++style)
      body += "\t" + face_at(std::string(kinds[kind]) + " font: make font! [size: 14 style: " + styles[style] + "]",
                             left(style), top(kind), kWidth, kHeight) + "\n";
  body += R"qel(]
w/offset: 490x100
w/size: 450x610
xdotool "mousemove 0 0"
serve-probe
)qel";
  LiveGtkScript script(body);
  const ScreenRectangle content = shown_probe(script);
  ASSERT_TRUE(content.found()) << script.child().output() << script.child().errors();
  const auto face = [&](size_t kind, size_t style) {
    return ScreenArea(content.left + left(style), content.top + top(kind), kWidth, kHeight);
  };
  EXPECT_TRUE(await_condition([&] {
    for (size_t kind = 0; kind < std::size(kinds); ++kind)
      if (!shows_text(face(kind, 0), 10)) return false;
    return true;
  })) << "the faces show no text";
  const auto rows_differ = [](const ScreenArea& a, const ScreenArea& b, int y) {
    for (int x = 0; x < a.width(); ++x)
      if (colours_differ(a.at(x, y), b.at(x, y), 24)) return true;
    return false;
  };
  for (size_t kind = 0; kind < std::size(kinds); ++kind) {
    const ScreenArea plain = face(kind, 0), underlined = face(kind, 1), struck = face(kind, 2), both = face(kind, 3);
    int underline_rows = 0, strike_rows = 0;
    for (int y = 0; y < kHeight; ++y) {
      const bool underline = rows_differ(underlined, plain, y), strike = rows_differ(struck, plain, y);
      underline_rows += underline;
      strike_rows += strike;
      const ScreenArea& expected = underline ? underlined : strike ? struck : plain;
      EXPECT_FALSE(rows_differ(both, expected, y)) << kinds[kind] << ", row " << y;
    }
    EXPECT_GT(underline_rows, 0) << kinds[kind];
    EXPECT_GT(strike_rows, 0) << kinds[kind];
  }
}

// A drop-list, drop-down, field or button in a larger font, sized by the layout, is as tall as its
// text and the room its widget takes above and below it: the text with its underline sits in the
// middle of the box, as many rows (give or take two) above it as below.
TEST(GtkWidgetFonts, ALargerFontGrowsTheFacesHeight) {
  LiveGtkScript script(R"qel(
big: [size: 14 style: [underline]]
win: layout [
	below
	drop-list data ["Hamlet"] select 1 font big
	drop-down data ["Hamlet"] select 1 font big
	field "Hamlet" font big
	button "Hamlet" font big
]
win/text: "Fonts"
view/no-wait win
foreach f win/pane [prin [to integer! f/offset/x to integer! f/offset/y to integer! f/size/x to integer! f/size/y ""]]
print "ready"
xdotool "mousemove 0 0"
do-events
)qel");
  ASSERT_TRUE(script.child().await("ready", std::chrono::seconds(60))) << script.child().output() << script.child().errors();
  ScreenRectangle content;
  ASSERT_TRUE(await_condition([&] { return (content = window_content("Fonts")).found(); }));
  std::istringstream boxes(script.child().output());
  for (const char* kind : {"drop-list", "drop-down", "field", "button"}) {
    int x = 0, y = 0, width = 0, height = 0;
    boxes >> x >> y >> width >> height;
    // the rows of the box with dark ink in its middle (the borders and the arrow kept out), once
    // it shows text on a light ground
    const auto inked_rows = [&] {
      const ScreenArea box(content.left + x + 4, content.top + y, width / 2, height);
      std::vector<int> rows;
      if (!shows_text(box, 20)) return rows;
      for (int row = 0; row < box.height(); ++row)
        for (int column = 0; column < box.width(); ++column)
          if (!colours_differ(box.at(column, row), 0x000000, 99)) {
            rows.push_back(row);
            break;
          }
      return rows;
    };
    std::vector<int> rows;
    EXPECT_TRUE(await_condition([&] { return (rows = inked_rows()).size() > 5; })) << kind;
    if (rows.empty()) continue;
    const int above = rows.front(), below = height - 1 - rows.back();
    EXPECT_LE(std::abs(above - below), 2) << kind << " " << width << "x" << height << ": " << above << " rows above the text, "
                                          << below << " below";
  }
  EXPECT_EQ(script.child().errors(), "");
}

}  // namespace
}  // namespace qel::testing
