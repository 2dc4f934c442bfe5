// gtk-widgets-test.cpp: the native widgets on the tests' X server, in this process: faces are
// made and changed by Qel, the widgets' state is read through GTK, and input comes from xdotool
// or from GTK's own calls (a click of a button, a tab, a day).
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>

#include "evaluator/object.h"
#include "evaluator/routine.h"
#include "evaluator/spec-table.h"
#include "gui/backend-gtk/gtk-backend.h"
#include "gui/backend/backend-start.h"
#include "tests/gui/gtk-display.h"
#include "tests/gui/gui-fixture.h"

namespace qel::testing {
namespace {

std::vector<std::pair<std::string, std::optional<std::string>>> display_environment() {
  cases::EnvironmentChanges environment = gtk_environment();
  environment.push_back({"QEL_VIEW", "gtk"});
  return environment;
}

// A window "Widgets" (300x200) holding the faces the test's Qel makes, shown, with the helpers of
// the scripts' prelude (pump-until, settle, xdotool) and `events`, the [type face-word] of each
// event.
class GtkWidgets : public GuiTest {
 protected:
  GtkWidgets() : GuiTest(display_environment()) {}

  void SetUp() override {
    GuiTest::SetUp();
    ASSERT_EQ(qel_mold(R"qel(
; passes of the loop until the condition holds, or until 15 seconds passed in which no event came
; (a slow machine handles events slowly, but it handles them); or for a while
pump-until: func [condition [block!] /local deadline] [
	deadline: now/precise + 0:0:15
	until [
		either do-events/no-wait [deadline: now/precise + 0:0:15] [wait 0.005]
		any [do condition now/precise > deadline]
	]
	unless do condition [print ["*** timed out waiting for" mold condition]]
]
settle: func [seconds [number!] /local deadline] [
	deadline: now/precise + to time! seconds
	until [
		unless do-events/no-wait [wait 0.005]
		now/precise > deadline
	]
]
xdotool: func [arguments [string!]] [call/wait rejoin ["xdotool " arguments]]
events: copy []
note: func [f e] [
	append/only events either find [select change] e/type [reduce [e/type f/extra e/picked]] [reduce [e/type f/extra]]
	none
]
noting: make object! [on-click: on-change: on-select: on-time: :note]
widgets: func [faces [block!]] [
	foreach f faces [f/actors: noting]
	win: make face! [type: 'window text: "Widgets" offset: 100x100 size: 300x200 pane: faces]
	view/no-wait win
	pump-until [win/state]
	true
]
true)qel"),
              "true");
  }

  void TearDown() override {
    reset_backend();
    GuiTest::TearDown();
  }

  // Shows the faces (a block of Qel making them, each with its word in its extra facet).
  void show(const std::string& faces) { ASSERT_EQ(qel_mold("widgets reduce [" + faces + "]"), "true"); }
  // A Qel expression's molded value.
  static std::string q(const std::string& source) { return qel_mold(source); }

  template <class Widget>
  static Widget* widget(const char* word) {
    const FaceView* view = gtk_face_view(value_of(word));
    return view ? reinterpret_cast<Widget*>(view->control) : nullptr;
  }
  // Runs the loop until what is pending now was handled.
  static void settle() { q("settle 0.05"); }
  // The texts of a list model's rows (its first column), each followed by a space.
  static std::string rows(GtkTreeModel* model) {
    std::string texts;
    GtkTreeIter iter;
    for (gboolean more = gtk_tree_model_get_iter_first(model, &iter); more; more = gtk_tree_model_iter_next(model, &iter)) {
      gchar* text = nullptr;
      gtk_tree_model_get(model, &iter, 0, &text, -1);
      texts += std::string(text) + " ";
      g_free(text);
    }
    return texts;
  }
};

TEST_F(GtkWidgets, ButtonsClickAndLabel) {
  show("b: make face! [type: 'button text: {Hi} size: 80x23 extra: 'b]");
  gtk_button_clicked(widget<GtkButton>("b"));
  settle();
  EXPECT_EQ(q("events"), "[[click b]]");
  q("b/text: {Go}");
  EXPECT_STREQ(gtk_label_get_text(GTK_LABEL(gtk_bin_get_child(widget<GtkBin>("b")))), "Go");
}

// "&" marks the letter after it as a label's mnemonic and "&&" shows one "&", on every face with a
// label: as it is made, when its text changes and when a button's image gives the label back;
// GTK's own marker "_" shows as itself.
TEST_F(GtkWidgets, AnAmpersandMarksALabelsMnemonic) {
  show(R"qel(
b: make face! [type: 'button text: {&Save} size: 80x23 extra: 'b]
t: make face! [type: 'toggle text: {T&&U} offset: 0x30 size: 80x23 extra: 't]
c: make face! [type: 'check text: {Mouse Copy&&Paste} offset: 0x60 size: 150x23 extra: 'c]
r: make face! [type: 'radio text: {&Radio && more} offset: 0x90 size: 150x23 extra: 'r]
x: make face! [type: 'text text: {T&&U &Name} offset: 0x120 size: 150x23 extra: 'x]
s: make face! [type: 'text text: {snake_case} offset: 0x150 size: 150x23 extra: 's]
)qel");
  const auto label = [](const char* word) {
    GtkWidget* control = widget<GtkWidget>(word);
    return GTK_LABEL(GTK_IS_LABEL(control) ? control : gtk_bin_get_child(GTK_BIN(control)));
  };
  const auto shown = [&](const char* word) {
    const guint mnemonic = gtk_label_get_mnemonic_keyval(label(word));
    return std::string(gtk_label_get_text(label(word))) + (mnemonic == GDK_KEY_VoidSymbol ? "" : " _" + std::string(gdk_keyval_name(mnemonic)));
  };
  const struct {
    const char* word;
    const char* change;  // Qel run first, or empty
    const char* shown;
  } rows[] = {
      {"b", "", "Save _s"},
      {"t", "", "T&U"},
      {"c", "", "Mouse Copy&Paste"},
      {"r", "", "Radio & more _r"},
      {"x", "", "T&U Name _n"},
      {"s", "", "snake_case"},
      {"b", "b/text: {Sa&ve && go}", "Save & go _v"},
      {"x", "x/text: {A&&B}", "A&B"},
      {"b", "b/image: make image! [2x2 #{FF000000FF000000FFFFFF00}] b/image: none", "Save & go _v"},
  };
  for (const auto& row : rows) {
    if (*row.change) q(row.change);
    EXPECT_EQ(shown(row.word), row.shown) << row.word << " " << row.change;
  }
}

TEST_F(GtkWidgets, TogglesChecksAndRadios) {
  show(R"qel(
t: make face! [type: 'toggle text: {T} size: 80x23 data: false extra: 't]
c: make face! [type: 'check text: {C} offset: 0x30 size: 80x23 data: false flags: [tri-state] extra: 'c]
r1: make face! [type: 'radio text: {R1} offset: 0x60 size: 80x23 data: true extra: 'r1]
r2: make face! [type: 'radio text: {R2} offset: 0x90 size: 80x23 data: false extra: 'r2]
)qel");
  gtk_button_clicked(widget<GtkButton>("t"));
  settle();
  EXPECT_EQ(q("reduce [t/data events]"), "[true [[change t 0]]]");
  std::string states;
  for (int i = 0; i < 3; ++i) {
    gtk_button_clicked(widget<GtkButton>("c"));
    settle();
    states += q("c/data") + (gtk_toggle_button_get_inconsistent(widget<GtkToggleButton>("c")) ? "~ " : " ");
  }
  EXPECT_EQ(states, "true none~ false ");
  q("clear events");
  gtk_button_clicked(widget<GtkButton>("r2"));
  settle();
  EXPECT_FALSE(gtk_toggle_button_get_active(widget<GtkToggleButton>("r1")));
  EXPECT_TRUE(gtk_toggle_button_get_active(widget<GtkToggleButton>("r2")));
  EXPECT_EQ(q("reduce [r1/data r2/data events]"), "[false true [[change r1 0] [change r2 0]]]");
  q("clear events r2/data: false");
  EXPECT_FALSE(gtk_toggle_button_get_active(widget<GtkToggleButton>("r2")));
  EXPECT_EQ(q("events"), "[[change r2 0]]");
}

// A check's or radio's label that its face was sized to fit shows whole, on one line; one too
// long for its face stays on one line too, cut short with an ellipsis.
TEST_F(GtkWidgets, CheckLabelsSizedToFitShowOnOneLine) {
  show("lc: first get in layout [check {Dark Mode}] 'pane lr: first get in layout [radio {Buffer Lines:}] 'pane "
       "ll: make face! [type: 'check text: {a label far too long for its face} offset: 0x50 size: 60x24]");
  settle();
  for (const char* word : {"lc", "lr", "ll"}) {
    GtkWidget* label = gtk_bin_get_child(widget<GtkBin>(word));
    EXPECT_EQ(pango_layout_get_line_count(gtk_label_get_layout(GTK_LABEL(label))), 1) << word;
    PangoLayout* one_line = gtk_widget_create_pango_layout(label, gtk_label_get_text(GTK_LABEL(label)));
    int natural = 0;
    pango_layout_get_pixel_size(one_line, &natural, nullptr);
    g_object_unref(one_line);
    if (std::string(word) != "ll") {
      EXPECT_GE(gtk_widget_get_allocated_width(label), natural) << word;
    }
  }
}

// A field or text the engine sized to its text (its measure and the engine's paddings) shows the
// text whole: the entry's frame and padding take no more than the paddings give them, so the
// text is not scrolled; a text stays one line.
TEST_F(GtkWidgets, FieldsAndTextsSizedToFitShowTheirTextWhole) {
  for (const char* font : {"", "font-name {Monospace}", "font-name {DejaVu Serif}"}) {
    for (const char* text : {"252.252.252", "Buffer Lines:", "WWWWWWWWWWWW", "The quick brown fox"}) {
      const std::string options = std::string("{") + text + "} " + font;
      show("fld: first get in layout [field " + options + "] 'pane lbl: first get in layout [at 0x40 text " + options + "] 'pane");
      q("win/selected: fld");
      GtkEntry* entry = widget<GtkEntry>("fld");
      gtk_editable_set_position(GTK_EDITABLE(entry), -1);  // the caret after the text
      for (int pass = 0; pass < 100 && !gtk_widget_get_mapped(GTK_WIDGET(entry)); ++pass) settle();
      settle();
      int shown = 0, offset = 0;
      pango_layout_get_pixel_size(gtk_entry_get_layout(entry), &shown, nullptr);
      GdkRectangle area{};
      gtk_entry_get_text_area(entry, &area);
      gtk_entry_get_layout_offsets(entry, &offset, nullptr);
      EXPECT_GE(area.width, shown) << options;
      EXPECT_EQ(offset, area.x) << options;  // not scrolled
      PangoLayout* label = gtk_label_get_layout(widget<GtkLabel>("lbl"));
      pango_layout_get_pixel_size(label, &shown, nullptr);
      EXPECT_EQ(pango_layout_get_line_count(label), 1) << options;
      EXPECT_GE(gtk_widget_get_allocated_width(widget<GtkWidget>("lbl")), shown) << options;
      q("unview/all");
    }
  }
}

// Typing, a key kept out by key-down, a selection both ways, a password.
TEST_F(GtkWidgets, Fields) {
  show(R"qel(f: make face! [type: 'field size: 100x24 extra: 'f selected: none])qel");
  // a letter's key-down reports the key: the capital letter
  q("f/actors: make noting [on-key-down: func [f e] [either e/key = #\"X\" ['stop] [none]]] win/selected: f");
  q(R"qel(xdotool "search --sync --name ^^Widgets$ windowfocus --sync type 4x2" pump-until [f/text = "42"])qel");
  EXPECT_EQ(q("reduce [f/text f/data events]"), R"qel(["42" 42 [[change f 0] [change f 0]]])qel");
  EXPECT_STREQ(gtk_entry_get_text(widget<GtkEntry>("f")), "42");
  q("f/text: {abcd} f/selected: 2x3");
  gint start = 0, end = 0;
  gtk_editable_get_selection_bounds(widget<GtkEditable>("f"), &start, &end);
  EXPECT_EQ(std::pair(start, end), std::pair(1, 3));
  gtk_editable_select_region(widget<GtkEditable>("f"), 0, 2);
  settle();
  EXPECT_EQ(q("f/selected"), "1x2");
  q("f/flags: [password]");
  EXPECT_FALSE(gtk_entry_get_visibility(widget<GtkEntry>("f")));
  EXPECT_EQ(gtk_entry_get_invisible_char(widget<GtkEntry>("f")), 0x25CFu);
  q("f/options: [hint: {type here}]");
  EXPECT_STREQ(gtk_entry_get_placeholder_text(widget<GtkEntry>("f")), "type here");
  EXPECT_EQ(q("e: try [f/flags: [password 42]] reduce [e/id e/arg1]"), "[invalid-arg 42]");
}

// A field of a layout's own style: its widget follows a change of its data as a plain field's does.
TEST_F(GtkWidgets, StyledFieldFollowsItsData) {
  show(R"qel(sf: first get in layout [style my-field: field 100 my-field "a"] 'pane)qel");
  q("sf/data: 12");
  EXPECT_STREQ(gtk_entry_get_text(widget<GtkEntry>("sf")), "12");
}

// Ctrl+V pastes the clipboard's text through the face: one change; an image inserts nothing.
TEST_F(GtkWidgets, AreaPastesText) {
  show(R"qel(a: make face! [type: 'area size: 150x80 text: "ab" extra: 'a])qel");
  q(R"qel(win/selected: a write-clipboard "zz" a/selected: 2x1)qel");
  q(R"qel(xdotool "search --sync --name ^^Widgets$ windowfocus --sync key ctrl+v" pump-until [a/text <> "ab"] settle 0.1)qel");
  EXPECT_EQ(q("reduce [a/text events]"), R"qel(["azzb" [[change a 0]]])qel");
  q(R"qel(clear events write-clipboard make image! 2x2)qel");
  q(R"qel(xdotool "key ctrl+v" settle 0.3)qel");
  EXPECT_EQ(q("reduce [a/text events]"), R"qel(["azzb" []])qel");
}

// An area and a field whose texts hold a "#" for the user's caret, for the rows of a script's
// changes to their texts.
const char* const kAreaAndField = R"qel(
a: make face! [type: 'area size: 150x80 text: copy "alpha^/be#ta^/gamma^/" extra: 'a]
f: make face! [type: 'field offset: 0x90 size: 150x24 text: copy "one #two" extra: 'f]
)qel";

// A script's changes to an area's or a field's text reach the widget where they were made: after
// each, the widget holds the face's text, and the user's caret (put by GTK right after the "#")
// is still right after it when the change was made before it or after it. A change all over the
// text (a trim, a move) puts the caret where the widget's whole text puts it: not checked.
TEST_F(GtkWidgets, AreasAndFieldsFollowTextChangesWhereTheyWereMade) {
  show(kAreaAndField);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(widget<GtkTextView>("a"));
  GtkEntry* entry = widget<GtkEntry>("f");
  const auto area_text = [buffer] {
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
    std::string copy(text);
    g_free(text);
    return copy;
  };
  const auto area_caret = [buffer] {
    GtkTextIter caret;
    gtk_text_buffer_get_iter_at_mark(buffer, &caret, gtk_text_buffer_get_insert(buffer));
    return gtk_text_iter_get_offset(&caret);
  };
  const auto after_mark = [](const char* face) { return std::stoi(q(std::string("index? find ") + face + "/text {#}")); };
  GtkTextIter caret;
  gtk_text_buffer_get_iter_at_offset(buffer, &caret, after_mark("a"));
  gtk_text_buffer_place_cursor(buffer, &caret);
  gtk_editable_set_position(GTK_EDITABLE(entry), after_mark("f"));
  settle();
  struct Change {
    const char* code;  // t is the face's text
    bool all_over;
  };
  const Change changes[] = {
      {"append t {tick^/}", false},         {"append t #\"€\"", false},
      {"insert t {𝄞x}", false},             {"insert/dup skip t 3 {-} 2", false},
      {"remove t", false},                  {"remove/part skip t 2 3", false},
      {"take/last t", false},               {"change t {Ü}", false},
      {"change/part skip t 1 {LONGER} 2", false}, {"poke t 2 #\"p\"", false},
      {"uppercase/part t 3", false},        {"lowercase/part t 2", false},
      {"reverse/part t 2", false},          {"sort/part back tail t 2", false},
      {"swap t next t", false},             {"replace t {L} {lll}", false},
      {"append t 12", false},               {"clear back back tail t", false},
      {"insert t {  }", false},             {"trim/head t", true},
      {"move t tail t", true},              {"clear t", true},
      {"append t {new}", true},
  };
  for (const Change& change : changes) {
    for (const char* face : {"a", "f"}) q(std::string("t: ") + face + "/text " + change.code);
    settle();
    EXPECT_EQ(q("a/text"), q("{" + area_text() + "}")) << change.code;
    EXPECT_EQ(q("f/text"), q("{" + std::string(gtk_entry_get_text(entry)) + "}")) << change.code;
    if (change.all_over) continue;
    EXPECT_EQ(area_caret(), after_mark("a")) << change.code;
    EXPECT_EQ(gtk_editable_get_position(GTK_EDITABLE(entry)), after_mark("f")) << change.code;
  }
  // a text view takes no NUL: the widget shows the text up to it, given whole
  q("append a/text {^@z} append a/text {y}");
  settle();
  EXPECT_EQ(q("copy/part a/text find a/text #\"^@\""), q("{" + area_text() + "}"));
}

// An area the user scrolled keeps its view while a script appends to it; a caret the script sets
// at the end is brought into view, as a log that follows its new lines sets it.
TEST_F(GtkWidgets, AnAreaKeepsItsViewAsAScriptAppendsAndShowsTheCaretItSets) {
  show(R"qel(a: make face! [type: 'area size: 150x80 text: append/dup copy {} {line^/} 100 extra: 'a])qel");
  GtkAdjustment* view = gtk_scrollable_get_vadjustment(widget<GtkScrollable>("a"));
  for (int pass = 0; pass < 100 && gtk_adjustment_get_upper(view) < 1000; ++pass) settle();  // the lines measured
  gtk_adjustment_set_value(view, 300);
  for (int i = 0; i < 10; ++i) q("append a/text {tick^/} settle 0.05");
  EXPECT_EQ(gtk_adjustment_get_value(view), 300);
  q("a/selected: as-pair 1 + n: length? a/text n settle 0.3");
  EXPECT_EQ(gtk_adjustment_get_value(view), gtk_adjustment_get_upper(view) - gtk_adjustment_get_page_size(view));
}

// While a handler reads the clipboard from an owner that never answers, the language is held off:
// a key typed meanwhile waits whole (GTK sees it after the language has), while an edit GTK makes
// to the area itself (a drop's text) reaches the widget and waits to be reported. The handler then
// appends: the widget and the face's text end the same, with the append and the key, never the
// widget's edit cut into by the script's piece or the face's text written back without the append.
TEST_F(GtkWidgets, AnEditWhileTheLanguageIsHeldAndAScriptsAppendKeepStep) {
  show(R"qel(a: make face! [type: 'area size: 150x60 text: copy "abc" extra: 'a])qel");
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(widget<GtkTextView>("a"));
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  gtk_text_buffer_place_cursor(buffer, &end);
  settle();
  // the user's edit, in a pass of the loop while the clipboard is awaited
  g_timeout_add(
      200,
      [](gpointer buffer) -> gboolean {
        gtk_text_buffer_insert_interactive_at_cursor(GTK_TEXT_BUFFER(buffer), "z", -1, TRUE);
        return G_SOURCE_REMOVE;
      },
      buffer);
  {
    SilentClipboardOwner owner;
    q("send-event/no-wait make event! [type: 'key face: a key: #\"k\"] read-clipboard append a/text {XY} settle 0.3");
  }
  GtkTextIter start;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* shown = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  const std::string widget_text(shown);
  g_free(shown);
  EXPECT_EQ(q("a/text"), "\"" + widget_text + "\"");
  EXPECT_EQ(widget_text, "abcXYk");
}

// A script's change to a shown area's or field's text, which the widget follows as its piece or
// as the whole text, runs the reactions on the text as many times as before (once as the change
// is announced and once as it is made, once for a case change, which is told once; none for a
// replace that finds nothing) and raises no change event: the user did not change the text. The
// user's typing still raises change and runs them.
TEST_F(GtkWidgets, TextChangesRunTheReactionsAndRaiseNoEvents) {
  show(kAreaAndField);
  q("na: nf: 0 react [na: na + 1 length? a/text] react [nf: nf + 1 length? f/text] settle 0.1 na: nf: 0");
  struct Change {
    const char* code;  // t is the face's text
    int reactions;
  };
  const Change changes[] = {
      {"append t {tick^/}", 2},        {"insert t {x}", 2},
      {"insert/dup skip t 3 {-} 2", 2}, {"remove/part skip t 2 3", 2},
      {"take/last t", 2},              {"change/part skip t 1 {LONGER} 2", 2},
      {"poke t 2 #\"p\"", 2},          {"uppercase/part t 3", 1},
      {"lowercase/part t 2", 1},       {"reverse/part t 2", 2},
      {"sort/part back tail t 2", 2},  {"swap t next t", 4},
      {"replace t {zzz} {y}", 0},      {"trim/head insert t {  }", 4},
      {"move t tail t", 2},            {"clear back back tail t", 2},
      {"clear t", 2},                  {"s: t append s {old} append t {new}", 4},
  };
  for (const Change& change : changes) {
    for (const char* face : {"a", "f"}) q(std::string("t: ") + face + "/text " + change.code);
    q("settle 0.05");
    const std::string counts = std::to_string(change.reactions);
    EXPECT_EQ(q("reduce [na nf events]"), "[" + counts + " " + counts + " []]") << change.code;
    q("na: nf: 0");
  }
  // another string given: the old one is the face's no more
  q("s: a/text a/text: copy {fresh} na: 0 append s {old} append a/text {!} settle 0.05");
  EXPECT_EQ(q("reduce [na a/text events]"), R"qel([2 "fresh!" []])qel");
  q("na: 0");
  gtk_widget_grab_focus(GTK_WIDGET(widget<GtkTextView>("a")));
  gtk_text_buffer_insert_interactive_at_cursor(gtk_text_view_get_buffer(widget<GtkTextView>("a")), "u", -1, TRUE);
  q("settle 0.05");
  EXPECT_EQ(q("reduce [na a/text events]"), R"qel([1 "fresh!u" [[change a 0]]])qel");
}

TEST_F(GtkWidgets, TextListsFollowTheirData) {
  show(R"qel(t: make face! [type: 'text-list size: 100x100 data: ["alpha" 7 "beta" %gamma] extra: 't])qel");
  auto rows = [] { return GtkWidgets::rows(gtk_tree_view_get_model(widget<GtkTreeView>("t"))); };
  EXPECT_EQ(rows(), "alpha beta gamma ");
  q("t/selected: 2 append t/data {delta}");
  EXPECT_EQ(rows(), "alpha beta gamma delta ");
  GtkTreeSelection* selection = gtk_tree_view_get_selection(widget<GtkTreeView>("t"));
  EXPECT_EQ(gtk_tree_selection_count_selected_rows(selection), 1);
  q("remove find t/data {beta}");
  EXPECT_EQ(rows(), "alpha gamma delta ");
  q("t/selected: 3 uppercase first t/data");
  EXPECT_EQ(rows(), "ALPHA gamma delta ");
  GtkTreeIter second;
  gtk_tree_model_iter_nth_child(gtk_tree_view_get_model(widget<GtkTreeView>("t")), &second, nullptr, 1);
  gtk_tree_selection_select_iter(selection, &second);
  settle();
  EXPECT_EQ(q("reduce [t/selected events]"), "[2 [[select t 2] [change t 2]]]");
  q("clear events t/actors: make noting [on-down: func [f e] [append/only events reduce ['down e/picked]]]");
  // a press at the first row's middle (where GTK measured it), as the module reports one
  // (a tree view not yet realized finds no row under any point, though it may know its rows' places)
  GdkRectangle cell{};
  for (int pass = 0; pass < 100 && (cell.height == 0 || !gtk_widget_get_realized(widget<GtkWidget>("t"))); ++pass) {
    settle();
    GtkTreePath* first = gtk_tree_path_new_first();
    gtk_tree_view_get_cell_area(widget<GtkTreeView>("t"), first, nullptr, &cell);
    gtk_tree_path_free(first);
  }
  const FaceView* list = gtk_face_view(value_of("t"));
  gint x = 0, y = 0;
  gtk_tree_view_convert_bin_window_to_widget_coords(widget<GtkTreeView>("t"), 5, cell.y + cell.height / 2, &x, &y);
  gtk_widget_translate_coordinates(widget<GtkWidget>("t"), GTK_WIDGET(list->widget), x, y, &x, &y);
  NativeMsg press;
  press.kind = MsgKind::press;
  press.view = list->id;
  press.button = 1;
  press.x = x;
  press.y = y;
  gtk_core_calls().input(press);
  EXPECT_EQ(q("first events"), "[down 1]");
  q("t/selected: -3");
  EXPECT_EQ(gtk_tree_selection_count_selected_rows(selection), 0);
  q("clear t/data");
  EXPECT_EQ(rows(), "");
  q("t/data: [[a] 1 \"x\"] t/selected: 1.5");
  EXPECT_EQ(rows(), "x ");
  EXPECT_EQ(q("t/selected"), "1.5");
  q("put t/data \"k\" \"v\"");  // an absent key comes with the value
  EXPECT_EQ(rows(), "x k v ");
}

// A list follows changes made in place to data that stands at any index of its block, each told
// at its place in the whole block, and to a hash: after each, its rows are the strings from the
// data's index.
TEST_F(GtkWidgets, AListFollowsItsDataAtAnyIndex) {
  show(R"qel(t: make face! [type: 'text-list size: 100x100 extra: 't])qel");
  q(R"qel(items: func [d /local out v] [out: copy "" foreach v d [if any-string? :v [append out rejoin [v " "]]] out])qel");
  const auto rows = [] { return GtkWidgets::rows(gtk_tree_view_get_model(widget<GtkTreeView>("t"))); };
  for (const char* at : {"", "next ", "make hash! "}) {
    for (const char* change : {"append t/data {d}", "remove t/data", "insert t/data [{x} 1 {y}]", "poke t/data 1 {p}",
                               "clear next t/data", "take/part t/data 2", "remove head t/data", "move t/data tail t/data",
                               "move/part t/data tail t/data 2", "move/part head t/data at head t/data 3 2",
                               "remove/part head t/data 2", "insert head t/data [{h} 2]",
                               "uppercase first head t/data", "reverse/part head t/data 3"}) {
      q(std::string("t/data: ") + at + "copy [\"a\" 1 \"b\" \"c\"] " + change);
      EXPECT_EQ(q("items t/data"), q("{" + rows() + "}")) << at << change;
    }
  }
}

// A drop-down (with an entry) and a drop-list (without) show their data's strings; a choice is
// `select` then `change` with the item, the drop-down's text already the chosen item's.
TEST_F(GtkWidgets, DropDownsAndDropLists) {
  show(R"qel(
dd: make face! [type: 'drop-down size: 100x24 data: ["red" 7 "green" %blue] text: "typed" extra: 'dd]
dl: make face! [type: 'drop-list offset: 0x30 size: 100x24 data: ["one" "two"] selected: 2 extra: 'dl]
)qel");
  auto rows = [](const char* word) { return GtkWidgets::rows(gtk_combo_box_get_model(widget<GtkComboBox>(word))); };
  auto active = [](const char* word) { return gtk_combo_box_get_active(widget<GtkComboBox>(word)); };
  GtkEntry* entry = GTK_ENTRY(gtk_bin_get_child(widget<GtkBin>("dd")));
  EXPECT_TRUE(gtk_combo_box_get_has_entry(widget<GtkComboBox>("dd")));
  EXPECT_FALSE(gtk_combo_box_get_has_entry(widget<GtkComboBox>("dl")));
  EXPECT_EQ(rows("dd"), "red green blue ");
  EXPECT_STREQ(gtk_entry_get_text(entry), "typed");
  EXPECT_EQ(rows("dl"), "one two ");
  EXPECT_EQ(active("dl"), 1);
  q("dd/actors: make noting [on-select: func [f e] [append/only events reduce ['text f/text] note f e]]");
  gtk_combo_box_set_active(widget<GtkComboBox>("dd"), 1);  // as a choice from its menu
  settle();
  EXPECT_EQ(q("reduce [dd/selected dd/text events]"), R"qel([2 "green" [[text "green"] [select dd 2] [change dd 2]]])qel");
  q("clear events");
  gtk_combo_box_set_active(widget<GtkComboBox>("dl"), 0);
  settle();
  EXPECT_EQ(q("reduce [dl/selected events]"), "[1 [[select dl 1] [change dl 1]]]");
  q("clear events append dl/data {three} dl/selected: 3 dd/text: {zz}");
  EXPECT_EQ(rows("dl"), "one two three ");
  EXPECT_EQ(active("dl"), 2);
  EXPECT_STREQ(gtk_entry_get_text(entry), "zz");
  EXPECT_EQ(q("events"), "[]");  // the back end's own writes report nothing
  gtk_entry_set_text(entry, "own");  // as typing into the entry
  settle();
  EXPECT_EQ(q("reduce [dd/text events]"), R"qel(["own" [[change dd 0]]])qel");
  q("dl/selected: -3");
  EXPECT_EQ(active("dl"), -1);
}

// A list's selection that its data no longer holds goes (none, no row or item shown selected),
// whether the data was changed in place (a string swapped or put over too) or given anew; one the
// data still holds stays.
TEST_F(GtkWidgets, AListsSelectionGoesWithItsItem) {
  show(R"qel(
tl: make face! [type: 'text-list size: 100x80 data: ["a" "b" "c"] selected: 3 extra: 'tl]
dl: make face! [type: 'drop-list offset: 0x90 size: 100x24 data: ["one" "two"] selected: 2 extra: 'dl]
kept: make face! [type: 'text-list offset: 150x0 size: 100x80 data: ["a" "b" "c"] selected: 1 extra: 'kept]
)qel");
  const auto selected_rows = [](const char* word) {
    return gtk_tree_selection_count_selected_rows(gtk_tree_view_get_selection(widget<GtkTreeView>(word)));
  };
  q("clear tl/data append tl/data [\"x\" \"y\" \"z\"]");
  EXPECT_EQ(q("tl/selected"), "none");
  EXPECT_EQ(selected_rows("tl"), 0);
  q("dl/data: [\"only\"]");
  EXPECT_EQ(q("dl/selected"), "none");
  q("dl/data: [\"one\" \"two\"]");
  EXPECT_EQ(gtk_combo_box_get_active(widget<GtkComboBox>("dl")), -1);
  q("remove/part next kept/data 2");
  EXPECT_EQ(q("kept/selected"), "1");
  EXPECT_EQ(selected_rows("kept"), 1);
  for (const char* shrinks : {"swap at tl/data 3 [1]", "put tl/data {y} 5"}) {
    q(std::string("tl/data: copy [\"x\" \"y\" \"z\"] tl/selected: 3 ") + shrinks);
    EXPECT_EQ(q("tl/selected"), "none") << shrinks;
    EXPECT_EQ(selected_rows("tl"), 0) << shrinks;
  }
}

// A list's selection follows its item through every kind of change made in place to its data,
// and what GTK shows selected is the face's item: a text-list's highlighted row, a drop-list's and
// a drop-down's active item. An item the data no longer holds leaves nothing selected. No event
// comes of it.
TEST_F(GtkWidgets, AListsSelectionAndItsHighlightedRowFollowTheItem) {
  show(R"qel(
tl: make face! [type: 'text-list size: 100x80 extra: 'tl]
dl: make face! [type: 'drop-list offset: 0x90 size: 100x24 extra: 'dl]
dd: make face! [type: 'drop-down offset: 0x120 size: 100x24 extra: 'dd]
)qel");
  q(R"qel(item: func [f] [all [integer? f/selected pick collect [foreach v f/data [if any-string? :v [keep v]]] f/selected]])qel");
  q(R"qel(items-of: func [f /local out v] [out: copy "" foreach v f/data [if any-string? :v [append out rejoin [v " "]]] out])qel");
  // the selection before, the change of the list's data `d` (`other` another block), the item after
  struct Row {
    int selected;
    const char* change;
    const char* item;
  };
  const Row rows[] = {
      {2, "insert head d {x}", "q"},         {2, "insert at d 2 {x}", "q"},     {2, "append d {x}", "q"},
      {2, "insert head d [1 {x} {y}]", "q"}, {2, "remove head d", "q"},         {2, "remove at d 2", "none"},
      {2, "remove at d 3", "q"},             {2, "take/last d", "q"},           {2, "clear at d 2", "none"},
      {2, "clear d", "none"},                {2, "poke d 2 {z}", "none"},       {2, "poke d 1 {z}", "q"},
      {2, "change/part d [{a} {b} {c}] 1", "q"}, {2, "uppercase d/2", "Q"},     {1, "reverse d", "p"},
      {1, "sort/reverse d", "p"},            {2, "move d tail d", "q"},         {3, "move/part d at d 3 2", "r"},
      {1, "move/part at d 2 d 2", "p"},      {2, "swap at d 2 [{w}]", "none"},  {1, "swap d at d 3", "p"},
      {2, "put d {p} {new}", "none"},        {2, "move at d 2 other", "none"},  {2, "move other d", "q"},
  };
  // also with auto-sync? off, where the widgets take the changes at the show that follows them
  const Row queued[] = {
      {2, "insert head d {x} remove head d", "q"}, {2, "append d {x} remove at d 2", "none"},
      {1, "reverse d move d tail d", "p"},         {2, "poke d 1 {z} insert at d 3 [{y} 1]", "q"},
  };
  const auto row_text = [](GtkTreeModel* model, GtkTreeIter* iter) {
    gchar* text = nullptr;
    gtk_tree_model_get(model, iter, 0, &text, -1);
    const std::string row = std::string("\"") + text + "\"";
    g_free(text);
    return row;
  };
  // what GTK shows selected, as the face's item reads: none when nothing is
  const auto highlighted = [&](const char* word) {
    GtkTreeModel* model = nullptr;
    GtkTreeIter iter;
    if (std::string(word) == "tl")
      return gtk_tree_selection_get_selected(gtk_tree_view_get_selection(widget<GtkTreeView>(word)), &model, &iter)
                 ? row_text(model, &iter)
                 : std::string("none");
    GtkComboBox* combo = widget<GtkComboBox>(word);
    return gtk_combo_box_get_active_iter(combo, &iter) ? row_text(gtk_combo_box_get_model(combo), &iter) : std::string("none");
  };
  const auto rows_of = [](const char* word) {
    return std::string(word) == "tl" ? GtkWidgets::rows(gtk_tree_view_get_model(widget<GtkTreeView>(word)))
                                     : GtkWidgets::rows(gtk_combo_box_get_model(widget<GtkComboBox>(word)));
  };
  const auto check = [&](const char* sync, const Row& row) {
    for (const char* list : {"tl", "dl", "dd"}) {
      const std::string face(list);
      // one evaluation a row: the torture mode collects at each of its steps
      const std::string after =
          q(face + "/data: copy/deep [{p} {q} {r}] " + face + "/selected: " + std::to_string(row.selected) +
            " other: copy [{o1} {o2}] d: " + face + "/data system/view/auto-sync?: " + sync + " " + row.change + " show " +
            face + " system/view/auto-sync?: on reduce [item " + face + " items-of " + face + "]");
      const std::string item = std::string(row.item) == "none" ? "none" : std::string("\"") + row.item + "\"";
      EXPECT_EQ(after, "[" + item + " \"" + rows_of(list) + "\"]") << face << " auto-sync " << sync << ": " << row.change;
      EXPECT_EQ(highlighted(list), item) << face << " auto-sync " << sync << ": " << row.change;
    }
  };
  q("clear events");
  for (const Row& row : rows) check("on", row);
  for (const char* sync : {"on", "off"})
    for (const Row& row : queued) check(sync, row);
  settle();
  EXPECT_EQ(q("events"), "[]");
}

// An area's tab stops are every n average characters of its font: four unless `tabs` says.
TEST_F(GtkWidgets, AreaTabStops) {
  show(R"qel(
a: make face! [type: 'area size: 150x80 text: "a^-b" extra: 'a]
t: make face! [type: 'area offset: 0x90 size: 150x80 text: "a^-b" options: [tabs: 8] extra: 't]
)qel");
  auto stop = [](const char* word) {
    PangoTabArray* tabs = gtk_text_view_get_tabs(widget<GtkTextView>(word));
    if (!tabs) return std::pair(0, 0);
    gint position = 0;
    pango_tab_array_get_tab(tabs, 0, nullptr, &position);
    const std::pair stops(pango_tab_array_get_size(tabs), position);
    pango_tab_array_free(tabs);
    return stops;
  };
  PangoContext* context = gtk_widget_get_pango_context(widget<GtkWidget>("a"));
  PangoFontMetrics* metrics = pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
  const gint character = pango_font_metrics_get_approximate_char_width(metrics);
  pango_font_metrics_unref(metrics);
  ASSERT_GT(character, 0);
  EXPECT_EQ(stop("a"), std::pair(1, 4 * character));
  EXPECT_EQ(stop("t"), std::pair(1, 8 * character));
  for (const auto& [options, characters] : {std::pair("[tabs: 2]", 2), std::pair("[tabs: 0]", 4), std::pair("none", 4)}) {
    q(std::string("t/options: ") + options);
    EXPECT_EQ(stop("t"), std::pair(1, characters * character)) << options;
  }
}

TEST_F(GtkWidgets, ProgressSliderScroller) {
  show(R"qel(
p: make face! [type: 'progress size: 100x20 data: 25% extra: 'p]
v: make face! [type: 'slider offset: 0x30 size: 30x120 extra: 'v]
h: make face! [type: 'slider offset: 40x30 size: 120x30 extra: 'h]
s: make face! [type: 'scroller offset: 40x70 size: 120x20 data: 0.0 steps: 0.1 extra: 's]
)qel");
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(widget<GtkProgressBar>("p")), 0.25);
  q("p/data: 1.5");
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(widget<GtkProgressBar>("p")), 1.0);
  q("p/data: {x}");
  EXPECT_DOUBLE_EQ(gtk_progress_bar_get_fraction(widget<GtkProgressBar>("p")), 1.0);
  EXPECT_EQ(gtk_orientable_get_orientation(widget<GtkOrientable>("v")), GTK_ORIENTATION_VERTICAL);
  EXPECT_TRUE(gtk_range_get_inverted(widget<GtkRange>("v")));
  EXPECT_EQ(gtk_orientable_get_orientation(widget<GtkOrientable>("h")), GTK_ORIENTATION_HORIZONTAL);
  q("h/data: 50%");
  EXPECT_DOUBLE_EQ(gtk_range_get_value(widget<GtkRange>("h")), 0.5);
  gtk_range_set_value(widget<GtkRange>("h"), 0.75);  // as a drag does
  settle();
  EXPECT_EQ(q("reduce [h/data events]"), "[75% [[change h 0]]]");
  q("clear events s/data: 0.5");
  GtkAdjustment* bar = gtk_range_get_adjustment(widget<GtkRange>("s"));
  EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(bar) + gtk_adjustment_get_page_size(bar) / 2, 50.0);
  g_signal_emit_by_name(widget<GtkRange>("s"), "move-slider", GTK_SCROLL_STEP_FORWARD);  // its arrow
  settle();
  EXPECT_DOUBLE_EQ(gtk_adjustment_get_value(bar), 55.0);
  EXPECT_EQ(q("reduce [round/to s/data 0.01 events]"), "[0.61 [[change s 0]]]");
}

