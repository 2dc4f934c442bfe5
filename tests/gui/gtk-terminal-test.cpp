// gtk-terminal-test.cpp: the GUI console's terminal on the tests' X server, in this process: its
// console window (640x480, in the fixed font "Monospace": DejaVu Sans Mono) started as the console's launch starts it, what it
// paints on the screen, the wheel's scrolling and zoom, the caret, how often printing paints
// while code runs, and the scroll bar.
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "console/gui-print.h"
#include "gui/backend-gtk/gtk-backend.h"
#include "gui/backend/backend-start.h"
#include "tests/console/console-start.h"
#include "runtime/collector.h"
#include "tests/gui/gtk-display.h"
#include "tests/gui/gui-fixture.h"

namespace qel::testing {
namespace {

using Clock = std::chrono::steady_clock;

// The scripts' prelude (pump-until, settle, xdotool) without its header line.
std::string prelude() {
  const std::string text = read_file(gtk_fixture("prelude.qel"));
  return text.substr(text.find('\n') + 1);
}

std::vector<std::pair<std::string, std::optional<std::string>>> display_environment() {
  cases::EnvironmentChanges environment = gtk_environment();
  environment.push_back({"QEL_VIEW", "gtk"});
  return environment;
}

bool dark(uint32_t pixel) { return (pixel >> 16 & 0xFF) < 128 && (pixel >> 8 & 0xFF) < 128 && (pixel & 0xFF) < 128; }

// The console started in a 640x480 window in its fixed font, shown, its timer running.
class GtkTerminal : public GuiTest {
 protected:
  GtkTerminal() : GuiTest(display_environment()) {}

  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_EQ(qel_mold(prelude() + std::string(kStartConsole) + R"qel(
console-at: does [to-pair ctx/win/offset]
start-console 640x480
ctx: gui-console-ctx
ctx/add-gui-print
ctx/console/rate: 10    ; the launch's ten timer events a second, which pay owed redraws
settle 0.2
true)qel"),
              "true");
  }

  void TearDown() override {
    forget_gui_print();
    reset_backend();
    GuiTest::TearDown();
  }

  static std::string q(const std::string& source) { return qel_mold(source); }
  static int integer(const std::string& source) { return std::stoi(q(source)); }

