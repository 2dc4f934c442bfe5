// gtk-text-paint-test.cpp: how text shows on the screen: a selection in a field or area that has a
// colour of its own, a word broken across the lines of the faces that wrap, and the native faces'
// text kept inside their boxes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// A colour far from grey: the selection's, unlike a text's, a frame's or a plain background.
bool saturated(uint32_t pixel) {
  const int r = pixel >> 16 & 0xFF, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
  return std::max({r, g, b}) - std::min({r, g, b}) > 60;
}

// The area's most common colour among those passing the test; 0xFFFFFFFF when none does.
uint32_t most_common(const ScreenArea& area, bool (*passes)(uint32_t)) {
  std::map<uint32_t, int> counts;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x)
      if (passes(area.at(x, y))) ++counts[area.at(x, y)];
  const auto most = std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; });
  return most == counts.end() ? 0xFFFFFFFF : most->first;
}

// Whether two areas of the screen of one size show the same pixels.
bool same_pixels(const ScreenArea& a, const ScreenArea& b) {
  for (int y = 0; y < a.height(); ++y)
    for (int x = 0; x < a.width(); ++x)
      if (colours_differ(a.at(x, y), b.at(x, y), 2)) return false;
  return true;
}

int pixels_of(const ScreenArea& area, uint32_t colour) {
  int count = 0;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x) count += !colours_differ(area.at(x, y), colour, 8);
  return count;
}

// Each face's text selected whole while it has the focus shows in the theme's selection colours,
// whatever the face's own colour: the default field's selection colour (the first row) covers the
// text of a field with a colour, of an area with one, and of a field whose colour turned white
// once it showed (as a validator sets it). Each face is selected in turn; the script runs its loop
// (so the window paints) until the test, done reading the screen, makes the file that lets it go on.
TEST(GtkTextPaint, ASelectionShowsInTheThemesColoursOnAColouredFace) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  struct Row {
    const char* type;
    const char* text;
    const char* colour;  // given when the face is made, or (with `later`) once it shows
    bool later;
    int x, y, width, height;
  };
  const Row rows[] = {
      {"field", "plain text", "none", false, 10, 10, 120, 24},
      {"field", "yellow text", "yellow", false, 10, 40, 120, 24},
      {"area", "text", "200.255.200", false, 10, 70, 120, 50},
      {"field", "white text", "white", true, 150, 10, 120, 24},
  };
  cases::TemporaryDirectory folder;
  std::string body = "faces: copy [] later: copy [] folder: %" + folder.path() + "/\n";
  for (const Row& row : rows)
    body += std::string("append faces f: make face! [type: '") + row.type + " text: {" + row.text + "} offset: " +
            std::to_string(row.x) + "x" + std::to_string(row.y) + " size: " + std::to_string(row.width) + "x" +
            std::to_string(row.height) + "]\n" + (row.later ? "append later reduce [f " : "f/color: (") + row.colour +
            (row.later ? "]\n" : ")\n");
  body += R"qel(
w/pane: faces w/selected: faces/1
show-probe
foreach [f colour] later [f/color: colour]
n: 0
foreach f faces [
	set-focus f
	xdotool "key ctrl+a"
	pump-until [f/selected]
	print "selected"
	n: n + 1
	pump-until [exists? rejoin [folder "read-" n]]
]
)qel";
  LiveGtkScript script(body);
  ScreenRectangle content;
  ASSERT_TRUE(await_condition([&] { return (content = window_content("Probe")).found(); }));
  uint32_t selection = 0;
  for (int n = 1; const Row& row : rows) {
    ASSERT_TRUE(script.child().await("selected\n", std::chrono::seconds(60))) << row.text << script.child().output() << script.child().errors();
    const auto area = [&] { return ScreenArea(content.left + row.x + 2, content.top + row.y + 2, row.width - 4, row.height - 4); };
    if (&row == rows) {
      ASSERT_TRUE(await_condition([&] {
        const ScreenArea field = area();
        selection = most_common(field, saturated);
        return pixels_of(field, selection) > 100;
      })) << "no selection colour on the default field";
    } else {
      EXPECT_TRUE(await_condition([&] { return pixels_of(area(), selection) > 50; }))
          << row.text << ": the selection is not in " << std::hex << selection;
    }
    std::ofstream(folder.path() + "/read-" + std::to_string(n++)) << "";
  }
  EXPECT_EQ(script.child().finish(std::chrono::seconds(30)), 0) << script.child().errors();
}