// A scrollable base's bars follow its scrollers; a user's move of one is the face's `scroll`.
TEST_F(GtkWidgets, FaceScrollBars) {
  show("b: make face! [type: 'base size: 100x100 flags: [scrollable] extra: 'b] "
       "n: make face! [type: 'base offset: 0x110 size: 50x50 extra: 'n]");
  GtkWidget* grid = gtk_widget_get_parent(widget<GtkWidget>("b"));
  ASSERT_TRUE(GTK_IS_GRID(grid));
  EXPECT_FALSE(GTK_IS_GRID(gtk_widget_get_parent(widget<GtkWidget>("n"))));
  GtkWidget* vertical = gtk_grid_get_child_at(GTK_GRID(grid), 1, 0);
  GtkWidget* horizontal = gtk_grid_get_child_at(GTK_GRID(grid), 0, 1);
  EXPECT_FALSE(gtk_widget_get_visible(vertical));
  q("s: get-scroller b 'vertical s/max-size: 200 s/page-size: 50 s/position: 30");
  EXPECT_TRUE(gtk_widget_get_visible(vertical));
  EXPECT_FALSE(gtk_widget_get_visible(horizontal));
  GtkAdjustment* bar = gtk_range_get_adjustment(GTK_RANGE(vertical));
  EXPECT_EQ(std::pair(gtk_adjustment_get_value(bar), gtk_adjustment_get_page_size(bar)), std::pair(30.0, 50.0));
  q("b/actors: make noting [on-scroll: func [f e] [append/only events reduce [e/key e/picked e/orientation]]]");
  g_signal_emit_by_name(vertical, "move-slider", GTK_SCROLL_PAGE_FORWARD);
  settle();
  EXPECT_EQ(q("events"), "[[page-down 30 vertical]]");
  EXPECT_EQ(gtk_adjustment_get_value(bar), 30.0);  // the script moves it, or it stays
  q("s/visible?: false");
  EXPECT_FALSE(gtk_widget_get_visible(vertical));
}

