// gtk-menus-test.cpp: menus on GTK: a face's context menu after a right press, a window's menu
// bar, a window menu that starts with `popup`, an alt-down answered `stop`, a menu block that
// holds itself, the mnemonics "&" marks, a click on a title without a menu, and an item's shortcut
// text after its tab. Menus are driven with the keyboard, as the pointer's place on them depends
// on the theme (but for the bar's first title, at its left end).
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <chrono>
#include <vector>

#include "gui/backend-gtk/gtk-backend.h"
#include "gui/backend/backend-start.h"
#include "tests/gui/gtk-display.h"
#include "tests/gui/gui-fixture.h"

namespace qel::testing {
namespace {

std::string output_of(const std::string& body) {
  const cases::ChildResult result = run_gtk_script(body);
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);
  return result.output;
}

// Actors that record the menu picks besides the input; a right press on the base (or on the
// window outside it) once its alt-down is in, and the content's height as the X server has it.
const std::string kMenuHelpers = R"qel(
picks: copy []
pick-menu: func [f e] [append picks e/picked 'done]
b/actors: make recorder [on-menu: :pick-menu]
right-press: func [x y] [
	clear records
	xdotool rejoin ["mousemove " x " " y " mousedown 3"]
	pump-until [not empty? records]
]
window-height: func [/local out] [
	out: copy ""
	call/wait/output "xdotool search --name ^^Probe$ getwindowgeometry" out
	out: find/tail find/tail out "Geometry: " "x"
	to integer! copy/part out find out newline
]
)qel";

TEST(GtkMenus, AContextMenuPickIsTheFacesMenuEvent) {
  EXPECT_EQ(output_of(kMenuHelpers + R"qel(
b/menu: ["Edit" ["Cut" cut "Paste" paste] --- "About" about]
show-probe
right-press 530 330
xdotool "key Up Return"
pump-until [not empty? picks]
xdotool "mouseup 3"
print [mold picks mold records/1/1]
)qel"),
            "[about] alt-down\n");
}

// Without a window manager the window's height is its own: the content keeps its 200 pixels
// and the bar comes on top of them, also when the window is resized. A bar that goes or comes
// on the shown window leaves the window's height alone: the content takes or gives the room.
TEST(GtkMenus, AWindowMenuIsItsMenuBar) {
  EXPECT_EQ(output_of(kMenuHelpers + R"qel(
w/menu: ["File" ["New" new "Open" open]]
w/actors: make object! [on-menu: :pick-menu]
show-probe
bar: window-height - 200
print [bar > 0 w/size]
xdotool "key F10 Down Return"
pump-until [not empty? picks]
print mold picks
w/size: 320x220
pump-until [220 + bar = window-height]
print w/size
w/menu: none
pump-until [w/size/y > 220]
print [220 + bar = window-height w/size/y = (220 + bar) w/size/x]
w/menu: ["File" ["New" new]]
pump-until [w/size/y = 220]
print [220 + bar = window-height w/size]
)qel"),
            "true 300x200\n[new]\n320x220\ntrue true 320\ntrue 320x220\n");
}

// A window menu that starts with popup is no bar: a right press on the window opens it; one on
// a face that answers stop opens nothing (the key then goes to the face).
TEST(GtkMenus, PopupWindowMenusAndStop) {
  EXPECT_EQ(output_of(kMenuHelpers + R"qel(
w/menu: [popup "X" x "Y" y]
w/actors: make object! [on-menu: :pick-menu on-alt-down: :record]
b/actors/on-alt-down: func [f e] [record f e 'stop]
b/menu: ["Never" never]
show-probe
print window-height
right-press 700 450
xdotool "key Down Return mouseup 3"
pump-until [not empty? picks]
right-press 530 330
xdotool "mouseup 3 key Return"
pump-until [find collect [foreach r records [keep r/1]] 'key]
print mold picks
)qel"),
            "200\n[x]\n");
}

// A menu that holds itself is built once: its inner appearance opens an empty submenu.
TEST(GtkMenus, ACyclicMenuIsBuiltOnce) {
  EXPECT_EQ(output_of(kMenuHelpers + R"qel(
cyclic: copy ["A" a "Again" none]
cyclic/4: cyclic
b/menu: cyclic
show-probe
right-press 530 330
xdotool "key Down Return"
pump-until [not empty? picks]
xdotool "mouseup 3"
print mold picks
)qel"),
            "[a]\n");
}

// "&" marks a label's mnemonic: under a window manager, Alt and the letter click a button, open a
// menu of the bar (whose items' own letters pick them) and give a text's focus to the face after
// it.
TEST(GtkMenus, AnAmpersandMarksTheMnemonic) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  EXPECT_EQ(output_of(kMenuHelpers + R"qel(
w/menu: ["&File" ["&Open" open "E&xit" exit] "&Edit" ["C&ut" cut]]
w/actors: make object! [on-menu: :pick-menu]
save: make face! [type: 'button offset: 10x70 size: 80x24 text: "&Save" actors: make object! [on-click: func [f e] [append picks 'save]]]
name: make face! [type: 'text offset: 10x100 size: 50x24 text: "&Name"]
edit: make face! [type: 'field offset: 60x100 size: 80x24]
append w/pane reduce [save name edit]
show-probe
xdotool "key alt+s"
pump-until [not empty? picks]
xdotool "key alt+f x"
pump-until [2 = length? picks]
xdotool "key alt+n"
pump-until [same? w/selected edit]
print [mold picks same? w/selected edit]
)qel"),
            "[save exit] true\n");
}

// A title of the bar that has a word and no menu is picked by one click (GTK took a quick click
// for the opening of a menu and only highlighted it). The bar's first title is clicked once the
// bar shows (a click before the window painted would find no bar).
TEST(GtkMenus, OneClickPicksATitleWithoutAMenu) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  LiveGtkScript script(R"qel(
w/menu: ["Plain" plain "Last" last "Sub" ["S1" s1]]
w/actors: make object! [on-menu: func [f e] [print mold e/picked]]
show-probe
print "shown"
do-events
)qel");
  ASSERT_TRUE(script.child().await("shown\n", std::chrono::seconds(60))) << script.child().output() << script.child().errors();
  ScreenRectangle content;
  ASSERT_TRUE(await_condition([&] {
    content = window_content("Probe");
    return content.found() && shows_text(ScreenArea(content.left, content.top, 60, 20), 10);
  }));
  run_on_display({"/usr/bin/xdotool", "mousemove", std::to_string(content.left + 14), std::to_string(content.top + 10), "click", "1"});
  EXPECT_TRUE(script.child().await("plain\n", std::chrono::seconds(30))) << script.child().output() << script.child().errors();
}

// The texts of the labels inside a widget, depth first.
void collect_labels(GtkWidget* widget, std::vector<GtkWidget*>& labels) {
  if (GTK_IS_LABEL(widget)) labels.push_back(widget);
  else if (GTK_IS_CONTAINER(widget))
    gtk_container_foreach(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer into) {
      collect_labels(child, *static_cast<std::vector<GtkWidget*>*>(into));
    }, &labels);
}

