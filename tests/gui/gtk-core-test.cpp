// gtk-core-test.cpp: the GTK back end's core half without X: a module double stands in for GTK,
// and input reaches the language through the same calls GTK's callbacks make.
#include <cairo.h>

#include <stdexcept>

#include <algorithm>
#include <chrono>
#include <map>
#include <thread>

#include "gui/backend-gtk/custom-classes.h"
#include "gui/backend-gtk/facet-apply.h"
#include "gui/backend-gtk/gtk-backend.h"
#include "evaluator/object.h"
#include "evaluator/spec-table.h"
#include "gui/backend/backend-start.h"
#include "gui/backend/event.h"
#include "runtime/extref.h"
#include "tests/gui/gui-fixture.h"

namespace qel::testing {
namespace {

// Views are made and nothing is shown; the loop finds nothing to do. The widgets' fonts, paras
// and cursors are recorded: the last of each.
class ModuleDouble final : public GtkModule {
 public:
  std::optional<WidgetFontSpec> font;
  WidgetPara para;
  std::string cursor;
  int32_t cursor_width = 0;
  int32_t button_image_width = 0;

  std::vector<MonitorArea> monitors() override { return monitors_; }
  int32_t monitor_under_pointer() override { return 0; }
  SystemLook look() override {
    SystemLook desktop;
    desktop.font_family = "DejaVu Sans";
    desktop.font_points = 9;
    return desktop;
  }
  void prefer_dark(bool) override {}
  void leave_keys_to_faces() override {}
  bool iterate(bool) override { return false; }
  void iterate_within(uint32_t) override {}
  void watch_halt_key(uint32_t) override {}
  void look_for_halt_key() override {}
  void wake() override {}
  // A widget's control is a stand-in: the core only tells a widget from a container by it.
  bool create_view(FaceView& view, const ViewSpec& spec) override {
    if (spec.kind != ViewKind::window && spec.kind != ViewKind::panel && spec.kind != ViewKind::base) view.control = this;
    return true;
  }
  void destroy_view(FaceView&) override {}
  void show_window(FaceView&) override {}
  void focus(FaceView&) override {}
  void refresh_window(FaceView&) override {}
  void sync_display() override {}
  bool pixel_size(const FaceView&, int32_t&, int32_t&) override { return false; }
  void draw_view(const FaceView&, void*) override {}
  void draw_screen(void*) override {}
  void post_camera_frame(uint32_t, uint32_t) override {}
  bool post_input(const FaceView&, const NativeMsg&) override { return true; }
  void set_font(FaceView&, const std::optional<WidgetFontSpec>& given) override { font = given; }
  void set_para(FaceView&, const WidgetPara& given) override { para = given; }
  void set_cursor(FaceView&, const std::string& name, const ImagePixels* image) override {
    cursor = name;
    cursor_width = image ? image->width : 0;
  }
  void set_button_image(FaceView&, const ImagePixels* image, const std::string&) override {
    button_image_width = image ? image->width : 0;
  }
  void set_menu_bar(FaceView&, const std::vector<MenuEntry>&, MenuBarFit) override {}
  void popup_menu(const FaceView&, const std::vector<MenuEntry>&) override {}
  DialogAnswer run_dialog(const DialogSpec&) override { return {}; }
  void end_pending_press() override {}
  void place(FaceView& view, int32_t, int32_t, int32_t, int32_t) override { calls.push_back("place " + std::to_string(view.id)); }
  void set_visible(FaceView&, bool) override {}
  void set_enabled(FaceView&, bool) override {}
  void set_text(FaceView& view, const std::string& text) override {
    calls.push_back("text " + text);
    texts[view.id] = text;
  }
  void set_check(FaceView&, CheckState) override {}
  void set_color(FaceView&, const ViewSpec&) override {}
  void set_fraction(FaceView&, double) override {}
  void set_scroll_bar(FaceView&, const ScrollBar&) override {}
  void set_items(FaceView&, const std::vector<std::string>&) override {}
  void edit_items(FaceView&, int32_t, int32_t, const std::vector<std::string>&) override {}
  void select_item(FaceView&, int32_t) override {}
  void select_text(FaceView&, int32_t, int32_t) override {}
  void insert_text(FaceView&, const std::string&) override {}
  // Texts of one byte a character.
  void splice_text(FaceView& view, int32_t at, int32_t removed, const std::string& inserted) override {
    calls.push_back("splice " + std::to_string(at) + " " + std::to_string(removed) + " " + inserted);
    texts[view.id].replace(at, removed, inserted);
  }
  TextState text_state(const FaceView& view) override {
    TextState state;
    if (texts.contains(view.id)) state.length = static_cast<int32_t>(texts[view.id].size());
    return state;
  }
  void set_date(FaceView&, int32_t, int32_t, int32_t) override {}
  void date_of(FaceView&, int32_t&, int32_t&, int32_t&) override {}
  int32_t row_at(const FaceView&, double, double) override { return -1; }
  void set_password(FaceView&, bool) override {}
  void set_hint(FaceView&, const std::string&) override {}
  void set_tab_width(FaceView&, int32_t) override {}
  void adopt(FaceView&, FaceView&) override {}
  void restack(FaceView&, const std::vector<FaceView*>&) override {}
  void redraw(FaceView&) override { ++redraws; }
  void invalidate(FaceView&) override { ++queued_draws; }
  void start_timer(FaceView&, uint32_t) override {}
  void stop_timer(FaceView&) override {}
  ClipboardBackEnd& clipboard() override { return clipboard_back_end(); }
  void message_box(const char*, const char*) override {}
  void shutdown() override {}