// A group box's children sit where the engine placed them from the box's corner, whole: its frame
// and title take none of the box's room; the frame follows a change of size and of text.
TEST_F(GtkWidgets, GroupBoxChildrenSitFromItsCorner) {
  show(R"qel(g: first get in layout [group-box "Box" [base 60x30 red return c: base 130x20 green]] 'pane)qel");
  settle();
  GtkWidget* box = GTK_WIDGET(gtk_face_view(value_of("g"))->widget);
  GtkWidget* child = widget<GtkWidget>("c");
  int x = -1, y = -1;
  ASSERT_TRUE(gtk_widget_translate_coordinates(child, box, 0, 0, &x, &y));
  EXPECT_EQ(q("to pair! c/offset"), "13x60");
  EXPECT_EQ(std::pair(x, y), std::pair(13, 60));
  // the green's corners show on the screen where they were placed, inside the box
  q("i: to-image win at: to pair! g/offset + c/offset");
  EXPECT_EQ(q("reduce [pick i at + 1x1 pick i at + to pair! c/size]"), "[0.255.0.0 0.255.0.0]");
  EXPECT_EQ(q("to pair! g/size - c/offset - c/size"), "13x14");
  GtkWidget* frame = widget<GtkWidget>("g");
  q("g/size: 200x120 g/text: {Other}");
  const auto frame_size = [frame] {
    return std::pair(gtk_widget_get_allocated_width(frame), gtk_widget_get_allocated_height(frame));
  };
  // a loaded machine may take more than one pass to allocate the new size
  for (int pass = 0; pass < 100 && frame_size() != std::pair(200, 120); ++pass) settle();
  EXPECT_EQ(frame_size(), std::pair(200, 120));
  EXPECT_STREQ(gtk_frame_get_label(GTK_FRAME(frame)), "Other");
}

