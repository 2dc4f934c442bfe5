// menus.cpp: menus made of the core's entries: a window's menu bar above its content, and the
// context menus popped up at the pointer. Each item keeps the view its pick goes to and its word;
// "&" in its text marks its mnemonic; its text after a tab is its shortcut, shown at the item's
// right end and bound to no key.
#include <algorithm>

#include "gui/backend-gtk/module/module.h"
#include "gui/backend-gtk/module/qel-layout.h"

namespace qel::gtk_module {

namespace {

constexpr const char* kPickViewKey = "qel-menu-view";
constexpr const char* kPickWordKey = "qel-menu-word";

void on_item_activate(GtkMenuItem* item, gpointer) noexcept {
  const uint32_t view = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kPickViewKey));
  const uint32_t word = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(item), kPickWordKey));
  to_language([view, word] { core->menu_picked(view, word); });
}

void fill_menu(GtkMenuShell* shell, const std::vector<MenuEntry>& entries, uint32_t view);

// The room between an item's text and its shortcut.
constexpr int kShortcutGap = 24;

// An item whose text holds a tab: the text before it on the left, with its mnemonic, the shortcut
// after it dimmed on the right, as a menu shows an accelerator (the keys themselves reach the
// face as keys).
GtkWidget* item_with_shortcut(const std::string& text, size_t tab) {
  GtkWidget* row = gtk_box_new(GTK_ORIENTATION_HORIZONTAL, kShortcutGap);
  GtkWidget* name = gtk_label_new_with_mnemonic(label_text(text.substr(0, tab), LabelMarks::mnemonic).c_str());
  gtk_label_set_xalign(GTK_LABEL(name), 0.0f);
  gtk_widget_set_hexpand(name, TRUE);
  GtkWidget* shortcut = gtk_label_new(label_text(text.substr(tab + 1), LabelMarks::none).c_str());
  gtk_label_set_xalign(GTK_LABEL(shortcut), 1.0f);
  gtk_style_context_add_class(gtk_widget_get_style_context(shortcut), "dim-label");
  gtk_box_pack_start(GTK_BOX(row), name, TRUE, TRUE, 0);
  gtk_box_pack_end(GTK_BOX(row), shortcut, FALSE, FALSE, 0);
  GtkWidget* item = gtk_menu_item_new();
  gtk_container_add(GTK_CONTAINER(item), row);
  gtk_label_set_mnemonic_widget(GTK_LABEL(name), item);
  return item;
}

GtkWidget* labelled_item(const std::string& text) {
  const size_t tab = text.find('\t');
  return tab == std::string::npos ? gtk_menu_item_new_with_mnemonic(label_text(text, LabelMarks::mnemonic).c_str())
                                  : item_with_shortcut(text, tab);
}

GtkWidget* menu_item(const MenuEntry& entry, uint32_t view) {
  if (entry.separator) return gtk_separator_menu_item_new();
  GtkWidget* item = labelled_item(entry.text);
  if (entry.submenu) {
    GtkWidget* submenu = gtk_menu_new();
    fill_menu(GTK_MENU_SHELL(submenu), entry.entries, view);
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(item), submenu);
    return item;
  }
  g_object_set_data(G_OBJECT(item), kPickViewKey, GUINT_TO_POINTER(view));
  g_object_set_data(G_OBJECT(item), kPickWordKey, GUINT_TO_POINTER(entry.word));
  g_signal_connect(item, "activate", G_CALLBACK(on_item_activate), nullptr);
  return item;
}

void fill_menu(GtkMenuShell* shell, const std::vector<MenuEntry>& entries, uint32_t view) {
  for (const MenuEntry& entry : entries) gtk_menu_shell_append(shell, menu_item(entry, view));
}

// GTK takes a quick click on a title of the bar for the opening of its menu and only highlights
// the title; a title without a menu has nothing to open: its click is its pick.
gboolean pick_title_on_release(GtkWidget* bar, GdkEventButton* event, gpointer) noexcept {
  GtkWidget* title = gtk_get_event_widget(reinterpret_cast<GdkEvent*>(event));
  while (title && title != bar && !GTK_IS_MENU_ITEM(title)) title = gtk_widget_get_parent(title);
  if (!title || title == bar || gtk_widget_get_parent(title) != bar) return FALSE;
  if (title != gtk_menu_shell_get_selected_item(GTK_MENU_SHELL(bar)) || gtk_menu_item_get_submenu(GTK_MENU_ITEM(title)))
    return FALSE;
  gtk_menu_shell_activate_item(GTK_MENU_SHELL(bar), title, TRUE);
  return TRUE;
}

