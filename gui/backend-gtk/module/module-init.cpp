// module-init.cpp: the module's one export: GTK's start on the language thread, the hooks the
// module installs, and the GtkModule the core drives.
#include <gdk/gdkx.h>

#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

const CoreCalls* core = nullptr;

namespace {

// Xlib calls this when the server's connection breaks, and exits if it returns.
int on_connection_lost(Display* display) {
  core->display_lost(DisplayString(display));
  return 0;  // not reached: the core ends the process
}

class Module final : public GtkModule {
 public:
  std::vector<MonitorArea> monitors() override { return gtk_module::monitors(); }
  int32_t monitor_under_pointer() override { return gtk_module::monitor_under_pointer(); }
  SystemLook look() override { return gtk_module::look(); }
  void prefer_dark(bool dark) override { gtk_module::prefer_dark(dark); }

  bool iterate(bool may_block) override { return gtk_module::iterate(may_block); }
  void wake() override { gtk_module::wake(); }

  bool create_view(FaceView& view, const ViewSpec& spec) override { return gtk_module::create_view(view, spec); }
  void destroy_view(FaceView& view) override { gtk_module::destroy_view(view); }
  void show_window(FaceView& window) override { gtk_module::show_window(window); }
  void focus(FaceView& view) override { gtk_module::focus(view); }
  void refresh_window(FaceView& window) override { gtk_module::refresh_window(window); }
  void redraw(FaceView& view) override { gtk_module::redraw(view); }
  bool pixel_size(const FaceView& view, int32_t& width, int32_t& height) override {
    return gtk_module::pixel_size(view, width, height);
  }
  void draw_view(const FaceView& view, void* cairo) override { gtk_module::draw_view(view, static_cast<cairo_t*>(cairo)); }
  void draw_screen(void* cairo) override { gtk_module::draw_screen(static_cast<cairo_t*>(cairo)); }
  bool post_input(const FaceView& view, const NativeMsg& msg) override { return gtk_module::post_input(view, msg); }

  ClipboardBackEnd& clipboard() override { return system_clipboard(); }
  void message_box(const char* caption, const char* text) override { gtk_module::message_box(caption, text); }
  void shutdown() override { store_clipboard(); }
};

}  // namespace

}  // namespace qel::gtk_module

// GDK tries X11 first, then Wayland (GTK would try Wayland first by itself); GDK_BACKEND may
// narrow that. Pixels are the display's own: GDK's window scale stays 1, the core scales by DPI.
extern "C" __attribute__((visibility("default"))) qel::GtkModule* qel_gtk_module_init(const qel::CoreCalls* core) {
  using namespace qel::gtk_module;
  static Module* started = nullptr;
  if (started) return started;
  gdk_set_allowed_backends("x11,wayland");
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  qel::gtk_module::core = core;
  GdkDisplay* display = gdk_display_get_default();
  if (GDK_IS_X11_DISPLAY(display)) {
    gdk_x11_display_set_window_scale(display, 1);
    XSetIOErrorHandler(on_connection_lost);
  }
  install_event_hook();
  install_interrupt_source();
  watch_screens_and_settings();
  started = new Module;
  return started;
}