TEST_F(GtkWidgets, TabPanels) {
  show(R"qel(
tp: make face! [type: 'tab-panel size: 200x150 data: ["one" "two"] extra: 'tp pane: reduce [
	make face! [type: 'panel size: 10x10] make face! [type: 'panel size: 10x10]
]]
)qel");
  GtkNotebook* notebook = widget<GtkNotebook>("tp");
  EXPECT_EQ(gtk_notebook_get_n_pages(notebook), 2);
  q("tp/selected: 5");  // kept within the tabs, chosen as a click chooses
  EXPECT_EQ(q("reduce [tp/selected events]"), "[2 [[select tp 2] [change tp 2]]]");
  EXPECT_EQ(gtk_notebook_get_current_page(notebook), 1);
  q("clear events");
  gtk_notebook_set_current_page(notebook, 0);  // as a click on the first tab
  settle();
  EXPECT_EQ(q("reduce [tp/selected events]"), "[1 [[select tp 1] [change tp 1]]]");
  q("clear events tp/actors: make noting [on-select: func [f e] ['stop]]");
  gtk_notebook_set_current_page(notebook, 1);
  settle();
  EXPECT_EQ(gtk_notebook_get_current_page(notebook), 0);
  EXPECT_EQ(q("tp/selected"), "1");
  // each panel fills its page: its place is written back into it
  GtkAllocation page;
  gtk_widget_get_allocation(gtk_notebook_get_nth_page(notebook, 0), &page);
  EXPECT_EQ(q("to-pair tp/pane/1/size"), std::to_string(page.width) + "x" + std::to_string(page.height));
  q("clear tp/data");
  EXPECT_EQ(q("tp/selected"), "1");
}