  std::vector<MonitorArea> monitors_{{0, 0, 1920, 1080}};
  std::vector<std::string> calls;  // places, texts and splices, in order
  std::map<uint32_t, std::string> texts;  // by view
  int redraws = 0, queued_draws = 0;
};

// The facets applied, each as its change bit, in order.
std::vector<uint32_t> applied;
void spy(uint32_t, uint32_t bit) { applied.push_back(bit); }

// A routine that throws what no language code throws.
RoutineResult throw_cpp_exception(std::span<const RoutineArgument>) { throw std::runtime_error("broken handler"); }

class GtkCore : public GuiTest {
 protected:
  void SetUp() override {
    GuiTest::SetUp();
    install_backend(make_gtk_backend(module_));
    active_backend()->start();
    register_routine_once("throw-cpp-exception", throw_cpp_exception);
    ASSERT_EQ(eval_mold("do \"records: copy [] record: func [f e] [append/only records reduce [e/type e/key e/picked] "
                        "none] acts: make object! [on-over: on-wheel: on-alt-down: on-key-down: on-key: :record] "
                        "b1: make face! [type: 'base offset: 0x0 size: 10x10 actors: acts] "
                        "b2: make face! [type: 'base offset: 20x0 size: 10x10 actors: acts] "
                        "show make face! [type: 'window size: 100x100 pane: reduce [b1 b2]]\""),
              "true");
  }

  // The back end goes before its module double does.
  void TearDown() override {
    reset_backend();
    GuiTest::TearDown();
  }

  // The view id of the face a global word holds.
  static uint32_t view_of(const char* word) {
    const Cell face = value_of(word);
    const Cell state = object_field(face, "state");
    return block_cell_at(state, state.w1)->w2;
  }

  static int input(NativeMsg msg) { return gtk_core_calls().input(msg); }

