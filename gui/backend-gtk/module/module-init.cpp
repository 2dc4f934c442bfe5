// module-init.cpp: the module's one export: GTK's start on the language thread, the hooks the
// module installs, and the GtkModule the core drives.
#include <gdk/gdkx.h>

#include "gui/backend-gtk/module/module.h"
#include "gui/backend-gtk/module/widgets.h"

namespace qel::gtk_module {

// Set only after gtk_init_check succeeds, so it stays null when GTK cannot start; the I/O error
// handler, the event hook and the interrupt source all reach the core through it, and each is
// installed only after it is set.
const CoreCalls* core = nullptr;

namespace {

// Xlib calls this when the server's connection breaks, and exits if it returns.
int on_connection_lost(Display* display) {
  // DisplayString gives the name the display was opened with, so the core can say which connection
  // was lost.
  core->display_lost(DisplayString(display));
  return 0;  // not reached: the core ends the process
}

// The single GtkModule the core drives: most calls forward to the free functions of this
// namespace, and the widget writes go through the view's family table with a WriteGuard held.
class Module final : public GtkModule {
 public:
  // The gtk_module:: qualification is needed: each member hides the free function of the same
  // name, and an unqualified call would call the member itself and recurse.
  std::vector<MonitorArea> monitors() override { return gtk_module::monitors(); }
  int32_t monitor_under_pointer() override { return gtk_module::monitor_under_pointer(); }
  SystemLook look() override { return gtk_module::look(); }
  void prefer_dark(bool dark) override { gtk_module::prefer_dark(dark); }
  void leave_keys_to_faces() override { gtk_module::leave_keys_to_faces(); }

  bool iterate(bool may_block) override { return gtk_module::iterate(may_block); }
  void iterate_within(uint32_t milliseconds) override { gtk_module::iterate_within(milliseconds); }
  void wake() override { gtk_module::wake(); }
  void watch_halt_key(uint32_t window) override { gtk_module::watch_halt_key(window); }
  void look_for_halt_key() override { gtk_module::look_for_halt_key(); }

  bool create_view(FaceView& view, const ViewSpec& spec) override { return gtk_module::create_view(view, spec); }
  void destroy_view(FaceView& view) override { gtk_module::destroy_view(view); }
  void show_window(FaceView& window) override { gtk_module::show_window(window); }
  void focus(FaceView& view) override { gtk_module::focus(view); }
  void refresh_window(FaceView& window) override { gtk_module::refresh_window(window); }
  // gdk_display_sync waits on a round trip to the server, so the requests sent before it have been
  // handled when it returns.
  void sync_display() override { gdk_display_sync(gdk_display_get_default()); }
  bool pixel_size(const FaceView& view, int32_t& width, int32_t& height) override {
    return gtk_module::pixel_size(view, width, height);
  }
  // The interface carries cairo contexts as void*, so the pointer is cast back to cairo_t here and
  // in draw_screen.
  void draw_view(const FaceView& view, void* cairo) override { gtk_module::draw_view(view, static_cast<cairo_t*>(cairo)); }
  void draw_screen(void* cairo) override { gtk_module::draw_screen(static_cast<cairo_t*>(cairo)); }
  bool post_input(const FaceView& view, const NativeMsg& msg) override { return gtk_module::post_input(view, msg); }
  void post_camera_frame(uint32_t view, uint32_t generation) override { gtk_module::post_camera_frame(view, generation); }

  void set_font(FaceView& view, const std::optional<WidgetFontSpec>& font) override { gtk_module::set_font(view, font); }
  void set_para(FaceView& view, const WidgetPara& para) override { gtk_module::set_para(view, para); }
  void set_cursor(FaceView& view, const std::string& name, const ImagePixels* image) override {
    gtk_module::set_cursor(view, name, image);
  }
  void set_button_image(FaceView& view, const ImagePixels* image, const std::string& text) override {
    gtk_module::set_button_image(view, image, text);
  }
  void set_menu_bar(FaceView& window, const std::vector<MenuEntry>& menu, MenuBarFit fit) override {
    gtk_module::set_menu_bar(window, menu, fit);
  }
  void popup_menu(const FaceView& view, const std::vector<MenuEntry>& menu) override {
    gtk_module::popup_menu(view, menu);
  }
  DialogAnswer run_dialog(const DialogSpec& spec) override { return gtk_module::run_dialog(spec); }
  void end_pending_press() override { gtk_module::end_pending_press(); }

  void place(FaceView& view, int32_t x, int32_t y, int32_t width, int32_t height) override {
    gtk_module::place(view, x, y, width, height);
  }
  void set_visible(FaceView& view, bool visible) override { gtk_module::set_visible(view, visible); }
  void set_enabled(FaceView& view, bool enabled) override { gtk_module::set_enabled(view, enabled); }
  void set_color(FaceView& view, const ViewSpec& color) override { gtk_module::set_color(view, color); }
  void adopt(FaceView& parent, FaceView& child) override { gtk_module::adopt(parent, child); }
  void restack(FaceView& container, const std::vector<FaceView*>& children) override {
    gtk_module::restack(container, children);
  }
  void redraw(FaceView& view) override { gtk_module::redraw(view); }
  void invalidate(FaceView& view) override {
    // A view whose widget is gone is skipped; gtk_widget_queue_draw only marks the widget, and the
    // paint comes in the loop's next frame.
    if (GtkWidget* widget = GTK_WIDGET(view.widget)) gtk_widget_queue_draw(widget);
  }
  void start_timer(FaceView& view, uint32_t milliseconds) override { gtk_module::start_timer(view, milliseconds); }
  void stop_timer(FaceView& view) override { gtk_module::stop_timer(view); }