// A date shown, a day picked, the year kept within the calendar's, the face's colour behind it.
TEST_F(GtkWidgets, Calendars) {
  show("c: make face! [type: 'calendar size: 250x180 data: 15-Mar-2027 extra: 'c]");
  auto shown = [] {
    guint year = 0, month = 0, day = 0;
    gtk_calendar_get_date(widget<GtkCalendar>("c"), &year, &month, &day);
    return std::to_string(day) + "/" + std::to_string(month + 1) + "/" + std::to_string(year);
  };
  EXPECT_EQ(shown(), "15/3/2027");
  gtk_calendar_select_day(widget<GtkCalendar>("c"), 20);  // as a click on a day
  settle();
  EXPECT_EQ(q("reduce [c/data events]"), "[20-Mar-2027 [[change c 0]]]");
  q("c/data: 1-Jan-1200");
  EXPECT_EQ(shown(), "1/1/1601");
  q("c/data: {x}");
  EXPECT_EQ(q("c/data"), "1-Jan-1601");
  auto background = [] {
    GtkStyleContext* context = gtk_widget_get_style_context(widget<GtkWidget>("c"));
    GdkRGBA* color = nullptr;
    gtk_style_context_get(context, gtk_style_context_get_state(context), "background-color", &color, nullptr);
    gchar* written = gdk_rgba_to_string(color);
    const std::string text = written;
    g_free(written);
    gdk_rgba_free(color);
    return text;
  };
  q("c/color: 255.0.0");
  EXPECT_EQ(background(), "rgb(255,0,0)");
  q("c/color: none");
  EXPECT_NE(background(), "rgb(255,0,0)");
}

