// gtk-framed-scroll-test.cpp: an area's and a text-list's frame and scroll bars on the screen: the
// four sides of the frame on the edges of the face's box down to small sizes, the vertical bar
// shortened to fit between them, nothing past the box; a text-list's horizontal bar shown only
// while an item is wider than the list.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

constexpr uint32_t kWhite = 0xFFFFFF;  // the window's colour

// A face's box on the screen with a pixel of the window around it.
class BoxOnScreen {
 public:
  BoxOnScreen(const ScreenRectangle& content, int x, int y, int width, int height)
      : area_(content.left + x - 1, content.top + y - 1, width + 2, height + 2) {}
  int width() const { return area_.width() - 2; }
  int height() const { return area_.height() - 2; }
  // A pixel of the box, from its top-left corner; -1 and the width or height are the pixels around.
  uint32_t at(int x, int y) const { return area_.at(x + 1, y + 1); }
  bool white(int x, int y) const { return !colours_differ(at(x, y), kWhite, 8); }

 private:
  ScreenArea area_;
};

enum class Bar { none, vertical, horizontal };

// The pixels of the line through a bar's middle (a bar is 20 pixels thick) between two sides of
// the frame, and how many of them are not white.
int line_length(const BoxOnScreen& box, Bar bar) { return (bar == Bar::vertical ? box.height() : box.width()) - 2; }

int inked_on_line(const BoxOnScreen& box, Bar bar) {
  int inked = 0;
  for (int k = 1; k <= line_length(box, bar); ++k)
    inked += bar == Bar::vertical ? !box.white(box.width() - 11, k) : !box.white(k, box.height() - 11);
  return inked;
}

// What is amiss with a framed face, or "": around its box the window's white, each side of the box
// the frame's one colour (the top side's middle pixel, which is not white), and with a bar the line
// through the bar's middle is the bar's, not white, from one side of the frame to the other.
std::string frame_fault(const BoxOnScreen& box, Bar bar) {
  const int width = box.width(), height = box.height();
  const uint32_t frame = box.at(width / 2, 0);
  if (box.white(width / 2, 0)) return "no frame";
  struct Side {
    const char* name;
    int x, y, dx, dy, count;
  };
  const Side sides[] = {{"top", 0, 0, 1, 0, width},
                        {"bottom", 0, height - 1, 1, 0, width},
                        {"left", 0, 0, 0, 1, height},
                        {"right", width - 1, 0, 0, 1, height}};
  std::string broken;
  for (const Side& side : sides)
    for (int k = 0; k < side.count; ++k)
      if (colours_differ(box.at(side.x + k * side.dx, side.y + k * side.dy), frame, 2)) {
        broken += std::string(" ") + side.name;
        break;
      }
  if (!broken.empty()) return "sides not drawn whole:" + broken;
  for (int x = -1; x <= width; ++x)
    if (box.at(x, -1) != kWhite || box.at(x, height) != kWhite) return "drawn past its box";
  for (int y = 0; y < height; ++y)
    if (box.at(-1, y) != kWhite || box.at(width, y) != kWhite) return "drawn past its box";
  if (bar != Bar::none && inked_on_line(box, bar) != line_length(box, bar)) return "no bar from side to side";
  return "";
}

