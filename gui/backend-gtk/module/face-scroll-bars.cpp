// face-scroll-bars.cpp: the two scroll bars of a scrollable base, panel or rich-text: beside its
// layout in a grid, each shown while its range exceeds its page and the script lets it show. A
// user's move of a bar is the script's to follow: GTK's change is stopped and reported. The
// pointer's input on a bar is the bar's alone, as a window's own scroll bars are: the face sees
// the scroll, never a press or a drag.
#include <algorithm>

#include "gui/backend-gtk/module/qel-layout.h"
#include "gui/backend-gtk/module/widgets.h"

namespace qel::gtk_module {

namespace {

constexpr const char* kBarKeys[] = {"qel-horizontal-bar", "qel-vertical-bar"};

GtkWidget* bar_of(const FaceView& view, bool vertical) {
  GtkWidget* top = GTK_WIDGET(view.widget);
  return top ? GTK_WIDGET(g_object_get_data(G_OBJECT(top), kBarKeys[vertical])) : nullptr;
}

GtkWidget* new_bar(GtkGrid* grid, GtkOrientation orientation) {
  GtkWidget* bar = gtk_scrollbar_new(orientation, gtk_adjustment_new(0, 0, 0, 1, 0, 0));
  g_signal_connect(bar, "change-value", G_CALLBACK(on_scroll_change), nullptr);
  const bool vertical = orientation == GTK_ORIENTATION_VERTICAL;
  gtk_grid_attach(grid, bar, vertical ? 1 : 0, vertical ? 0 : 1, 1, 1);
  g_object_set_data(G_OBJECT(grid), kBarKeys[vertical], bar);
  gtk_widget_set_no_show_all(bar, TRUE);
  return bar;
}

}  // namespace

GtkWidget* with_scroll_bars(GtkWidget* layout) {
  GtkWidget* grid = gtk_grid_new();
  gtk_widget_set_hexpand(layout, TRUE);
  gtk_widget_set_vexpand(layout, TRUE);
  gtk_grid_attach(GTK_GRID(grid), layout, 0, 0, 1, 1);
  new_bar(GTK_GRID(grid), GTK_ORIENTATION_VERTICAL);
  new_bar(GTK_GRID(grid), GTK_ORIENTATION_HORIZONTAL);
  gtk_widget_show(layout);
  return grid;
}

bool is_face_bar(GtkWidget* widget) {
  GtkWidget* grid = widget ? gtk_widget_get_parent(widget) : nullptr;
  if (!grid) return false;
  for (const char* key : kBarKeys)
    if (g_object_get_data(G_OBJECT(grid), key) == widget) return true;
  return false;
}

bool set_face_bar(FaceView& view, const ScrollBar& bar) {
  GtkWidget* widget = bar_of(view, bar.vertical);
  if (!widget) return false;
  gtk_adjustment_configure(gtk_range_get_adjustment(GTK_RANGE(widget)), bar.value, bar.lower, bar.upper, 1, bar.page,
                           bar.page);
  gtk_widget_set_visible(widget, bar.visible && bar.upper - bar.lower > std::max(bar.page, 1.0));
  return true;
}

}  // namespace qel::gtk_module