// Ticks come at the rate, stop with none, and go with their window and its twenty widgets.
TEST_F(GtkWidgets, RateTimers) {
  show("b: make face! [type: 'base size: 10x10 extra: 'b rate: 4]");
  q("settle 1");
  const int ticks = std::stoi(q("length? events"));
  EXPECT_GE(ticks, 2);
  EXPECT_LE(ticks, 6);
  q("b/rate: none clear events settle 0.5");
  EXPECT_EQ(q("length? events"), "0");
  q("b/rate: 5000 settle 0.2");
  EXPECT_NE(q("length? events"), "0");
  for (const char* rate : {"-5", "\"fast\"", "0:0:0"})
    EXPECT_EQ(q(std::string("e: try [b/rate: ") + rate + "] e/id"), "invalid-facet-type") << rate;
  q("b/rate: 0:0:0.05 foreach t [button field text-list progress] [loop 5 [append win/pane make face! "
    "[type: t size: 20x20 rate: 20 actors: noting]]] settle 0.2");
  EXPECT_EQ(q("length? win/pane"), "21");
  q("unview win clear events settle 0.3");
  EXPECT_EQ(q("reduce [events win/state]"), "[[] none]");
  GList* windows = gtk_window_list_toplevels();
  for (GList* item = windows; item; item = item->next)
    EXPECT_STRNE(gtk_window_get_title(GTK_WINDOW(item->data)), "Widgets");  // destroyed with its widgets
  g_list_free(windows);
}

