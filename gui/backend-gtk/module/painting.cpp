// painting.cpp: a face container's paint, asked of the core in the container's draw handler, and the
// widgets and screen drawn onto a capture's cairo context.
#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

namespace {

// A draw handler cannot wait for the language: while it is held, the container is painted again
// once the hold ends.
void redraw_after_hold(GtkWidget* widget) {
  g_object_ref(widget);
  to_language([widget] {
    gtk_widget_queue_draw(widget);
    g_object_unref(widget);
  });
}

// Lays out now what waits for the loop: the resizes queued in the widget's window, and a size
// given to the window itself, which GTK would allocate only once the loop passed the display
// server's answer. The window gets the size the server has for it now (a window manager may not
// have granted a new one yet: then the window stays as it is).
void lay_out_pending(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  if (!GTK_IS_WINDOW(top) || !gtk_widget_get_realized(top)) return;
  lay_out_queued(top);  // asks the server for a changed size
  GtkAllocation granted{};
  gdk_window_get_geometry(gtk_widget_get_window(top), nullptr, nullptr, &granted.width, &granted.height);
  if (granted.width > 0 && granted.height > 0) gtk_widget_size_allocate(top, &granted);
}

}  // namespace

void paint_container(GtkWidget* container, cairo_t* cr) {
  const FaceView* view = face_view_of(container);
  if (!view || view->content != container) return;
  if (language_held()) return redraw_after_hold(container);
  const int width = gtk_widget_get_allocated_width(container), height = gtk_widget_get_allocated_height(container);
  if (width <= 0 || height <= 0) return;
  // A paint asked for while the face's paint is under way is queued, never run inside it.
  if (!core->paint(view->id, cr, width, height)) gtk_widget_queue_draw(container);
}

bool pixel_size(const FaceView& view, int32_t& width, int32_t& height) {
  GtkWidget* widget = realized(GTK_WIDGET(view.widget));
  if (!widget) return false;
  lay_out_pending(widget);
  width = gtk_widget_get_allocated_width(widget);
  height = gtk_widget_get_allocated_height(widget);
  return width > 0 && height > 0;
}

void draw_view(const FaceView& view, cairo_t* cr) {
  if (GtkWidget* widget = GTK_WIDGET(view.widget)) gtk_widget_draw(widget, cr);
}

void draw_screen(cairo_t* cr) {
  gdk_cairo_set_source_window(cr, gdk_get_default_root_window(), 0, 0);
  // The root window's surface is GDK's, kept from one capture to the next, and cairo keeps a
  // copy of what it read from it: marked dirty, the screen is read again (a capture made before
  // a window showed made every later capture show the screen without it).
  cairo_surface_t* screen = nullptr;
  if (cairo_pattern_get_surface(cairo_get_source(cr), &screen) == CAIRO_STATUS_SUCCESS) cairo_surface_mark_dirty(screen);
  cairo_paint(cr);
}

}  // namespace qel::gtk_module
