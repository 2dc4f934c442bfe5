// cursors.cpp: the pointer's shape over a view: set on every GDK window of the view's widgets (not
// on those of a child face's view, which has its own), again whenever one of them is realized.
#include <algorithm>
#include <utility>
#include <vector>

#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

namespace {

constexpr const char* kCursorKey = "qel-cursor";
constexpr const char* kWatchedKey = "qel-cursor-watched";  // its realize shows the cursor

GdkCursor* cursor_of(GdkDisplay* display, const std::string& name, const ImagePixels* image) {
  if (!image) return name.empty() ? nullptr : gdk_cursor_new_from_name(display, name.c_str());
  cairo_surface_t* surface =
      cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(const_cast<uint32_t*>(image->data)),
                                          CAIRO_FORMAT_ARGB32, image->width, image->height, image->stride);
  GdkCursor* cursor = gdk_cursor_new_from_surface(display, surface, image->width / 2.0, image->height / 2.0);
  cairo_surface_destroy(surface);  // the cursor holds a copy of its own
  return cursor;
}

// The cursor on each window of the view, the window given and the ones inside it.
void show_on(GdkWindow* window, const FaceView& view, GdkCursor* cursor) {
  gpointer owner = nullptr;
  gdk_window_get_user_data(window, &owner);
  if (GTK_IS_WIDGET(owner) && face_view_of(GTK_WIDGET(owner)) == &view) gdk_window_set_cursor(window, cursor);
  GList* children = gdk_window_get_children(window);
  for (GList* child = children; child; child = child->next) show_on(GDK_WINDOW(child->data), view, cursor);
  g_list_free(children);
}

// The widget and the widgets inside it that belong to its view (a child face's do not).
void gather_own(GtkWidget* widget, const FaceView& view, std::vector<GtkWidget*>& own) {
  own.push_back(widget);
  if (!GTK_IS_CONTAINER(widget)) return;
  std::pair<const FaceView*, std::vector<GtkWidget*>*> walk{&view, &own};
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        auto& [view, own] = *static_cast<std::pair<const FaceView*, std::vector<GtkWidget*>*>*>(data);
        if (face_view_of(child) == view) gather_own(child, *view, *own);
      },
      &walk);
}

void show_cursor(GtkWidget* widget) {
  const FaceView* view = face_view_of(widget);
  GdkWindow* window = gtk_widget_get_window(widget);
  if (!view || !window) return;
  auto* cursor = static_cast<GdkCursor*>(g_object_get_data(G_OBJECT(widget), kCursorKey));
  if (gtk_widget_get_has_window(widget)) return show_on(window, *view, cursor);
  // A widget without a window of its own (a button, a field) has its input windows beside its
  // siblings' among the children of the window it draws in: only its own widgets' are entered, so
  // that the realize of each of a thousand buttons does not walk the others'.
  std::vector<GtkWidget*> own;
  gather_own(widget, *view, own);
  for (GList* child = gdk_window_peek_children(window); child; child = child->next) {
    auto* window_inside = static_cast<GdkWindow*>(child->data);  // GDK's own list: no cast to check
    gpointer owner = nullptr;
    gdk_window_get_user_data(window_inside, &owner);
    if (std::find(own.begin(), own.end(), owner) != own.end()) show_on(window_inside, *view, cursor);
  }
}

void on_realize(GtkWidget* widget, gpointer) noexcept { show_cursor(widget); }

}  // namespace

void set_cursor(FaceView& view, const std::string& name, const ImagePixels* image) {
  GtkWidget* widget = GTK_WIDGET(view.widget);
  if (!widget) return;
  GdkCursor* cursor = cursor_of(gtk_widget_get_display(widget), name, image);
  g_object_set_data_full(G_OBJECT(widget), kCursorKey, cursor, cursor ? g_object_unref : nullptr);
  if (!g_object_get_data(G_OBJECT(widget), kWatchedKey)) {
    g_object_set_data(G_OBJECT(widget), kWatchedKey, widget);
    g_signal_connect_after(widget, "realize", G_CALLBACK(on_realize), nullptr);
  }
  show_cursor(widget);
}

}  // namespace qel::gtk_module