// Fifty bases moved and a text changed in one batch: their container is laid out once.
TEST_F(GtkWidgets, ABatchIsLaidOutOnce) {
  show("t: make face! [type: 'text size: 50x20 extra: 't]");
  q("fs: collect [loop 50 [keep make face! [type: 'base size: 5x5]]] append win/pane fs settle 0.1");
  static int allocations = 0;
  g_signal_connect(GTK_WIDGET(gtk_face_view(value_of("win"))->content), "size-allocate",
                   G_CALLBACK(+[](GtkWidget*, GdkRectangle*, gpointer) { ++allocations; }), nullptr);
  allocations = 0;
  q("system/view/auto-sync?: off foreach f fs [f/offset: 10x10] t/text: {moved} show win system/view/auto-sync?: on "
    "settle 0.2");
  EXPECT_EQ(allocations, 1);
  EXPECT_STREQ(gtk_label_get_text(widget<GtkLabel>("t")), "moved");
}

TEST_F(GtkWidgets, UnknownTypes) {
  EXPECT_EQ(q("e: try [widgets reduce [make face! [type: 'gizmo]]] reduce [e/id e/arg1]"), "[face-type gizmo]");
}

// A face type registered with a GType is a widget of that type, placed and shown like the others.
TEST_F(GtkWidgets, RegisteredWidgetTypes) {
  GcRoot<Cell> spec(spec_block_from_text("spec [block!]"));
  define("register-class", routine_value_build(*spec, make_cell(Type::none), *find_routine("register-class"),
                                               routine_return_code(*spec), false));
  q("register-class [{GtkSpinner} none spinning 0 0 0 none none]");
  show("s: make face! [type: 'spinning offset: 20x30 size: 40x30 extra: 's]");
  GtkWidget* spinner = widget<GtkWidget>("s");
  ASSERT_TRUE(GTK_IS_SPINNER(spinner));
  EXPECT_EQ(gtk_widget_get_parent(spinner), GTK_WIDGET(gtk_face_view(value_of("win"))->content));
  GtkAllocation place{};
  for (int pass = 0; pass < 100 && place.width != 40; ++pass) {
    settle();
    gtk_widget_get_allocation(spinner, &place);
  }
  gint x = 0, y = 0;
  gtk_widget_translate_coordinates(spinner, gtk_widget_get_parent(spinner), 0, 0, &x, &y);
  EXPECT_EQ(std::vector({x, y, place.width, place.height}), std::vector({20, 30, 40, 30}));
  EXPECT_TRUE(gtk_widget_get_mapped(spinner));
  q("s/visible?: false");
  EXPECT_FALSE(gtk_widget_get_visible(spinner));
}

