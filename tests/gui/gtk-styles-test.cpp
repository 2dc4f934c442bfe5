// gtk-styles-test.cpp: every style of the layout dialect at its default size on the tests' X
// server, a process each: the window `layout` makes of the style alone is captured with to-image,
// and the face's pixels must show a widget (its ink reaching over a good part of its rectangle and
// nowhere outside it), with no warning of GTK's on standard error. A calendar's weekday names must
// also stand apart, each in its own column. Every style at small sizes, down to none, in one
// process: nothing past the faces' boxes, and no warning either.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <sstream>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

struct StyleRow {
  const char* entry;       // the layout's entry: the style and what it shows, no size
  const char* ready = "true";  // what the window waits for before the capture
  bool weekdays = false;   // a calendar: its weekday names checked too
  cases::EnvironmentChanges environment = {};
};

// The window itself is every row's: its capture is what is checked.
const StyleRow kStyles[] = {
    {"base"},
    {"button {OK}"},
    {"text {Text}"},
    {"field {field}"},
    {"area {area}"},
    {"rich-text {rich}"},
    {"toggle {T}"},
    {"check {C}"},
    {"radio {R}"},
    {"progress 50%"},
    {"slider 50%"},
    {"scroller"},
    {"camera select 1", "f/image", false, {{"QEL_FAKE_CAMERA", "1"}}},
    {"calendar 15-Jun-2022", "true", true},
    {"text-list data [{a} {b}]"},
    {"drop-list data [{a} {b}]"},
    {"drop-down data [{a} {b}]"},
    {"panel 200.0.0 []"},
    {"group-box {G} []"},
    {"tab-panel [{A} [] {B} []]"},
    {"h1 {H1}"},
    {"h2 {H2}"},
    {"h3 {H3}"},
    {"h4 {H4}"},
    {"h5 {H5}"},
    {"box 200.0.0"},
    {"image"},
};

struct Rect {
  int left, top, right, bottom;  // pixels, right and bottom past the last
  bool holds(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

// A run of pixel rows or columns, first and last.
struct Run {
  int first, last;
};

// The runs of indexes from `from` to `to` (past the last) where `holds` holds, a run going on
// over a step of up to `step` (1: only over neighbours).
template <class Holds>
std::vector<Run> runs(int from, int to, int step, Holds holds) {
  std::vector<Run> found;
  for (int k = from; k < to; ++k) {
    if (!holds(k)) continue;
    if (!found.empty() && k - found.back().last <= step) found.back().last = k;
    else found.push_back({k, k});
  }
  return found;
}

// The most frequent colour of the rectangle: the widget's own background.
uint32_t background_of(const Picture& picture, const Rect& area) {
  std::map<uint32_t, int> counts;
  for (int y = area.top; y < area.bottom; ++y)
    for (int x = area.left; x < area.right; ++x) ++counts[picture.at(x, y)];
  return std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) { return a.second < b.second; })->first;
}

// Why the weekday names of a calendar would not read, or "": the names' row (the second row of
// text, under the month's) has two blank columns near each boundary between two columns, the
// boundaries lying halfway between the day numbers of a whole week.
std::string weekday_names_fault(const Picture& picture, const Rect& face) {
  const Rect inner{face.left + 3, face.top + 3, face.right - 3, face.bottom - 3};  // inside the frame
  const uint32_t background = background_of(picture, inner);
  auto inked = [&](int x, int y) { return colours_differ(picture.at(x, y), background, 40); };
  auto row_inked = [&](const Run& rows, int x) {
    for (int y = rows.first; y <= rows.last; ++y)
      if (inked(x, y)) return true;
    return false;
  };
  std::vector<Run> lines = runs(inner.top, inner.bottom, 1, [&](int y) {
    for (int x = inner.left; x < inner.right; ++x)
      if (inked(x, y)) return true;
    return false;
  });
  std::erase_if(lines, [](const Run& line) { return line.last - line.first < 3; });  // rules, not text
  if (lines.size() < 4) return "fewer than four lines of text";
  const Run names = lines[1];
  const auto week = std::find_if(lines.begin() + 2, lines.end(), [&](const Run& line) {
    return runs(inner.left, inner.right, 3, [&](int x) { return row_inked(line, x); }).size() == 7;
  });
  if (week == lines.end()) return "no week of seven days";
  const std::vector<Run> days = runs(inner.left, inner.right, 3, [&](int x) { return row_inked(*week, x); });
  for (size_t k = 0; k + 1 < days.size(); ++k) {
    const int boundary = (days[k].first + days[k].last + days[k + 1].first + days[k + 1].last) / 4;
    const std::vector<Run> blank =
        runs(boundary - 3, boundary + 4, 1, [&](int x) { return !row_inked(names, x); });
    if (std::none_of(blank.begin(), blank.end(), [](const Run& run) { return run.last > run.first; }))
      return "the names of days " + std::to_string(k + 1) + " and " + std::to_string(k + 2) + " run into each other";
  }
  return "";
}

// A row is named by its entry in a test's output.
void PrintTo(const StyleRow& row, std::ostream* out) { *out << row.entry; }

class StyleAtDefaultSize : public ::testing::TestWithParam<StyleRow> {};