// Each area and text-list at small sizes and at a usual one: the notes of two lines need no bar;
// the long texts and the lists of eight items show their vertical bar, the wide items and the
// lines that do not wrap, their horizontal one.
TEST(GtkFramedScroll, SmallAreasAndListsDrawTheirWholeFrameWithTheBarInside) {
  struct Row {
    const char* face;
    int x, y, width, height;
    Bar bar;
  };
  const Row rows[] = {
      {"type: 'area text: copy note", 20, 20, 150, 40, Bar::none},
      {"type: 'area text: copy note", 200, 20, 60, 40, Bar::none},
      {"type: 'area text: copy lines", 290, 20, 150, 30, Bar::vertical},
      {"type: 'area text: copy lines", 470, 20, 150, 120, Bar::vertical},
      {"type: 'area text: copy wide para: make para! [wrap?: false]", 380, 320, 150, 40, Bar::horizontal},
      {"type: 'text-list data: copy items", 20, 160, 150, 60, Bar::vertical},
      {"type: 'text-list data: copy items", 200, 160, 150, 40, Bar::vertical},
      {"type: 'text-list data: copy items", 380, 160, 60, 40, Bar::vertical},
      {"type: 'text-list data: copy items", 20, 250, 150, 30, Bar::vertical},
      {"type: 'text-list data: copy items", 200, 250, 150, 120, Bar::vertical},
      {"type: 'text-list data: copy wide-items", 380, 250, 150, 40, Bar::horizontal},
  };
  std::string body = R"qel(note: "one^/two"
lines: append/dup copy "" "A line of the area^/" 20
items: ["alpha" "beta" "gamma" "delta" "epsilon" "zeta" "eta" "theta"]
wide: "A line far wider than the area^/and another"
wide-items: ["an item far wider than the list is"]
w/pane: reduce [
)qel";
  for (const Row& row : rows) body += "\t" + face_at(row.face, row.x, row.y, row.width, row.height) + "\n";
  body += "]\nw/color: white\nw/offset: 300x150\nw/size: 660x400\nserve-probe\n";
  LiveGtkScript script(body);
  const ScreenRectangle content = shown_probe(script);
  ASSERT_TRUE(content.found()) << script.child().output() << script.child().errors();
  std::vector<std::string> faults(std::size(rows));
  await_condition([&] {
    for (size_t n = 0; n < std::size(rows); ++n)
      faults[n] = frame_fault(BoxOnScreen(content, rows[n].x, rows[n].y, rows[n].width, rows[n].height), rows[n].bar);
    return std::all_of(faults.begin(), faults.end(), [](const std::string& fault) { return fault.empty(); });
  });
  for (size_t n = 0; n < std::size(rows); ++n)
    EXPECT_EQ(faults[n], "") << rows[n].face << " at " << rows[n].width << "x" << rows[n].height;
  EXPECT_EQ(script.child().errors(), "");
}

// A text-list's horizontal bar shows while an item is wider than the list: with a long item, then
// its data replaced by short items (none), the long item back (shown), and the long item removed in
// place (none). The row through the bar's middle is the bar's across the list, or white.
TEST(GtkFramedScroll, AListsHorizontalBarShowsOnlyWhileAnItemIsWiderThanTheList) {
  cases::TemporaryDirectory folder;
  LiveGtkScript script("folder: %" + folder.path() + "/\n" + R"qel(
long-items: ["alpha" "an item far wider than the list is" "gamma"]
tl: make face! [type: 'text-list offset: 20x20 size: 150x100 data: copy long-items]
w/pane: reduce [tl]
w/color: white
step: func [n] [print ["state" n] pump-until [exists? rejoin [folder "read-" n]]]
show-probe
step 1
tl/data: copy ["a" "b"] show tl
step 2
tl/data: copy long-items show tl
step 3
remove at tl/data 2 show tl
step 4
)qel");
  ScreenRectangle content;
  ASSERT_TRUE(await_condition([&] { return (content = window_content("Probe")).found(); }));
  const bool shows[] = {true, false, true, false};
  for (int n = 1; n <= 4; ++n) {
    ASSERT_TRUE(script.child().await("state " + std::to_string(n) + "\n", std::chrono::seconds(60)))
        << script.child().output() << script.child().errors();
    const auto bar_across = [&] {
      const BoxOnScreen box(content, 20, 20, 150, 100);
      return inked_on_line(box, Bar::horizontal) == (shows[n - 1] ? line_length(box, Bar::horizontal) : 0);
    };
    EXPECT_TRUE(await_condition(bar_across)) << "state " << n << ": the bar " << (shows[n - 1] ? "does not show" : "shows");
    std::ofstream(folder.path() + "/read-" + std::to_string(n)) << "";
  }
  EXPECT_EQ(script.child().finish(std::chrono::seconds(30)), 0) << script.child().errors();
}

}  // namespace
}  // namespace qel::testing