  // The writes only some widgets take: to the view's family, with its signals held back.
  void set_text(FaceView& view, const std::string& text) override { write(view, &WidgetFamily::set_text, text); }
  void set_check(FaceView& view, CheckState check) override { write(view, &WidgetFamily::set_check, check); }
  void set_fraction(FaceView& view, double fraction) override { write(view, &WidgetFamily::set_fraction, fraction); }
  void set_scroll_bar(FaceView& view, const ScrollBar& bar) override {
    // This guard also covers set_face_bar, which write's own guard would not; when set_face_bar
    // answers false, the bar goes to the family's own writer.
    WriteGuard guard;
    if (!set_face_bar(view, bar)) write(view, &WidgetFamily::set_scroll_bar, bar);
  }
  void set_items(FaceView& view, const std::vector<std::string>& items) override {
    write(view, &WidgetFamily::set_items, items);
  }
  void edit_items(FaceView& view, int32_t at, int32_t removed, const std::vector<std::string>& inserted) override {
    write(view, &WidgetFamily::edit_items, at, removed, inserted);
  }
  void select_item(FaceView& view, int32_t index) override { write(view, &WidgetFamily::select_item, index); }
  void select_text(FaceView& view, int32_t start, int32_t end) override {
    write(view, &WidgetFamily::select_text, start, end);
  }
  void set_date(FaceView& view, int32_t year, int32_t month, int32_t day) override {
    write(view, &WidgetFamily::set_date, year, month, day);
  }
  void set_password(FaceView& view, bool password) override { write(view, &WidgetFamily::set_password, password); }
  void set_hint(FaceView& view, const std::string& hint) override { write(view, &WidgetFamily::set_hint, hint); }
  void set_tab_width(FaceView& view, int32_t characters) override {
    write(view, &WidgetFamily::set_tab_width, characters);
  }
  // A paste is the user's edit: the core hears of the text it changes.
  void insert_text(FaceView& view, const std::string& text) override {
    // Unlike write, no WriteGuard is taken here, and that is what lets the family's signals reach
    // the core; a view with no family, no insert_text entry or no control is left unchanged.
    const WidgetFamily* family = family_of(view.kind);
    if (family && family->insert_text && view.control) family->insert_text(view, text);
  }
  void splice_text(FaceView& view, int32_t at, int32_t removed, const std::string& inserted) override {
    write(view, &WidgetFamily::splice_text, at, removed, inserted);
  }
  TextState text_state(const FaceView& view) override {
    const WidgetFamily* family = family_of(view.kind);
    // A view with no family, no text_state entry or no control reads as a default-constructed
    // TextState.
    return family && family->text_state && view.control ? family->text_state(view) : TextState{};
  }
  int32_t row_at(const FaceView& view, double x, double y) override { return gtk_module::row_at(view, x, y); }
  void date_of(FaceView& view, int32_t& year, int32_t& month, int32_t& day) override {
    const WidgetFamily* family = family_of(view.kind);
    // When nothing can answer, year, month and day keep whatever the caller put in them before the
    // call.
    if (family && family->date_of && view.control) family->date_of(view, year, month, day);
  }

  ClipboardBackEnd& clipboard() override { return system_clipboard(); }
  void message_box(const char* caption, const char* text) override { gtk_module::message_box(caption, text); }
  // Shutting down only stores the clipboard; the views and GTK itself are left as they are.
  void shutdown() override { store_clipboard(); }

 private:
  // Entry is a pointer to a member of WidgetFamily. For set_check, family->*entry is the family's
  // check writer, called with the view and the check. The write is skipped silently, with no guard
  // taken, when the kind has no family, the family lacks that entry, or the view has no control.
  template <class Write, class... Arguments>
  static void write(FaceView& view, Write WidgetFamily::*entry, const Arguments&... arguments) {
    const WidgetFamily* family = family_of(view.kind);
    if (!family || !(family->*entry) || !view.control) return;
    WriteGuard guard;
    (family->*entry)(view, arguments...);
  }
};

}  // namespace

}  // namespace qel::gtk_module

// GDK tries X11 first, then Wayland (GTK would try Wayland first by itself); GDK_BACKEND may
// narrow that. Pixels are the display's own: GDK's window scale stays 1, the core scales by DPI.
extern "C" __attribute__((visibility("default"))) qel::GtkModule* qel_gtk_module_init(const qel::CoreCalls* core) {
  using namespace qel::gtk_module;
  // Kept across calls, so a second init returns the same Module without starting GTK again or
  // installing the hooks and sources twice.
  static Module* started = nullptr;
  if (started) return started;
  // This must come before gtk_init_check, because the backend is chosen when the default display
  // is opened.
  gdk_set_allowed_backends("x11,wayland");
  // On failure, started stays null and core stays unset, so a later call tries the start again.
  if (!gtk_init_check(nullptr, nullptr)) return nullptr;
  qel::gtk_module::core = core;
  GdkDisplay* display = gdk_display_get_default();
  // Only an X11 display has an Xlib connection to watch and a window scale to pin; on Wayland,
  // neither call is made.
  if (GDK_IS_X11_DISPLAY(display)) {
    gdk_x11_display_set_window_scale(display, 1);
    XSetIOErrorHandler(on_connection_lost);
  }
  // These come after core is set because they use it: install_interrupt_source asks core for its
  // pipe, and the hooks hand events to the core.
  install_event_hook();
  install_interrupt_source();
  watch_screens_and_settings();
  // The Module is created only after every hook and source is in place, so a non-null return means
  // the module is fully started.
  started = new Module;
  return started;
}
