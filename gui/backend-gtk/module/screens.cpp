// screens.cpp: the monitors, the pointer's monitor, and the desktop's look from GTK's settings
// and theme; the signals that tell the core when they change.
#include <cstring>
#include <memory>

#include "gui/backend-gtk/module/module.h"
#include "gui/backend-gtk/module/widgets.h"

namespace qel::gtk_module {

namespace {

GdkDisplay* display() { return gdk_display_get_default(); }

Rgb rgb_of(const GdkRGBA& colour) {
  auto byte = [](double part) { return static_cast<uint8_t>(part <= 0 ? 0 : part >= 1 ? 255 : part * 255 + 0.5); };
  return {byte(colour.red), byte(colour.green), byte(colour.blue)};
}

// A colour the theme names, or the fallback when it names none.
Rgb theme_colour(GtkStyleContext* context, const char* name, Rgb fallback) {
  GdkRGBA colour;
  return gtk_style_context_lookup_color(context, name, &colour) ? rgb_of(colour) : fallback;
}

// The family and size of a font description such as "DejaVu Sans 9".
void read_font_name(const char* name, SystemLook& look) {
  if (!name) return;
  PangoFontDescription* font = pango_font_description_from_string(name);
  if (const char* family = pango_font_description_get_family(font)) look.font_family = family;
  const int size = pango_font_description_get_size(font);
  if (size > 0) {
    // an absolute size is in device units (pixels); points are what system/view/fonts/size holds
    const double points = pango_font_description_get_size_is_absolute(font) ? size * 72.0 / look.dpi : size;
    look.font_points = static_cast<int32_t>(points / PANGO_SCALE + 0.5);
  }
  pango_font_description_free(font);
}

void on_monitors_changed(GdkScreen*, gpointer) noexcept {
  to_language([] { core->screens_changed(); });
}

void on_settings_changed(GObject*, GParamSpec*, gpointer) noexcept {
  to_language([] { core->settings_changed(); });
}

}  // namespace

std::vector<MonitorArea> monitors() {
  std::vector<MonitorArea> areas;
  const int count = gdk_display_get_n_monitors(display());
  for (int k = 0; k < count; ++k) {
    GdkRectangle rectangle;
    gdk_monitor_get_geometry(gdk_display_get_monitor(display(), k), &rectangle);
    areas.push_back({rectangle.x, rectangle.y, rectangle.width, rectangle.height});
  }
  return areas;
}

int32_t monitor_under_pointer() {
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display()));
  int x = 0, y = 0;
  if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
  GdkMonitor* monitor = gdk_display_get_monitor_at_point(display(), x, y);
  for (int k = 0, count = gdk_display_get_n_monitors(display()); k < count; ++k)
    if (gdk_display_get_monitor(display(), k) == monitor) return k;
  return 0;
}

SystemLook look() {
  SystemLook look;
  const double resolution = gdk_screen_get_resolution(gdk_screen_get_default());
  if (resolution > 0) look.dpi = resolution;
  GtkSettings* settings = gtk_settings_get_default();
  gchar* font_name = nullptr;
  gchar* theme_name = nullptr;
  gboolean blink = TRUE;
  gint blink_cycle = 0;
  g_object_get(settings, "gtk-font-name", &font_name, "gtk-theme-name", &theme_name, "gtk-cursor-blink", &blink,
               "gtk-cursor-blink-time", &blink_cycle, nullptr);
  look.caret_blink_ms = blink ? blink_cycle / 2 : -1;  // the setting is a whole on and off cycle
  read_font_name(font_name, look);
  // GTK_THEME (a theme, then ":variant") outranks the setting
  const char* theme = g_getenv("GTK_THEME") ? g_getenv("GTK_THEME") : theme_name;
  look.high_contrast = theme && std::strncmp(theme, "HighContrast", 12) == 0;
  g_free(font_name);
  g_free(theme_name);
  // The theme's colours, as a window's style context sees them.
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  GtkStyleContext* context = gtk_widget_get_style_context(window);
  look.text = theme_colour(context, "theme_text_color", look.text);
  look.window = theme_colour(context, "theme_base_color", look.window);
  look.panel = theme_colour(context, "theme_bg_color", look.panel);
  gtk_widget_destroy(window);
  calendar_least_size(look.calendar_width, look.calendar_height);
  tab_panel_room(look);
  text_frame_rooms(look);
  return look;
}

// Setting the preference loads the theme again (tens of milliseconds), even to the value it has:
// the console sets it for each of its faces at start.
void prefer_dark(bool dark) {
  GtkSettings* settings = gtk_settings_get_default();
  gboolean current = FALSE;
  g_object_get(settings, "gtk-application-prefer-dark-theme", &current, nullptr);
  if ((current != FALSE) != dark) g_object_set(settings, "gtk-application-prefer-dark-theme", dark ? TRUE : FALSE, nullptr);
}

void watch_screens_and_settings() {
  g_signal_connect(gdk_screen_get_default(), "monitors-changed", G_CALLBACK(on_monitors_changed), nullptr);
  GtkSettings* settings = gtk_settings_get_default();
  for (const char* name : {"notify::gtk-theme-name", "notify::gtk-font-name", "notify::gtk-xft-dpi"})
    g_signal_connect(settings, name, G_CALLBACK(on_settings_changed), nullptr);
}

void leave_keys_to_faces() { g_object_set(gtk_settings_get_default(), "gtk-menu-bar-accel", "", nullptr); }

}  // namespace qel::gtk_module