TEST_P(StyleAtDefaultSize, ShowsAWidget) {
  const StyleRow& row = GetParam();
  cases::TemporaryDirectory folder;
  const std::string capture = folder.path() + "/capture.rgb";
  const cases::ChildResult result = run_gtk_script(std::string("win: layout [title {Style} ") + row.entry + R"qel(]
f: first win/pane
view/no-wait win
xdotool "search --sync --onlyvisible --name ^^Style$"
pump-until [)qel" + row.ready + R"qel(]
; what the showing left pending is laid out and painted before the capture (a slow run's passes
; are few): passes until none finds anything to do, or a camera's frames keep them coming
settle 0.1
loop 50 [unless do-events/no-wait [break]]
i: to-image win
write %)qel" + capture + R"qel( i/rgb
print [i/size/x i/size/y f/offset/x f/offset/y f/size/x f/size/y]
)qel",
                                                   row.environment);
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors.find("-WARNING"), std::string::npos) << result.errors;
  EXPECT_EQ(result.errors.find("-CRITICAL"), std::string::npos) << result.errors;
  std::istringstream numbers(result.output);
  int width = 0, height = 0;
  double x = 0, y = 0, w = 0, h = 0;
  ASSERT_TRUE(numbers >> width >> height >> x >> y >> w >> h) << result.output;
  const Picture picture(capture, width, height);
  ASSERT_FALSE(picture.empty());
  const Rect face{int(x), int(y), int(x + w + 0.5), int(y + h + 0.5)};
  // the theme's shadows may reach a pixel or two past a widget
  const Rect reach{face.left - 2, face.top - 2, face.right + 2, face.bottom + 2};
  const uint32_t window = picture.at(2, 2);  // the window's margin around the face
  int outside = 0;
  Rect ink{width, height, 0, 0};
  for (int py = 0; py < height; ++py)
    for (int px = 0; px < width; ++px) {
      if (!colours_differ(picture.at(px, py), window, 8)) continue;
      if (!reach.holds(px, py)) {
        ++outside;
        continue;
      }
      ink = {std::min(ink.left, px), std::min(ink.top, py), std::max(ink.right, px + 1), std::max(ink.bottom, py + 1)};
    }
  EXPECT_EQ(outside, 0);
  EXPECT_GE(4 * (ink.right - ink.left), face.right - face.left) << "the ink's width";
  EXPECT_GE(4 * (ink.bottom - ink.top), face.bottom - face.top) << "the ink's height";
  if (row.weekdays) {
    EXPECT_EQ(weekday_names_fault(picture, face), "");
  }
}

std::string row_name(const ::testing::TestParamInfo<StyleRow>& info) {
  std::string name;
  for (const char* c = info.param.entry; *c && *c != ' '; ++c) name += *c == '-' ? '_' : *c;
  return name;
}

INSTANTIATE_TEST_SUITE_P(Styles, StyleAtDefaultSize, ::testing::ValuesIn(kStyles), row_name);

// Every style at the smallest sizes (down to none), with the texts, items and pages it shows:
// GTK says nothing (no widget is given less room than it is drawn in: a widget whose box is
// smaller is laid out whole and cut to its box), and nothing passes a face's box. The faces stand
// each in a cell of 100 x 100 of one window a size, captured with to-image. Under the collector's
// torture mode, where every line collects, one size: 80 x 30.
TEST(StyleAtSmallSizes, ShowsNothingPastItsBoxAndNoWarning) {
  constexpr int kCell = 100, kColumns = 8;
  cases::TemporaryDirectory folder;
  const std::string sizes = std::getenv("QEL_GC_TORTURE") ? "[80x30]" : "[0x0 1x1 3x3 8x8 30x12 12x30 80x30 30x80]";
  const cases::ChildResult result = run_gtk_script("sizes: " + sizes + R"qel(
styles: exclude words-of system/view/VID/styles [window]
print length? styles
foreach size sizes [
	faces: collect [
		repeat k length? styles [
			keep f: make-face pick styles k
			f/offset: as-pair 100 * ((k - 1) // 8) 100 * to integer! (k - 1) / 8
			f/size: size
			f/text: "Some text here"
			if find [text-list drop-list drop-down] f/type [f/data: copy ["alpha" "beta" "gamma" "delta" "epsilon"]]
			if f/type = 'area [f/text: append/dup copy "" "A line of the area^/" 20]
			if f/type = 'tab-panel [f/data: copy ["One" "Two"] f/pane: reduce [make-face 'panel make-face 'panel]]
		]
	]
	win: make face! [type: 'window text: "Small" size: 800x400 color: 255.255.255 pane: faces]
	view/no-wait win
	settle 0.1
	loop 50 [unless do-events/no-wait [break]]
	i: to-image win
	write to file! rejoin [%)qel" + folder.path() + R"qel(/ size/x "x" size/y ".rgb"] i/rgb
	print [size/x size/y i/size/x i/size/y]
	unview
]
)qel",
                                                   {{"QEL_FAKE_CAMERA", "1"}});
  ASSERT_EQ(result.exit_status, 0) << result.output << result.errors;
  EXPECT_EQ(result.errors, "");
  std::istringstream numbers(result.output);
  int styles = 0, side_x = 0, side_y = 0, width = 0, height = 0;
  ASSERT_TRUE(numbers >> styles) << result.output;
  while (numbers >> side_x >> side_y >> width >> height) {
    const Picture picture(folder.path() + "/" + std::to_string(side_x) + "x" + std::to_string(side_y) + ".rgb", width, height);
    ASSERT_FALSE(picture.empty());
    int outside = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) {
        // the theme's shadows may reach a pixel or two past a widget
        const int column = x / kCell, row = y / kCell, left = x % kCell, top = y % kCell;
        const bool in_reach = row * kColumns + column < styles && left < side_x + 2 && top < side_y + 2;
        if (!in_reach && colours_differ(picture.at(x, y), 0xFFFFFF, 8)) ++outside;
      }
    EXPECT_EQ(outside, 0) << "faces of " << side_x << "x" << side_y;
  }
}

}  // namespace
}  // namespace qel::testing