std::vector<GtkWidget*> labels_of(GtkWidget* widget) {
  std::vector<GtkWidget*> labels;
  collect_labels(widget, labels);
  return labels;
}

std::string texts_of(GtkWidget* widget) {
  std::string texts;
  for (GtkWidget* label : labels_of(widget)) texts += std::string("[") + gtk_label_get_text(GTK_LABEL(label)) + "]";
  return texts;
}

int right_edge(GtkWidget* widget) {
  GtkAllocation area;
  gtk_widget_get_allocation(widget, &area);
  int x = 0, y = 0;
  gtk_widget_translate_coordinates(widget, gtk_widget_get_toplevel(widget), 0, 0, &x, &y);
  return x + area.width;
}

class GtkMenuShortcuts : public GuiTest {
 protected:
  GtkMenuShortcuts() : GuiTest(display_environment()) {}
  void TearDown() override {
    reset_backend();
    GuiTest::TearDown();
  }
  static cases::EnvironmentChanges display_environment() {
    cases::EnvironmentChanges environment = gtk_environment();
    environment.push_back({"QEL_VIEW", "gtk"});
    return environment;
  }
};

// The text after an item's tab is its shortcut: a label of its own at the item's right end, so
// the shortcuts of a menu end in one column whatever their lengths; an item without a tab is one
// label. The menu is opened to lay it out.
TEST_F(GtkMenuShortcuts, TheTextAfterATabIsARightAlignedShortcut) {
  ASSERT_EQ(qel_mold(R"qel(
do {
	win: make face! [type: 'window text: "Shortcuts" offset: 100x100 size: 300x200
		menu: ["Edit" ["Copy^-Ctrl+C" copy "Paste^-Shift+Ins" paste --- "Select All" select-all "A && B^-F&&1" ab]]
	]
	view/no-wait win
	until [do-events/no-wait win/state]
	true
})qel"),
            "true");
  GtkWidget* window = GTK_WIDGET(gtk_face_view(value_of("win"))->widget);
  std::vector<GtkWidget*> bars;
  gtk_container_foreach(GTK_CONTAINER(gtk_bin_get_child(GTK_BIN(window))), [](GtkWidget* child, gpointer into) {
    if (GTK_IS_MENU_BAR(child)) static_cast<std::vector<GtkWidget*>*>(into)->push_back(child);
  }, &bars);
  ASSERT_EQ(bars.size(), 1u);
  GList* top = gtk_container_get_children(GTK_CONTAINER(bars[0]));
  GtkWidget* edit = gtk_menu_item_get_submenu(GTK_MENU_ITEM(top->data));
  gtk_widget_mnemonic_activate(GTK_WIDGET(top->data), FALSE);  // opens it as its mnemonic would
  g_list_free(top);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(15);
  while (!gtk_widget_get_mapped(edit) && std::chrono::steady_clock::now() < deadline) qel_mold("unless do-events/no-wait [wait 0.005]");
  ASSERT_TRUE(gtk_widget_get_mapped(edit));
  GList* items = gtk_container_get_children(GTK_CONTAINER(edit));
  std::vector<GtkWidget*> entries;
  for (GList* item = items; item; item = item->next) entries.push_back(GTK_WIDGET(item->data));
  g_list_free(items);
  ASSERT_EQ(entries.size(), 5u);
  EXPECT_EQ(texts_of(entries[0]), "[Copy][Ctrl+C]");
  EXPECT_EQ(texts_of(entries[1]), "[Paste][Shift+Ins]");
  EXPECT_EQ(texts_of(entries[2]), "");
  EXPECT_EQ(texts_of(entries[3]), "[Select All]");
  EXPECT_EQ(texts_of(entries[4]), "[A & B][F&1]");
  const std::vector<GtkWidget*> copy = labels_of(entries[0]), paste = labels_of(entries[1]);
  EXPECT_EQ(right_edge(copy[1]), right_edge(paste[1]));
  EXPECT_GT(right_edge(copy[1]) - right_edge(copy[0]), 20);
  gtk_menu_shell_deactivate(GTK_MENU_SHELL(bars[0]));
}

}  // namespace
}  // namespace qel::testing
