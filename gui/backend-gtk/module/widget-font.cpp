// widget-font.cpp: a widget's font as a style of its own (family, size in pixels, weight, slant;
// the text's colour when the font gives one) and its smoothing. Both go to the widget and every
// widget inside it (a button's label). The lines through the text go as its attributes
// (text-lines.cpp).
#include <string>

#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

namespace {

constexpr const char* kFontStyleKey = "qel-font-style";

// The family as a CSS string: quotes and backslashes escaped, control characters as spaces.
std::string css_string(const std::string& text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += static_cast<unsigned char>(c) < 0x20 ? ' ' : c;
  }
  return quoted + "\"";
}

std::string colour_of(const WidgetFontSpec& font) {
  if (!font.color) return "";
  return " color: rgb(" + std::to_string(font.color->r) + "," + std::to_string(font.color->g) + "," +
         std::to_string(font.color->b) + ");";
}

std::string css_of(const WidgetFontSpec& font) {
  char size[32];
  g_ascii_formatd(size, sizeof size, "%.2f", font.pixels);
  return "* { font-family: " + css_string(font.fields.family) + "; font-size: " + size +
         "px; font-weight: " + (font.fields.bold ? "bold" : "normal") +
         "; font-style: " + (font.fields.italic ? "italic" : "normal") + ";" + colour_of(font) + " }";
}

cairo_font_options_t* smoothing_of(AntiAlias anti_alias) {
  if (anti_alias == AntiAlias::desktop) return nullptr;
  cairo_font_options_t* options = cairo_font_options_create();
  cairo_font_options_set_antialias(options, anti_alias == AntiAlias::gray ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_SUBPIXEL);
  return options;
}

struct FontStyle {
  GtkStyleProvider* old_style;  // null: none was given before
  GtkStyleProvider* style;      // null: the theme's
  const cairo_font_options_t* smoothing;
};

void restyle(GtkWidget* widget, gpointer data) {
  const auto* font = static_cast<const FontStyle*>(data);
  GtkStyleContext* context = gtk_widget_get_style_context(widget);
  if (font->old_style) gtk_style_context_remove_provider(context, font->old_style);
  if (font->style) gtk_style_context_add_provider(context, font->style, GTK_STYLE_PROVIDER_PRIORITY_APPLICATION + 1);
  gtk_widget_set_font_options(widget, font->smoothing);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), restyle, data);
}

}  // namespace

void set_font(FaceView& view, const std::optional<WidgetFontSpec>& font) {
  GtkWidget* widget = GTK_WIDGET(view.control);
  if (!widget) return;
  GtkCssProvider* style = nullptr;
  if (font) {
    style = gtk_css_provider_new();
    gtk_css_provider_load_from_data(style, css_of(*font).c_str(), -1, nullptr);
  }
  cairo_font_options_t* smoothing = font ? smoothing_of(font->anti_alias) : nullptr;
  FontStyle change{GTK_STYLE_PROVIDER(g_object_get_data(G_OBJECT(widget), kFontStyleKey)), GTK_STYLE_PROVIDER(style), smoothing};
  restyle(widget, &change);
  g_object_set_data_full(G_OBJECT(widget), kFontStyleKey, style, g_object_unref);  // drops the old one
  if (smoothing) cairo_font_options_destroy(smoothing);
  set_font_lines(view, font ? TextLines{font->fields.underline, font->fields.strike} : TextLines{});
}

}  // namespace qel::gtk_module