// A word longer than a line breaks with no glyph added, on every face the program lays out and
// wraps: a rich-text face, a base face whose para wraps, a rich-text face drawn by `text` in a
// draw block, a text face, its para the default one or one that wraps, and a button (10 pixels
// wider, for its frame and padding around its label). Each shows 3,000 "W"s beside the same face
// showing them broken by hand into lines of as many as the first line holds; under a window
// manager the two must be the same pixels, once the text shows.
TEST(GtkTextPaint, ALongWordBreaksWithoutAHyphen) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  const char* const rows[] = {
      "make face! [type: 'rich-text size: 200x90 text: (content) font: big]",
      "make face! [type: 'base size: 200x90 text: (content) font: big para: make para! [align: 'left v-align: 'top wrap?: true]]",
      "make face! [type: 'base size: 200x90 draw: [text 0x0 (make face! [type: 'rich-text size: 200x90 text: content font: big])]]",
      "make face! [type: 'text size: 200x90 text: (content) font: big]",
      "make face! [type: 'text size: 200x90 text: (content) font: big para: make para! [align: 'left v-align: 'top wrap?: true]]",
      "make face! [type: 'button size: 210x90 text: (content) font: big]",
  };
  std::string body = "big: make font! [name: \"DejaVu Sans\" size: 16]\nrows: [\n";
  for (const char* row : rows) body += std::string("\t[") + row + "]\n";
  body += R"qel(]
word: append/dup copy "" "W" 3000
probe: make face! [type: 'rich-text size: 200x90 text: word font: big]
row-of: func [position /local caret] [caret: caret-to-offset probe position caret/y]
first-line: 1
while [(row-of first-line + 1) = row-of 1] [first-line: first-line + 1]
by-hand: copy ""
loop 8 [append append/dup by-hand "W" first-line newline]
y: 0
foreach row rows [
	foreach content reduce [word by-hand] [
		f: do compose/deep row
		f/offset: as-pair either same? content word [0] [210] y
		append w/pane f
	]
	y: y + 100
]
w/offset: 490x100
w/size: 420x600
show-probe
settle 0.2
print [first-line "ready"]
do-events
)qel";
  LiveGtkScript script(body);
  const ScreenRectangle content = shown_probe(script);
  ASSERT_TRUE(content.found()) << script.child().output() << script.child().errors();
  EXPECT_GT(std::atoi(script.child().output().c_str()), 1) << script.child().output();
  for (size_t n = 0; n < std::size(rows); ++n) {
    const int top = content.top + int(n) * 100;
    EXPECT_TRUE(await_condition([&] {
      const ScreenArea wrapped(content.left, top, 200, 90), broken(content.left + 210, top, 200, 90);
      return shows_text(wrapped, 500) && same_pixels(wrapped, broken);
    })) << rows[n];
  }
}

// An area adds no glyph to its text: it wraps at words, a word longer than its lines staying whole
// (its view scrolls sideways to it), so an area wrapping one long word, with the default para or
// one that wraps, shows the same pixels as an area that does not wrap; words that fit wrap as
// lines broken by hand show them.
TEST(GtkTextPaint, AnAreaAddsNoHyphen) {
  struct Pair {
    const char* wrapped;
    const char* same;
  };
  const Pair pairs[] = {
      {"text: long", "text: long para: make para! [wrap?: false]"},
      {"text: long para: make para! [wrap?: true]", "text: long para: make para! [wrap?: false]"},
      {"text: {abcdefghijkl abcdefghijkl abcdefghijkl}", "text: {abcdefghijkl^/abcdefghijkl^/abcdefghijkl}"},
  };
  constexpr int kWidth = 120, kHeight = 80;
  std::string body = "long: {Supercalifragilisticexpialidocious}\nw/pane: reduce [\n";
  for (int n = 0; const Pair& pair : pairs) {
    body += "\t" + face_at(std::string("type: 'area ") + pair.wrapped, 10, 10 + n * 100, kWidth, kHeight) + "\n";
    body += "\t" + face_at(std::string("type: 'area ") + pair.same, 150, 10 + n++ * 100, kWidth, kHeight) + "\n";
  }
  body += R"qel(]
w/offset: 490x200
w/size: 280x310
serve-probe
)qel";
  LiveGtkScript script(body);
  const ScreenRectangle content = shown_probe(script);
  ASSERT_TRUE(content.found()) << script.child().output() << script.child().errors();
  for (int n = 0; const Pair& pair : pairs) {
    const int top = content.top + 10 + n++ * 100;
    EXPECT_TRUE(await_condition([&] {
      const ScreenArea wrapped(content.left + 10, top, kWidth, kHeight), same(content.left + 150, top, kWidth, kHeight);
      return shows_text(wrapped, 50) && same_pixels(wrapped, same);
    })) << pair.wrapped;
  }
}

