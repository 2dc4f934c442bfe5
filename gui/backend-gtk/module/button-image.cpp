// button-image.cpp: a button's image in place of its label, and the label back when the image
// goes. GTK keeps the image it shows, so the pixels lent for the call are copied.
#include <cstring>

#include "gui/backend-gtk/module/widgets.h"

namespace qel::gtk_module {

namespace {

cairo_surface_t* copy_of(const ImagePixels& image) {
  cairo_surface_t* copy = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, image.width, image.height);
  cairo_surface_flush(copy);
  unsigned char* rows = cairo_image_surface_get_data(copy);
  const int stride = cairo_image_surface_get_stride(copy);
  const auto* from = reinterpret_cast<const unsigned char*>(image.data);
  for (int32_t row = 0; row < image.height; ++row)
    std::memcpy(rows + size_t(row) * stride, from + size_t(row) * image.stride, size_t(image.width) * 4);
  cairo_surface_mark_dirty(copy);
  return copy;
}

}  // namespace

void set_button_image(FaceView& view, const ImagePixels* image, const std::string& text) {
  GtkButton* button = GTK_BUTTON(view.control);
  if (!button) return;
  if (image) {
    cairo_surface_t* copy = copy_of(*image);
    gtk_button_set_image(button, gtk_image_new_from_surface(copy));
    cairo_surface_destroy(copy);
    gtk_button_set_always_show_image(button, TRUE);
    return;
  }
  if (!gtk_button_get_image(button)) return;
  gtk_button_set_image(button, nullptr);
  if (GtkWidget* child = gtk_bin_get_child(GTK_BIN(button))) gtk_container_remove(GTK_CONTAINER(button), child);
  GtkWidget* label = wrapping_label(text, 0.5f);
  gtk_container_add(GTK_CONTAINER(button), label);
  gtk_widget_show(label);
  show_font_lines(view);
}

}  // namespace qel::gtk_module