// The font a widget's style computes: family, points, weight, slant.
std::string computed_font(GtkWidget* widget) {
  PangoFontDescription* font = nullptr;
  gtk_style_context_get(gtk_widget_get_style_context(widget), GTK_STATE_FLAG_NORMAL, "font", &font, nullptr);
  std::string text = pango_font_description_get_family(font);
  text += " " + std::to_string(int(pango_font_description_get_size(font) / PANGO_SCALE + 0.5));
  if (pango_font_description_get_weight(font) >= PANGO_WEIGHT_BOLD) text += " bold";
  if (pango_font_description_get_style(font) != PANGO_STYLE_NORMAL) text += " italic";
  pango_font_description_free(font);
  return text;
}

// A font reaches a button's label, and its changes follow; a para aligns a button's label and an
// entry, an area wraps at words (never inside one, where pango would add a hyphen), and without
// wrapping a text ends with an ellipsis and an area stops wrapping (the same text view).
TEST_F(GtkWidgets, FontsAndParas) {
  show(R"qel(
fb: make face! [type: 'button text: {F} size: 80x23 extra: 'fb
	font: make font! [name: {DejaVu Serif} size: 14 style: [bold italic]] para: make para! [align: 'right]]
ff: make face! [type: 'field text: {x} offset: 0x30 size: 80x23 extra: 'ff para: make para! [align: 'center]]
ft: make face! [type: 'text text: {a long text} offset: 0x60 size: 30x20 extra: 'ft para: make para! [wrap?: false]]
fa: make face! [type: 'area text: {x} offset: 0x90 size: 80x40 extra: 'fa para: make para! [wrap?: true]]
)qel");
  settle();
  GtkWidget* label = gtk_bin_get_child(widget<GtkBin>("fb"));
  EXPECT_EQ(computed_font(label), "DejaVu Serif 14 bold italic");
  EXPECT_EQ(gtk_label_get_xalign(GTK_LABEL(label)), 1.0f);
  EXPECT_EQ(gtk_entry_get_alignment(widget<GtkEntry>("ff")), 0.5f);
  EXPECT_EQ(gtk_label_get_ellipsize(widget<GtkLabel>("ft")), PANGO_ELLIPSIZE_END);
  GtkTextView* area = widget<GtkTextView>("fa");
  EXPECT_EQ(gtk_text_view_get_wrap_mode(area), GTK_WRAP_WORD);
  q("fb/font/size: 0 fb/font/style: none fb/font/name: append/dup copy {} {DejaVu Sans Mono} 3 fa/para/wrap?: false");
  settle();
  EXPECT_EQ(computed_font(label), "DejaVu Sans MonoDejaVu Sans Mon 9");
  EXPECT_EQ(widget<GtkTextView>("fa"), area);
  EXPECT_EQ(gtk_text_view_get_wrap_mode(area), GTK_WRAP_NONE);
}

// The screen's row through a face, from its view's corner: how wide its dark ink spans (from the
// first dark pixel to the last), and whether a red pixel is in it.
struct InkRow {
  int span = 0;
  bool red = false;
};
InkRow ink_row(GtkWidget* face_view, int y, int width) {
  int left = 0, top = 0;
  gdk_window_get_origin(gtk_widget_get_window(face_view), &left, &top);
  InkRow row;
  int first = -1;
  for (int x = 0; x < width; ++x) {
    const uint32_t pixel = screen_pixel(left + x, top + y);
    const uint32_t r = pixel >> 16, g = pixel >> 8 & 0xFF, b = pixel & 0xFF;
    row.red = row.red || (r > 200 && g < 80 && b < 80);
    if (std::max({r, g, b}) >= 128 && !(r > 200 && g < 80)) continue;
    if (first < 0) first = x;
    row.span = x - first + 1;
  }
  return row;
}

// A font given to base and rich-text faces once they are shown: a change of its size or colour
// paints both again with it.
TEST_F(GtkWidgets, AFontChangeRepaintsTheFacesDrawingWithIt) {
  show(R"qel(
fb: make face! [type: 'base size: 200x60 color: 255.255.255 text: {Wide} extra: 'fb]
fr: make face! [type: 'rich-text offset: 0x70 size: 200x60 color: 255.255.255 text: {Wide} extra: 'fr]
)qel");
  q("fnt: make font! [size: 10 color: 0.0.0] fb/font: fnt fr/font: fnt");
  GtkWidget* base = widget<GtkWidget>("fb");
  GtkWidget* rich = widget<GtkWidget>("fr");
  // the row once it holds, else as it is when the screen's wait gives up
  const auto await_row = [this](GtkWidget* view, int y, auto holds) {
    InkRow row;
    await_condition([&] {
      row = ink_row(view, y, 200);
      if (holds(row)) return true;
      settle();
      return false;
    });
    return row;
  };
  // painted: a word's ink on white
  const auto painted = [](InkRow row) { return row.span > 10 && row.span < 100; };
  const int base_span = await_row(base, 30, painted).span, rich_span = await_row(rich, 8, painted).span;
  ASSERT_TRUE(painted({base_span}) && painted({rich_span})) << base_span << " " << rich_span;
  q("fnt/size: 20");
  EXPECT_GT(await_row(base, 30, [&](InkRow row) { return row.span > base_span * 3 / 2; }).span, base_span * 3 / 2);
  EXPECT_GT(await_row(rich, 8, [&](InkRow row) { return row.span > rich_span * 3 / 2; }).span, rich_span * 3 / 2);
  q("fnt/color: 255.0.0");
  EXPECT_TRUE(await_row(base, 30, [](InkRow row) { return row.red; }).red);
  EXPECT_TRUE(await_row(rich, 8, [](InkRow row) { return row.red; }).red);
}

// A user's click on a tab, under a window manager: select comes first, then change, whose actor
// reads the new tab in selected as in picked.
TEST(GtkTabPanel, AClickedTabIsSelectedWhenChangeComes) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  const cases::ChildResult result = run_gtk_script(R"qel(
tabs: copy []
tw: layout [
	tp: tab-panel 300x120 ["A" [text "first"] "The second page" [text "second"]]
	on-select [append tabs reduce ['select face/selected event/picked]]
	on-change [append tabs reduce ['change face/selected event/picked]]
]
tw/text: "Tabs"
view/no-wait tw pump-until [tw/state]
xdotool "search --sync --name ^^Tabs$ windowfocus --sync" settle 0.2
; the second tab's title, well right of the short first one, in the tab strip
spot: tp/offset + 90x10
xdotool rejoin ["search --name ^^Tabs$ mousemove --window %1 " to integer! spot/x " " to integer! spot/y " click 1"]
pump-until [find tabs 'change] settle 0.2
print mold tabs
)qel");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, "[select 1 2 change 2 2]\n");
}

}  // namespace
}  // namespace qel::testing
