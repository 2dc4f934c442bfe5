// gtk-text-view.h: the GtkTextView the terminal's benchmarks measure the console against: in a
// scrolled window of its own at 10x10, wrapping as the console does, in the console's font.
#pragma once

#include <gtk/gtk.h>

#include <string>

namespace qel::bench_support {

struct TextViewWindow {
  GtkWidget* window = nullptr;
  GtkWidget* view = nullptr;
  GtkTextBuffer* buffer() const { return gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)); }
  // The height of one row of the view's text, pixels.
  int row_height() const {
    PangoLayout* layout = gtk_widget_create_pango_layout(view, "X");
    int width = 0, height = 0;
    pango_layout_get_pixel_size(layout, &width, &height);
    g_object_unref(layout);
    return height;
  }
};

// The window shown, with its view in `font` (a CSS font, such as "11pt DejaVu Sans Mono").
inline TextViewWindow text_view_window(int width, int height, const std::string& font) {
  TextViewWindow made;
  made.window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(made.window), width, height);
  gtk_window_move(GTK_WINDOW(made.window), 10, 10);
  GtkWidget* scrolled = gtk_scrolled_window_new(nullptr, nullptr);
  made.view = gtk_text_view_new();
  gtk_text_view_set_wrap_mode(GTK_TEXT_VIEW(made.view), GTK_WRAP_WORD_CHAR);
  GtkCssProvider* css = gtk_css_provider_new();
  gtk_css_provider_load_from_data(css, ("textview { font: " + font + "; }").c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(made.view), GTK_STYLE_PROVIDER(css),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(css);
  gtk_container_add(GTK_CONTAINER(scrolled), made.view);
  gtk_container_add(GTK_CONTAINER(made.window), scrolled);
  gtk_widget_show_all(made.window);
  return made;
}

// A mark at the buffer's end that stays there as text is added.
inline GtkTextMark* end_mark(GtkTextBuffer* buffer) {
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  return gtk_text_buffer_create_mark(buffer, nullptr, &end, FALSE);
}

}  // namespace qel::bench_support