  ModuleDouble module_;
};

TEST_F(GtkCore, InputBecomesEvents) {
  NativeMsg motion;
  motion.x = motion.y = 5;
  motion.view = view_of("b1");
  input(motion);
  input(motion);  // the same view at the same place: dropped
  motion.view = view_of("b2");
  input(motion);  // another view at the same place: an over of its own
  NativeMsg wheel;
  wheel.kind = MsgKind::wheel;
  wheel.view = view_of("b1");
  wheel.delta = -250;
  input(wheel);
  NativeMsg right;  // a right press while the left button is held: no event
  right.kind = MsgKind::press;
  right.view = view_of("b1");
  right.button = 3;
  right.state = kEventDown | kEventAltDown;
  input(right);
  NativeMsg menu;
  menu.kind = MsgKind::key_press;
  menu.view = view_of("b1");
  menu.keyval = menu.base_keyval = 0xFF67;  // Menu: a key that types nothing and no word names
  input(menu);
  NativeMsg alt_gr = menu;  // AltGr alone: the right Alt, a modifier, so no key event
  alt_gr.keyval = alt_gr.base_keyval = 0xFE03;
  input(alt_gr);
  NativeMsg keypad_enter = menu;  // the keypad's Enter: Return's character, though X gives it none
  keypad_enter.keyval = keypad_enter.base_keyval = 0xFF8D;
  input(keypad_enter);
  EXPECT_EQ(eval_mold("do \"records\""),
            "[[over none 0] [over none 0] [wheel wheel -200.0] [key-down none 93] [key none 93] "
            "[key-down right-alt 165] [key-down #\"^M\" 13] [key #\"^M\" 13]]");
}

// A C++ exception in a handler is reported and goes no further; the next input is handled.
TEST_F(GtkCore, CppExceptionsStopAtTheBarrier) {
  GcRoot<Cell> spec(spec_block_from_text("e [event!]"));
  define("throwing", routine_value_build(*spec, make_cell(Type::none), *find_routine("throw-cpp-exception"),
                                         routine_return_code(*spec), false));
  ASSERT_EQ(eval_mold("do \"kept: :system/view/awake system/view/awake: func [e] [throwing e] true\""), "true");
  NativeMsg motion;
  motion.view = view_of("b1");
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(input(motion), 1);
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "*** C++ exception in an event handler: broken handler\n");
  ASSERT_EQ(eval_mold("do \"system/view/awake: :kept true\""), "true");
  motion.x = 3;
  input(motion);
  EXPECT_EQ(eval_mold("do \"records\""), "[[over none 0]]");
}

// A redraw paints at once at most 60 times a second and only queues the draw otherwise, as it
// does while a paint is under way (a drawing actor redrawing).
TEST_F(GtkCore, RedrawsPaintAtOnceAtMostSixtyASecond) {
  module_.redraws = module_.queued_draws = 0;  // the set-up's own facets
  const auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(eval_mold("do \"loop 100 [system/view/platform/redraw b1] true\""), "true");
  const auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_GE(module_.redraws, 1);
  EXPECT_LE(module_.redraws, 1 + elapsed / std::chrono::microseconds(16'667));
  EXPECT_EQ(module_.redraws + module_.queued_draws, 100);

  ASSERT_EQ(eval_mold("do \"b1/actors: make object! [on-drawing: func [f e] [system/view/platform/redraw b1]] true\""),
            "true");
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  module_.redraws = module_.queued_draws = 0;
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 10, 10);
  cairo_t* cr = cairo_create(surface);
  EXPECT_TRUE(gtk_core_calls().paint(view_of("b1"), cr, 10, 10));
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
  EXPECT_EQ(module_.redraws, 0);
  EXPECT_EQ(module_.queued_draws, 1);
}

// However many monitors there are, each is a screen (four values apiece).
TEST_F(GtkCore, EveryMonitorIsAScreen) {
  for (int k = 1; k < 12; ++k) module_.monitors_.push_back({1920 * k, 0, 1280, 1024});
  EXPECT_EQ(eval_mold("do \"s: system/view/platform/fetch-all-screens reduce [length? s pick s 45]\""), "[48 21120x0]");
  EXPECT_EQ(eval_mold("do \"system/view/platform/get-screen-size 12\""), "1280x1024");
}

// register-class reads exactly 8 values: another count is printed about and nothing is read.
TEST_F(GtkCore, RegisterClassTakesEightValues) {
  GcRoot<Cell> spec(spec_block_from_text("spec [block!]"));
  define("register-class", routine_value_build(*spec, make_cell(Type::none), *find_routine("register-class"),
                                               routine_return_code(*spec), false));
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(eval_mold("do \"register-class [{GtkSpinner} none gauge]\""), "none");
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "gui/register-class error: invalid spec block\n");
  EXPECT_FALSE(find_custom_class(global_word("gauge")));
  EXPECT_EQ(eval_mold("do \"register-class [{GtkSpinner} none gauge 0 0 0 none none]\""), "none");
  EXPECT_EQ(find_custom_class(global_word("gauge")), "GtkSpinner");
}

// A widget's font: the font object's fields at the display's resolution, kept in the font's state
// so that its later changes reach the widget; the name cut to 31 characters, a size below 1 the
// system's; no font object, the theme's. A para's words as alignments, wrap? false as no wrapping.
TEST_F(GtkCore, WidgetFontsAndParas) {
  ASSERT_EQ(eval_mold("do \"bt: make face! [type: 'button text: {x} size: 60x23 font: make font! [name: {DejaVu Serif} "
                      "size: 14 style: [bold italic underline] anti-alias?: true] para: make para! [align: 'right wrap?: none]] "
                      "show make face! [type: 'window size: 100x100 pane: reduce [bt]] "
                      "reduce [handle? bt/font/state/1 handle? bt/font/state/3]\""),
            "[true true]");
  ASSERT_TRUE(module_.font);
  EXPECT_EQ(module_.font->fields.family, "DejaVu Serif");
  EXPECT_EQ(module_.font->fields.points, 14);
  EXPECT_NEAR(module_.font->pixels, 14 * 96 / 72.0, 1e-9);
  EXPECT_TRUE(module_.font->fields.bold && module_.font->fields.italic && module_.font->fields.underline);
  EXPECT_FALSE(module_.font->fields.strike);
  EXPECT_EQ(module_.font->anti_alias, AntiAlias::gray);
  EXPECT_EQ(module_.para.x, 1.0f);
  EXPECT_EQ(module_.para.y, 0.5f);
  EXPECT_TRUE(module_.para.wrap);

  ASSERT_EQ(eval_mold("do \"bt/font/size: 0 bt/font/anti-alias?: 'ClearType true\""), "true");
  EXPECT_EQ(module_.font->fields.points, 9);
  EXPECT_EQ(module_.font->anti_alias, AntiAlias::subpixel);
  ASSERT_EQ(eval_mold("do \"bt/font/name: append/dup copy {} {abcd} 10 true\""), "true");
  EXPECT_EQ(module_.font->fields.family, std::string(31, 'x').replace(0, 31, "abcdabcdabcdabcdabcdabcdabcdabc"));
  ASSERT_EQ(eval_mold("do \"bt/font/name: append/dup copy {} {z} 300 true\""), "true");
  EXPECT_EQ(module_.font->fields.family, std::string(31, 'z'));
  ASSERT_EQ(eval_mold("do \"bt/font: none true\""), "true");
  EXPECT_FALSE(module_.font);

  ASSERT_EQ(eval_mold("do \"tx: make face! [type: 'text text: {long} size: 20x20 para: make para! [wrap?: false v-align: 'bottom]] "
                      "show make face! [type: 'window size: 100x100 pane: reduce [tx]] true\""),
            "true");
  EXPECT_EQ(module_.para.x, 0.0f);
  EXPECT_EQ(module_.para.y, 1.0f);
  EXPECT_FALSE(module_.para.wrap);
}

// The cursor option's words name the shapes (GTK reads no cursor's name back: the double hears
// them); an image is a shape of its own; no option, the parent's. A button's image: an image, or
// a block's first.
TEST_F(GtkCore, CursorsAndButtonImages) {
  ASSERT_EQ(eval_mold("do \"cb: make face! [type: 'button size: 60x23 options: [cursor: hand] image: make image! 16x8] "
                      "show make face! [type: 'window size: 100x100 pane: reduce [cb]] true\""),
            "true");
  EXPECT_EQ(module_.cursor, "pointer");
  EXPECT_EQ(module_.button_image_width, 16);
  const std::pair<const char*, const char*> kWords[] = {
      {"I-beam", "text"}, {"cross", "crosshair"}, {"resize-ns", "ns-resize"}, {"resize-ew", "ew-resize"},
      {"resize-we", "ew-resize"}, {"wait", "default"}};
  for (const auto& [word, name] : kWords) {
    ASSERT_EQ(eval_mold(std::string("do \"cb/options: [cursor: ") + word + "] true\""), "true");
    EXPECT_EQ(module_.cursor, name) << word;
  }
  ASSERT_EQ(eval_mold("do \"cb/options: reduce [quote cursor: make image! 12x12] cb/image: reduce [make image! 9x9 10x10] true\""), "true");
  EXPECT_EQ(module_.cursor, "");
  EXPECT_EQ(module_.cursor_width, 12);
  EXPECT_EQ(module_.button_image_width, 9);
  ASSERT_EQ(eval_mold("do \"cb/options: none cb/image: none true\""), "true");
  EXPECT_EQ(module_.cursor, "");
  EXPECT_EQ(module_.cursor_width, 0);
  EXPECT_EQ(module_.button_image_width, 0);
}

// Every facet's bit set: each is applied once, in the one order.
TEST_F(GtkCore, FacetsApplyInOneOrder) {
  applied.clear();
  set_facet_spy(spy);
  ASSERT_EQ(eval_mold("do \"b1/state/2: 5070846 system/view/platform/update-view b1 b1/state/2\""), "0");
  set_facet_spy(nullptr);
  const std::vector<uint32_t> order = {kOffsetChanged, kSizeChanged,  kTextChanged,  kDataChanged, kEnabledChanged,
                                       kVisibleChanged, kSelectedChanged, kFlagsChanged, kDrawChanged, kColorChanged,
                                       kPaneChanged,  kRateChanged,   kFontChanged,  kParaChanged, kMenuChanged,
                                       kImageChanged, kOptionsChanged};
  EXPECT_EQ(applied, order);
}

// A batch moves every face before it applies any other change: fifty bases moved and a text.
TEST_F(GtkCore, BatchesMoveFirst) {
  ASSERT_EQ(eval_mold("do \"system/view/auto-sync?: off fs: collect [loop 50 [keep make face! [type: 'base size: 5x5]]] "
                      "t: make face! [type: 'text size: 10x10] "
                      "show make face! [type: 'window size: 100x100 pane: append copy fs t] length? fs\""),
            "50");
  module_.calls.clear();
  ASSERT_EQ(eval_mold("do \"t/text: {moved} foreach f fs [f/offset: 1x1] show t/parent\""), "true");
  ASSERT_EQ(module_.calls.size(), 51u);
  EXPECT_EQ(module_.calls.back(), "text moved");
  EXPECT_EQ(std::count_if(module_.calls.begin(), module_.calls.end(), [](const std::string& c) { return c.starts_with("place"); }), 50);
}

// A script's change of an area's text reaches its widget as the piece it changed: what the
// widget is given is the change's, however long the text (4,000 lines here). A widget that does
// not show the text as it was gets the whole text: a change queued while auto-sync was off, a
// string given while it was off, a change it cannot follow (a move).
TEST_F(GtkCore, AnAreasTextChangesReachItAsTheirPieces) {
  ASSERT_EQ(eval_mold("do \"a: make face! [type: 'area size: 100x100 text: append/dup copy {} {line^/} 4000] "
                      "show make face! [type: 'window size: 100x100 pane: reduce [a]] a/state/2\""),
            "0");
  const auto calls_of = [this](const char* code) {
    module_.calls.clear();
    EXPECT_EQ(eval_mold(std::string("do \"") + code + " a/state/2\""), "0") << code;
    return module_.calls;
  };
  using Calls = std::vector<std::string>;
  EXPECT_EQ(calls_of("append a/text {tick^/}"), Calls{"splice 20000 0 tick\n"});
  EXPECT_EQ(calls_of("insert a/text {x}"), Calls{"splice 0 0 x"});
  EXPECT_EQ(calls_of("remove/part skip a/text 1 3"), Calls{"splice 1 3 "});
  EXPECT_EQ(calls_of("change/part a/text {AB} 3"), Calls{"splice 0 3 AB"});
  EXPECT_EQ(calls_of("uppercase/part skip a/text 2 3"), Calls{"splice 2 3 LIN"});
  EXPECT_EQ(calls_of("clear skip tail a/text -5"), Calls{"splice 19997 5 "});
  const std::string shown = module_.texts[view_of("a")];
  EXPECT_EQ(shown.size(), 19997u);
  EXPECT_EQ(calls_of("system/view/auto-sync?: off remove a/text system/view/auto-sync?: on insert a/text {AB} show a").back(),
            "text AB" + shown.substr(1));
  EXPECT_EQ(calls_of("system/view/auto-sync?: off a/text: copy {fresh} system/view/auto-sync?: on append a/text {!}"), (Calls{"text fresh", "splice 5 0 !"}));
  EXPECT_EQ(calls_of("move a/text tail a/text"), Calls{"text resh!f"});
}

// An error while applying puts the bits back; a bad rate is refused before any timer runs.
TEST_F(GtkCore, AFailedUpdateKeepsItsBits) {
  EXPECT_EQ(eval_mold("do \"e: try [b1/rate: -5] reduce [e/id e/arg1 b1/state/2]\""), "[invalid-facet-type -5 65536]");
  EXPECT_EQ(eval_mold("do \"b1/rate: none b1/state/2\""), "0");
  EXPECT_EQ(eval_mold("do \"e: try [system/view/platform/update-view reduce [b1 {x}]] reduce [e/id e/arg1]\""),
            "[invalid-type string!]");
}

}  // namespace
}  // namespace qel::testing