// The menu bar in the window's box, or null.
GtkWidget* menu_bar_of(GtkWidget* box) {
  GtkWidget* bar = nullptr;
  GList* children = gtk_container_get_children(GTK_CONTAINER(box));
  for (GList* child = children; child && !bar; child = child->next)
    if (GTK_IS_MENU_BAR(child->data)) bar = GTK_WIDGET(child->data);
  g_list_free(children);
  return bar;
}

int natural_height(GtkWidget* widget) {
  int natural = 0;
  if (widget) gtk_widget_get_preferred_height(widget, nullptr, &natural);
  return natural;
}

// The window keeps its outer size: the content asks for what the bar leaves (a window that
// cannot be resized takes the size its children ask for), and the face hears of its new size as
// of a resize (the window did not change, so no configure event tells of it).
void content_gives_room(const FaceView& window, int width, int content_height) {
  content_height = std::max(content_height, 1);
  qel_layout_set_natural_size(QEL_LAYOUT(window.content), width, content_height);
  const WindowGeometry geometry{window.id, window.frame_x, window.frame_y, width, content_height, false};
  to_language([geometry] { core->window_moved(geometry); });
}

// The popup goes once the loop is back: its item's activation comes after its deactivation.
gboolean destroy_popup(gpointer menu) noexcept {
  gtk_widget_destroy(GTK_WIDGET(menu));
  return G_SOURCE_REMOVE;
}

void on_popup_deactivate(GtkMenuShell* menu, gpointer) noexcept {
  g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, destroy_popup, g_object_ref(menu), g_object_unref);
}

}  // namespace

void set_menu_bar(FaceView& window, const std::vector<MenuEntry>& menu, MenuBarFit fit) {
  if (!window.content || !window.widget) return;
  GtkWidget* box = gtk_widget_get_parent(GTK_WIDGET(window.content));
  GtkWidget* old_bar = menu_bar_of(box);
  const int old_height = natural_height(old_bar);
  if (old_bar) gtk_widget_destroy(old_bar);
  GtkWidget* bar = nullptr;
  if (!menu.empty()) {
    bar = gtk_menu_bar_new();
    fill_menu(GTK_MENU_SHELL(bar), menu, window.id);
    g_signal_connect(bar, "button-release-event", G_CALLBACK(pick_title_on_release), nullptr);
    gtk_box_pack_start(GTK_BOX(box), bar, FALSE, FALSE, 0);
    gtk_box_reorder_child(GTK_BOX(box), bar, 0);
    gtk_widget_show_all(bar);
  }
  const int grown = natural_height(bar) - old_height;
  if (grown == 0) return;
  if (!fit.window_grows) return content_gives_room(window, fit.content_width, fit.content_height - grown);
  GtkWindow* gtk_window = GTK_WINDOW(window.widget);
  int width = 0, height = 0;
  if (gtk_widget_get_mapped(GTK_WIDGET(gtk_window))) gtk_window_get_size(gtk_window, &width, &height);
  else gtk_window_get_default_size(gtk_window, &width, &height);
  resize_window(gtk_window, width, std::max(height + grown, 1));
}

void popup_menu(const FaceView& view, const std::vector<MenuEntry>& menu) {
  if (!view.widget) return;
  GtkWidget* popup = gtk_menu_new();
  fill_menu(GTK_MENU_SHELL(popup), menu, view.id);
  gtk_menu_attach_to_widget(GTK_MENU(popup), GTK_WIDGET(view.widget), nullptr);
  g_signal_connect(popup, "deactivate", G_CALLBACK(on_popup_deactivate), nullptr);
  gtk_widget_show_all(popup);
  gtk_menu_popup_at_pointer(GTK_MENU(popup), input_being_delivered());
}

}  // namespace qel::gtk_module