// A tight field shows its whole text: it is as wide as its text and its entry's frame and padding.
// Below it a field of the same height, 200 wider, with the same text: the tight one shows the same
// pixels as the wide one from its left edge up to its right frame's corners (its text not
// scrolled), and the wide one shows no ink past the tight one's right frame and padding. (The
// window's first field takes the focus for a moment as it shows, and its whole text is selected:
// the selections are taken away.)
TEST(GtkTextPaint, ATightFieldShowsItsWholeText) {
  LiveGtkScript script(R"qel(
tight: make-face/spec 'field ["tight field" tight]
wide: make-face/spec 'field ["tight field" tight]
tight/offset: 110x10
wide/offset: 110x40
wide/size: tight/size + 200x0
append w/pane reduce [tight wide]
w/size: 420x200
show-probe
tight/selected: wide/selected: none
print [round/ceiling tight/size/x "ready"]
do-events
)qel");
  const ScreenRectangle content = shown_probe(script);
  ASSERT_TRUE(content.found()) << script.child().output() << script.child().errors();
  const int width = std::atoi(script.child().output().c_str());
  ASSERT_GT(width, 8) << script.child().output();
  // the right frame and padding, and the frame's rounded corners; the rows inside the frame
  constexpr int kRightRoom = 4, kCorner = 8, kHeight = 14;
  EXPECT_TRUE(await_condition([&] {
    const ScreenArea tight(content.left + 110, content.top + 11, width, kHeight),
        wide(content.left + 110, content.top + 41, width + 200, kHeight);
    if (!shows_text(tight, 20)) return false;
    for (int y = 0; y < kHeight; ++y) {
      for (int x = 0; x < width - kCorner; ++x)
        if (colours_differ(tight.at(x, y), wide.at(x, y), 2)) return false;
      for (int x = width - kRightRoom; x < width + 200 - kRightRoom; ++x)
        if (!colours_differ(wide.at(x, y), 0x000000, 99)) return false;
    }
    return true;
  })) << "tight field " << width << " wide";
}

// A tight button, toggle, check, radio or text shows its whole text, left aligned: each is as wide
// as its text and the room its widget takes beside it (a button's frame, a check's box), in whole
// pixels. Under each, the same face 100 wider: the tight one shows the same pixels as the wide one
// up to its own right frame (no word wrapped onto a hidden line, no ellipsis).
TEST(GtkTextPaint, TightButtonsChecksRadiosAndTextsShowTheirWholeText) {
  LiveGtkScript script(R"qel(
top: 10
foreach [type text] [button "Tight button text" toggle "Tight toggle" check "Tight check text" radio "Tight radio" text "Tight text face"] [
	tight: make-face/spec type compose [(text) tight left]
	wide: make-face/spec type compose [(text) left]
	tight/offset: as-pair 10 top
	wide/offset: as-pair 10 top + 30
	wide/size: tight/size + 100x0
	append w/pane reduce [tight wide]
	prin [to integer! round/ceiling tight/size/x to integer! round/ceiling tight/size/y top ""]
	top: top + 60
]
w/size: 300x310
serve-probe
)qel");
  const ScreenRectangle content = shown_probe(script);
  ASSERT_TRUE(content.found()) << script.child().output() << script.child().errors();
  run_on_display({"/usr/bin/xdotool", "mousemove", "0", "0"});  // no face under the pointer
  constexpr int kRightRoom = 6;  // a button's right padding and frame, with a pixel to spare
  std::istringstream sizes(script.child().output());
  for (const char* kind : {"button", "toggle", "check", "radio", "text"}) {
    int width = 0, height = 0, top = 0;
    sizes >> width >> height >> top;
    ASSERT_GT(width, kRightRoom) << script.child().output();
    EXPECT_TRUE(await_condition([&] {
      const ScreenArea tight(content.left + 10, content.top + top, width - kRightRoom, height),
          wide(content.left + 10, content.top + top + 30, width - kRightRoom, height);
      return shows_text(tight, 20) && same_pixels(tight, wide);
    })) << "tight " << kind << " " << width << "x" << height;
  }
}