  // The text area on the screen: the console face less the scroll bar's 20 pixels.
  static ScreenArea text_area() {
    return ScreenArea(integer("ctx/win/offset/x"), integer("ctx/win/offset/y"), integer("t/box/size/x"),
                      integer("ctx/console/size/y"));
  }
  // The whole row bands (0-based, line-h high) holding a pixel darker than 128 in their first 100
  // columns.
  static std::vector<int> bands_inked(const ScreenArea& area, int line_h, int bands) {
    std::vector<int> inked;
    for (int band = 0; band < bands; ++band)
      for (int y = band * line_h; y < (band + 1) * line_h && (inked.empty() || inked.back() != band); ++y)
        for (int x = 0; x < 100; ++x)
          if (dark(area.at(x, y))) {
            inked.push_back(band);
            break;
          }
    return inked;
  }
  // Runs the loop until the condition holds, for 30 seconds at most (the console's timer keeps
  // events coming, so the prelude's pump-until would wait for ever); whether it holds.
  static bool await(const std::string& condition) {
    return q("deadline: now/precise + 0:0:30 until [unless do-events/no-wait [wait 0.005] any [(" + condition +
             ") now/precise > deadline]] settle 0.1 " + condition) == "true";
  }
  // Runs the loop until the redraws owed were paid (by the timer) and what is pending was painted.
  static void settle() { q("pump-until [zero? t/redraw-cnt] settle 0.2"); }
};

// The fixed font is a monospaced face (the tests' fonts make "Monospace" DejaVu Sans Mono, as a
// desktop does), and the console's size in characters comes from its measure.
TEST_F(GtkTerminal, TheConsoleSizeComesFromTheMeasuredFont) {
  EXPECT_EQ(q("f: make face! [type: 'text font: ctx/console/font] "
              "reduce [f/font/name equal? size-text/with f {iiiiiiiiii} size-text/with f {WWWWWWWWWW}]"),
            "[\"Monospace\" true]");
  EXPECT_EQ(q(R"(system/console/size = as-pair to integer! (640 - 23) / t/char-width to integer! 480 / t/line-h)"),
            "true");
  EXPECT_EQ(q("reduce [t/box/size/x t/page-cnt]"), q("reduce [620 to integer! 480 / t/line-h]"));
}

// A printed line is measured as the box lays out text, wrapped at its width and with its tab
// stops, without taking the box's text: what the box held stays.
TEST_F(GtkTerminal, PrintedLinesAreMeasuredAsTheBoxLaysThemOut) {
  q(R"(t/box/text: "kept" print rejoin [append/dup copy "" "wide " 60 "^-end"] print "x^-y")");
  EXPECT_EQ(q("t/box/text"), R"("kept")");
  EXPECT_EQ(q(R"(collect [foreach line skip tail t/lines -2 [t/box/text: line keep rich-text/line-count? t/box]])"),
            q("to block! copy skip tail t/nlines -2"));
  EXPECT_GE(integer("pick tail t/nlines -2"), 3);
}

// Every row band of a full page has text, the rest of the row is the background; after clean
// only the input line's band has any.
TEST_F(GtkTerminal, PrintedLinesFillTheTextAreaAndCleanLeavesOne) {
  q("repeat i 40 [print i]");
  settle();
  const int line_h = integer("t/line-h"), page = integer("t/page-cnt");
  const ScreenArea full = text_area();
  std::vector<int> every(page);
  for (int band = 0; band < page; ++band) every[band] = band;
  EXPECT_EQ(bands_inked(full, line_h, page), every);
  int other = 0;  // right of the text: the background alone
  for (int y = 0; y < full.height(); ++y)
    for (int x = 100; x < integer("t/box/size/x"); ++x) other += full.at(x, y) != 0xFCFCFC;
  EXPECT_EQ(other, 0);
  q(R"(t/line: copy ">> " t/clean t/refresh/force)");
  settle();
  EXPECT_EQ(bands_inked(text_area(), line_h, page), std::vector<int>{0});
}

// The rows of a wrapped line are painted line-h apart, as they are counted, at sizes whose rows
// are no whole number of pixels (16 points: 24.8; 30: 46.6) and at two widths: the first "0" of
// every row of a line of zeros, and of the line after it, shows the same pixels in its band.
TEST_F(GtkTerminal, WrappedRowsArePaintedWhereTheyAreCounted) {
  for (const int points : {16, 30})
    for (const int width : {640, 470}) {
      SCOPED_TRACE(std::to_string(points) + " points, " + std::to_string(width) + " wide");
      q("f: make font! [name: \"Monospace\" size: " + std::to_string(points) + "] ctx/console/font: f t/zoom f " +
        "size: as-pair " + std::to_string(width) + " 480 ctx/console/size: size t/resize size t/adjust-console-size size " +
        R"(t/line: copy ">> " t/clean
print append/dup copy "" "0" system/console/size/x * 3 + 5
print "0")");
      settle();
      const int line_h = integer("t/line-h"), rows = integer("pick t/nlines 2");
      ASSERT_GE(rows, 4);
      ASSERT_EQ(integer("t/line-y"), (rows + 1) * line_h);  // the line after is the last painted
      const ScreenArea area = text_area();
      const int glyph = integer("t/pad-left") + integer("to integer! t/char-width");
      for (int row = 1; row <= rows; ++row) {
        int differing = 0;
        for (int y = 0; y < line_h; ++y)
          for (int x = 0; x < glyph; ++x) differing += area.at(x, line_h + y) != area.at(x, (row + 1) * line_h + y);
        EXPECT_EQ(differing, 0) << "row " << row;
      }
    }
}

// Escape and BEL keep their places in the line and paint nothing: the line looks as "abc" does
// (below the first row, where the caret face stands).
TEST_F(GtkTerminal, ControlCharactersPaintAsNothing) {
  q(R"(print "" print "a^(1B)b^(07)c" print "abc")");
  settle();
  EXPECT_EQ(q("length? pick t/lines (length? t/lines) - 1"), "5");
  const int line_h = integer("t/line-h"), last = integer("t/line-y");
  const ScreenArea area = text_area();
  int differing = 0;
  for (int y = 0; y < line_h; ++y)
    for (int x = 0; x < 100; ++x) differing += area.at(x, last - line_h + y) != area.at(x, last + y);
  EXPECT_EQ(differing, 0);
}

// The wheel over the console scrolls three lines a notch; with Ctrl it zooms the font a point.
TEST_F(GtkTerminal, TheWheelScrollsAndWithCtrlZooms) {
  q("repeat i 60 [print i]");
  settle();
  q(R"(over: console-at + 300x200
xdotool rejoin ["mousemove " over/x " " over/y]
settle 0.1
top: t/top
xdotool "click 4"
pump-until [t/top <> top])");
  EXPECT_EQ(q("top - t/top"), "3");
  q(R"(columns: system/console/size/x
xdotool "keydown ctrl click 4 keyup ctrl"
pump-until [t/box/font/size <> 11])");
  EXPECT_EQ(q("reduce [t/box/font/size system/console/size/x <= columns]"), "[12 true]");
}

// While a line is read the caret face stands after the input's last character, on the screen.
TEST_F(GtkTerminal, TheCaretStandsAtTheInput) {
  // the caret held in its shown phase: a blink could fall between the paint and the capture; a
  // read shows it, as ask does
  q(R"(ctx/caret-rate: ctx/caret/rate: none ctx/caret/color: ctx/caret-clr
t/add-line input: copy ">> abc" t/line: skip input 3 t/pos: 3 t/ask?: true t/line-pos: length? t/lines
ctx/show-caret ctx/caret/enabled?: false
t/refresh/force)");
  EXPECT_TRUE(await("ctx/caret/enabled?"));  // the paint places the caret
  EXPECT_EQ(q("ctx/caret/offset = ((caret-to-offset t/box 7) + as-point2D t/pad-left t/line-y)"), "true");
  // the caret's column, half a row down, turns dark on the screen (a console slow to paint, as
  // under the collector's torture mode, is given the time it takes)
  const int x = integer("to integer! ctx/caret/offset/x"), y = integer("t/line-y") + integer("t/line-h") / 2;
  const auto deadline = Clock::now() + std::chrono::seconds(30);
  while (!dark(text_area().at(x, y)) && Clock::now() < deadline) q("settle 0.05");
  EXPECT_TRUE(dark(text_area().at(x, y)));
}

// A point on hidden input counts the stars painted there, not the characters under them: six
// letters with combining accents (twelve characters in six columns) paint as twelve stars. The
// point after the sixth star puts the caret there and ends a selection there, after a prompt or
// without one.
TEST_F(GtkTerminal, APointOnHiddenInputCountsItsStars) {
  const struct {
    const char* prompt;
    const char* columns;  // from the line's start to the point
    const char* selects;
  } rows[] = {{"pw: ", "10.2", "[1 11]"}, {"", "6.2", "[1 7]"}};
  for (const auto& row : rows) {
    q(std::string("input: copy \"") + row.prompt + R"q(" t/line: tail input t/clean t/set-flag true t/ask?: true
append t/line "e^(0301)e^(0301)e^(0301)e^(0301)e^(0301)e^(0301)")q");
    const std::string point = std::string("as-pair t/pad-left + to integer! ") + row.columns + " * t/char-width t/line-y + 2";
    EXPECT_EQ(q("t/mouse-to-caret " + point + " t/pos"), "6") << row.prompt;
    EXPECT_EQ(q("clear t/selects t/offset-to-line " + point + " t/selects"), row.selects) << row.prompt;
  }
}

// A view scrolled back with the wheel shows no caret over the older output in the input's place;
// scrolled back to the input, the caret shows there again.
TEST_F(GtkTerminal, TheCaretHidesWhileTheInputIsOutOfView) {
  q(R"(ctx/caret-rate: ctx/caret/rate: none ctx/caret/color: ctx/caret-clr
print append/dup copy "" "x^/" 40
t/add-line input: copy ">> " t/line: tail input t/pos: 0 t/ask?: true t/line-pos: length? t/lines
ctx/show-caret ctx/caret/enabled?: false
t/refresh/force)");
  ASSERT_TRUE(await("ctx/caret/enabled?"));
  const int x = integer("to integer! ctx/caret/offset/x"), y = integer("to integer! ctx/caret/offset/y + (t/line-h / 2)");
  const auto column_dark = [&] { return dark(text_area().at(x, y)); };
  EXPECT_TRUE(await_condition(column_dark));
  q(R"(over: console-at + 300x200
xdotool rejoin ["mousemove " over/x " " over/y]
end-top: t/top
xdotool "click 4 click 4"
pump-until [t/top <= (end-top - 6)])");
  EXPECT_TRUE(await("not ctx/caret/visible?"));
  EXPECT_TRUE(await_condition([&] { return !column_dark(); }));  // the older output's row, its background
  q(R"(xdotool "click 5 click 5" pump-until [t/top = end-top])");
  EXPECT_TRUE(await("ctx/caret/visible?"));
  EXPECT_EQ(q("ctx/caret/offset = ((caret-to-offset t/box 4) + as-point2D t/pad-left t/line-y)"), "true");
  EXPECT_TRUE(await_condition(column_dark));
}

// The paints of the console's area, as GTK starts them (before the area's own draw handler).
std::vector<Clock::time_point> paints;
gboolean paint_seen(GtkWidget*, cairo_t*, gpointer) {
  paints.push_back(Clock::now());
  return FALSE;
}

// Output that runs for a while paints as it goes, never sooner than 1/60 s after the last paint,
// and the last output reaches the screen once it ends.
TEST_F(GtkTerminal, PrintingPaintsAtMostSixtyTimesASecond) {
  if (collector_torture()) GTEST_SKIP() << "a paint's timing means nothing when every safe point collects";
  const int count = 100000;
  q("area: ctx/console");
  const FaceView* area = gtk_face_view(value_of("area"));
  ASSERT_NE(area, nullptr);
  q(R"(last-drawn: none
drawing: :system/view/platform/draw-face
system/view/platform/draw-face: func [face [object!] cmds [block!]] [
	last-drawn: copy cmds/5/text
	drawing face cmds
])");
  paints.clear();
  const gulong handler = g_signal_connect(static_cast<GtkWidget*>(area->content), "draw", G_CALLBACK(paint_seen), nullptr);
  q("repeat i " + std::to_string(count) + " [print i]");
  const size_t during = paints.size();
  settle();
  g_signal_handler_disconnect(static_cast<GtkWidget*>(area->content), handler);
  EXPECT_GT(during, 2u);
  for (size_t k = 1; k < during; ++k)
    EXPECT_GE(paints[k] - paints[k - 1], std::chrono::microseconds(16'667)) << "paints " << k - 1 << " and " << k;
  EXPECT_EQ(q("last-drawn"), '"' + std::to_string(count) + '"');
}

// The console face's vertical bar, as GTK has it.
struct BarState {
  bool visible;
  double lower, upper, page, value;
  bool operator==(const BarState&) const = default;
  friend std::ostream& operator<<(std::ostream& out, const BarState& bar) {
    return out << (bar.visible ? "shown" : "hidden") << " rows " << bar.lower << "-" << bar.upper << " page " << bar.page
               << " at " << bar.value;
  }
};
GtkWidget* vertical_bar(const FaceView* face) {
  return face ? GTK_WIDGET(g_object_get_data(G_OBJECT(face->widget), "qel-vertical-bar")) : nullptr;
}
BarState bar_state(GtkWidget* bar) {
  GtkAdjustment* adjustment = gtk_range_get_adjustment(GTK_RANGE(bar));
  return {bool(gtk_widget_get_visible(bar)), gtk_adjustment_get_lower(adjustment), gtk_adjustment_get_upper(adjustment),
          gtk_adjustment_get_page_size(adjustment), gtk_adjustment_get_value(adjustment)};
}
// What the scroller asks of the bar: rows 1 to max-size, page-cnt of them shown from the position.
BarState asked_of(bool visible, int position, int line_count, int page) {
  return {visible, 1, double(line_count + page), double(page), double(position)};
}
// A point of the bar's trough on the screen: x its middle, y a fraction of its height down.
std::pair<int, int> on_bar(GtkWidget* bar, double down) {
  int x = 0, y = 0;
  GtkWidget* window = gtk_widget_get_toplevel(bar);
  gtk_widget_translate_coordinates(bar, window, 0, 0, &x, &y);
  int origin_x = 0, origin_y = 0;
  gdk_window_get_origin(gtk_widget_get_window(window), &origin_x, &origin_y);
  return {origin_x + x + gtk_widget_get_allocated_width(bar) / 2,
          origin_y + y + int(gtk_widget_get_allocated_height(bar) * down)};
}
std::string mouse_to(std::pair<int, int> point) {
  return "mousemove " + std::to_string(point.first) + " " + std::to_string(point.second);
}
// The prelude's call of xdotool with these arguments.
std::string xdotool(const std::string& arguments) { return " xdotool \"" + arguments + "\" "; }

// The bar shows the scroller: hidden with one line, its thumb following printing and scrolling,
// and the scroll range reaching the last row at the top even while all lines fit (the last line
// can be scrolled up to the first row). A click in the trough or a drag of the thumb scrolls.
TEST_F(GtkTerminal, TheScrollBarFollowsAndScrollsTheConsole) {
  q("area: ctx/console");
  GtkWidget* bar = vertical_bar(gtk_face_view(value_of("area")));
  ASSERT_NE(bar, nullptr);
  const int page = integer("t/page-cnt");
  q(R"(t/line: copy ">> " t/clean t/refresh/force)");
  settle();
  EXPECT_FALSE(bar_state(bar).visible);
  q("repeat i 4 [print i]");
  settle();
  EXPECT_EQ(bar_state(bar), asked_of(true, 1, 5, page));
  q(R"(text: copy "" repeat i 94 [append text rejoin [i "^/"]] print append text 95)");  // one print: the torture twin is slow
  settle();
  const int lines = integer("t/line-cnt");
  EXPECT_EQ(lines, 100);
  EXPECT_EQ(bar_state(bar), asked_of(true, lines - page + 1, lines, page));  // the last row at the bottom
  g_signal_emit_by_name(bar, "move-slider", GTK_SCROLL_PAGE_BACKWARD);  // as Shift+click or a key on the bar
  settle();
  EXPECT_EQ(bar_state(bar).value, lines - 2 * page + 1);
  EXPECT_EQ(integer("t/top"), lines - 2 * page + 1);

  // a click near the trough's top brings the thumb there: the first rows show
  q(xdotool(mouse_to(on_bar(bar, 0.02)) + " click 1"));
  ASSERT_TRUE(await("t/top < 5")) << q("reduce [t/top ctx/scroller/position]");
  EXPECT_EQ(q("reduce [t/top t/scroll-y]"), q("reduce [ctx/scroller/position 0]"));
  EXPECT_EQ(bar_state(bar).value, integer("t/top"));
  // the thumb dragged past the trough's end: the last line at the top
  // (in one go: a press held still for a while would put GTK's slider into its fine-tuning mode)
  q(xdotool(mouse_to(on_bar(bar, 0.05)) + " mousedown 1 " + mouse_to(on_bar(bar, 0.6)) + " " +
            mouse_to(on_bar(bar, 1.2)) + " mouseup 1"));
  ASSERT_TRUE(await("t/top = 100")) << q("reduce [t/top ctx/scroller/position t/selects]");
  EXPECT_EQ(q("reduce [t/selects t/mouse-up?]"), "[[] true]");  // the bar's drag selected nothing
  EXPECT_EQ(bar_state(bar), asked_of(true, lines, lines, page));
}

}  // namespace
}  // namespace qel::testing