// An area's text starts as far in from its left edge as a field's: the first dark column of each
// face's text, counted from the face's edge, is the same. (The field takes the focus as the window
// shows, its text selected: the selection is taken away.)
TEST(GtkTextPaint, AnAreasTextStartsWhereAFieldsDoes) {
  LiveGtkScript script(R"qel(
w/pane: reduce [
	f: make face! [type: 'field offset: 10x10 size: 120x24 text: "MMMM"]
	a: make face! [type: 'area offset: 10x50 size: 120x60 text: "MMMM"]
]
xdotool "mousemove 0 0"
show-probe
f/selected: a/selected: none
print "ready"
do-events
)qel");
  const ScreenRectangle content = shown_probe(script);
  ASSERT_TRUE(content.found()) << script.child().output() << script.child().errors();
  // the first column from the face's edge with dark ink, past the frame's own pixels
  const auto text_starts = [&](int top, int height) {
    const ScreenArea face(content.left + 10, content.top + top, 60, height);
    for (int x = 0; x < face.width(); ++x)
      for (int y = 2; y < face.height() - 2; ++y)
        if (!colours_differ(face.at(x, y), 0x000000, 99)) return x;
    return -1;
  };
  int field = -1, area = -1;
  EXPECT_TRUE(await_condition([&] { return (field = text_starts(10, 24)) > 0 && (area = text_starts(50, 20)) > 0; }));
  EXPECT_EQ(area, field);
}

// Nothing a native face draws passes its box, whatever its text: each kind of face shows a long
// word (the wrapping ones many lines of it) in a white window, and around each face the window
// stays white once every face shows its text. A wrapping text or button breaks the word where its
// lines end and clips the lines below its box; a drop-list's or drop-down's item ends in "…".
TEST(GtkTextPaint, NothingANativeFaceDrawsPassesItsBox) {
  const char* const kinds[] = {
      "type: 'text",
      "type: 'text para: make para! [wrap?: true]",
      "type: 'text para: make para! [wrap?: false]",
      "type: 'button",
      "type: 'toggle",
      "type: 'check",
      "type: 'radio",
      "type: 'field",
      "type: 'area",
      "type: 'drop-list data: reduce [word] selected: 1",
      "type: 'drop-down data: reduce [word] selected: 1",
      "type: 'text-list data: reduce [word]",
  };
  constexpr int kWidth = 120, kHeight = 50, kAround = 20;
  const auto left = [](size_t n) { return 30 + int(n % 3) * 200; };
  const auto top = [](size_t n) { return 30 + int(n / 3) * 100; };
  std::string body = "word: append/dup copy \"T&&U \" \"W\" 300\nw/pane: reduce [\n";
  for (size_t n = 0; n < std::size(kinds); ++n)
    body += "\t" + face_at(std::string(kinds[n]) + " text: word", left(n), top(n), kWidth, kHeight) + "\n";
  body += R"qel(]
w/color: white
w/offset: 400x200
w/size: 640x440
serve-probe
)qel";
  LiveGtkScript script(body);
  const ScreenRectangle content = shown_probe(script);
  ASSERT_TRUE(content.found()) << script.child().output() << script.child().errors();
  const auto face_area = [&](size_t n) { return ScreenArea(content.left + left(n), content.top + top(n), kWidth, kHeight); };
  EXPECT_TRUE(await_condition([&] {
    for (size_t n = 0; n < std::size(kinds); ++n)
      if (!shows_text(face_area(n), 20)) return false;
    return true;
  })) << "the faces show no text";
  for (size_t n = 0; n < std::size(kinds); ++n) {
    const ScreenArea around(content.left + left(n) - kAround, content.top + top(n) - kAround, kWidth + 2 * kAround,
                            kHeight + 2 * kAround);
    int outside = 0;
    for (int y = 0; y < around.height(); ++y)
      for (int x = 0; x < around.width(); ++x) {
        const bool in_box = x >= kAround && x < kAround + kWidth && y >= kAround && y < kAround + kHeight;
        outside += !in_box && around.at(x, y) != 0xFFFFFF;
      }
    EXPECT_EQ(outside, 0) << kinds[n];
  }
}

}  // namespace
}  // namespace qel::testing
