// views.cpp: the containers of window, panel, base and rich-text faces, and the signals of a
// window that become its face's events (close, move, resize, focus).
//
// A window is a GtkWindow holding a vertical box: the menu bar's slot, then the content, a
// QelLayout the window's children go into. Every other container is a QelLayout placed in its
// parent's (a group box's with its frame as the layout's backdrop). Signals find their face view again from the widget each time; a timer keeps a view's
// id, never its address.
#include <algorithm>
#include <vector>

#include "gui/backend-gtk/module/module.h"
#include "gui/backend-gtk/module/qel-layout.h"
#include "gui/backend-gtk/module/widgets.h"
#include "gui/backend/face-types.h"

namespace qel::gtk_module {

namespace {

constexpr guint kDragPollMilliseconds = 50;
constexpr guint kButtonsHeld = GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK;

// Whether a pointer button is down now (the window manager holds the pointer during a drag, so
// its state is read from the server).
bool button_held(GdkWindow* window) {
  GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
  GdkModifierType mask = GdkModifierType(0);
  if (pointer && window) gdk_window_get_device_position(window, pointer, nullptr, nullptr, &mask);
  return (mask & kButtonsHeld) != 0;
}

// The window's geometry now: the frame's position, the content's size.
WindowGeometry geometry_of(const FaceView& view, GdkWindow* window, int width, int height) {
  GdkRectangle frame;
  gdk_window_get_frame_extents(window, &frame);
  return {view.id, frame.x, frame.y, width, height - height_above_content(view), button_held(window)};
}

// A window manager that drags a window tells the client nothing until the end (and holds the
// pointer): while a button is held after a configure or a loss of focus (the manager's grab of
// the keyboard), the window's place is polled, and the drag ends when the button is up.
struct DragPoll {
  uint32_t view;
  GtkWidget* window;  // a reference of the poll's own
};
std::vector<uint32_t> polled_drags;  // one poll per window

gboolean poll_drag(gpointer data) noexcept {
  const auto* poll = static_cast<const DragPoll*>(data);
  const FaceView* view = face_view_of(poll->window);
  GdkWindow* window = gtk_widget_get_window(poll->window);
  if (view && view->id == poll->view && window && button_held(window)) {
    const WindowGeometry geometry =
        geometry_of(*view, window, gdk_window_get_width(window), gdk_window_get_height(window));
    to_language([geometry] { core->window_moved(geometry); });
    return G_SOURCE_CONTINUE;
  }
  std::erase(polled_drags, poll->view);
  const uint32_t id = poll->view;
  to_language([id] { core->window_drag_ended(id); });
  return G_SOURCE_REMOVE;
}

void end_poll(gpointer data) noexcept {
  auto* poll = static_cast<DragPoll*>(data);
  g_object_unref(poll->window);
  delete poll;
}

void poll_drag_of(GtkWidget* window, const FaceView& view) {
  if (std::find(polled_drags.begin(), polled_drags.end(), view.id) != polled_drags.end()) return;
  polled_drags.push_back(view.id);
  g_timeout_add_full(G_PRIORITY_DEFAULT, kDragPollMilliseconds, poll_drag,
                     new DragPoll{view.id, GTK_WIDGET(g_object_ref(window))}, end_poll);
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure* event, gpointer) noexcept {
  const FaceView* view = face_view_of(widget);
  if (!view) return FALSE;
  const WindowGeometry geometry = geometry_of(*view, event->window, event->width, event->height);
  if (geometry.button_held) poll_drag_of(widget, *view);
  to_language([geometry] { core->window_moved(geometry); });
  return FALSE;
}

gboolean on_delete(GtkWidget* widget, GdkEvent*, gpointer) noexcept {
  if (const FaceView* view = face_view_of(widget)) {
    const uint32_t id = view->id;
    to_language([id] { core->window_close_requested(id); });
  }
  return TRUE;  // the engine closes the window, or keeps it
}

gboolean on_focus(GtkWidget* widget, GdkEventFocus* event, gpointer) noexcept {
  if (const FaceView* view = face_view_of(widget)) {
    const uint32_t id = view->id;
    const bool in = event->in;
    if (!in && button_held(event->window)) poll_drag_of(widget, *view);
    to_language([id, in] { core->window_focus(id, in); });
  }
  return FALSE;
}

void set_color(QelLayout* layout, const ViewSpec& spec) {
  if (!spec.has_color) return;
  const GdkRGBA color{spec.r / 255.0, spec.g / 255.0, spec.b / 255.0, (255 - spec.a) / 255.0};
  qel_layout_set_color(layout, &color);
}

// A window whose colour is transparent shows what is behind it where a compositing manager runs
// (an RGBA visual, no theme background); elsewhere it paints opaque.
void let_see_through(GtkWidget* window, const ViewSpec& spec) {
  if (!spec.has_color || spec.a == 0) return;
  GdkScreen* screen = gtk_widget_get_screen(window);
  GdkVisual* rgba = gdk_screen_get_rgba_visual(screen);
  if (!rgba || !gdk_screen_is_composited(screen)) return;
  gtk_widget_set_visual(window, rgba);
  gtk_widget_set_app_paintable(window, TRUE);
}

// The window manager's buttons the face's flags leave out: a hint that window managers may follow.
void remove_functions(GtkWidget* window, gpointer removed) noexcept {
  gdk_window_set_functions(gtk_widget_get_window(window), GdkWMFunction(GDK_FUNC_ALL | GPOINTER_TO_UINT(removed)));
}

bool create_window(FaceView& view, const ViewSpec& spec) {
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  let_see_through(window, spec);
  GtkWindow* gtk_window = GTK_WINDOW(window);
  gtk_window_set_title(gtk_window, spec.title.c_str());
  GtkWidget* box = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window), box);
  GtkWidget* content = qel_layout_new();
  gtk_box_pack_end(GTK_BOX(box), content, TRUE, TRUE, 0);
  qel_layout_set_natural_size(QEL_LAYOUT(content), spec.width, spec.height);
  set_color(QEL_LAYOUT(content), spec);
  gtk_window_set_default_size(gtk_window, spec.width, spec.height);
  gtk_window_set_resizable(gtk_window, (spec.face_flags & kFaceResize) != 0);
  gtk_window_set_decorated(gtk_window, (spec.face_flags & (kFaceNoTitle | kFaceNoBorder)) == 0);
  if (spec.face_flags & kFacePopup) gtk_window_set_type_hint(gtk_window, GDK_WINDOW_TYPE_HINT_UTILITY);
  if (spec.face_flags & kFaceModal) {
    gtk_window_set_modal(gtk_window, TRUE);
    if (GtkWindow* owner = active_window()) gtk_window_set_transient_for(gtk_window, owner);
  }
  gtk_window_move(gtk_window, spec.x, spec.y);
  gtk_widget_set_sensitive(window, spec.enabled);
  gtk_widget_show_all(box);
  view.content = content;
  view.control = window;
  hang_face_view(window, &view);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), nullptr);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), nullptr);
  g_signal_connect(window, "focus-in-event", G_CALLBACK(on_focus), nullptr);
  g_signal_connect(window, "focus-out-event", G_CALLBACK(on_focus), nullptr);
  // Nothing is realized yet: the window's widgets are realized when it is shown, once the styles
  // of its whole tree were computed in one pass, or sooner where something needs their GDK
  // windows (`realized`). Realized now, each child put into it would be realized on its own,
  // computing the styles of all its siblings again: a thousand buttons took a quarter of a run.
  const guint removed = (spec.face_flags & kFaceNoMin ? GDK_FUNC_MINIMIZE : 0) | (spec.face_flags & kFaceNoMax ? GDK_FUNC_MAXIMIZE : 0) |
                        (spec.face_flags & kFaceNoButtons ? GDK_FUNC_CLOSE : 0);
  if (removed) g_signal_connect_after(window, "realize", G_CALLBACK(remove_functions), GUINT_TO_POINTER(removed));
  view.frame_x = spec.x;
  view.frame_y = spec.y;
  view.content_w = spec.width;
  view.content_h = spec.height;
  return true;
}

// A group-box's frame with its title: the backdrop of the layout its children go into, so that
// they sit where the engine placed them from the box's corner (its paddings keep them off the
// title), none of the box taken by the frame.
GtkWidget* framed(GtkWidget* layout, const ViewSpec& spec) {
  GtkWidget* frame = gtk_frame_new(spec.title.empty() ? nullptr : spec.title.c_str());
  qel_layout_set_backdrop(QEL_LAYOUT(layout), frame);
  gtk_widget_show(frame);
  return frame;
}

bool is_tab_page(const ViewSpec& spec) {
  return spec.parent && spec.parent->kind == ViewKind::tab_panel && spec.page >= 0;
}

bool create_child(FaceView& view, const ViewSpec& spec) {
  if (!has_place(spec)) return false;
  GtkWidget* layout = qel_layout_new();
  set_color(QEL_LAYOUT(layout), spec);
  if (spec.kind == ViewKind::base || spec.kind == ViewKind::rich_text) {
    gtk_widget_set_can_focus(layout, TRUE);
    qel_layout_set_takes_keys(QEL_LAYOUT(layout), TRUE);
    if (spec.input_method) attach_input_method(layout);
  }
  GtkWidget* control = spec.kind == ViewKind::group_box ? framed(layout, spec) : layout;
  GtkWidget* top = spec.scroll_bars ? with_scroll_bars(layout) : layout;
  gtk_widget_set_sensitive(top, spec.enabled);
  gtk_widget_set_visible(top, spec.visible);
  put_in_place(spec, top);
  view.content = layout;
  view.control = control;
  hang_face_view(top, &view);
  return true;
}

}  // namespace

bool has_place(const ViewSpec& spec) {
  return is_tab_page(spec) || (spec.parent && QEL_IS_LAYOUT(spec.parent->content));
}

void put_in_place(const ViewSpec& spec, GtkWidget* top) {
  if (is_tab_page(spec))
    put_tab_page(*spec.parent, top, spec.page);
  else
    qel_layout_put(QEL_LAYOUT(spec.parent->content), top, GdkRectangle{spec.x, spec.y, spec.width, spec.height});
}

// The height the window's box gives to what sits above the content (the menu bar).
int height_above_content(const FaceView& view) {
  GtkWidget* content = GTK_WIDGET(view.content);
  int above = 0;
  GList* children = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(content)));
  for (GList* child = children; child; child = child->next) {
    GtkWidget* widget = GTK_WIDGET(child->data);
    if (widget == content || !gtk_widget_get_visible(widget)) continue;
    int natural = 0;
    gtk_widget_get_preferred_height(widget, nullptr, &natural);
    above += natural;
  }
  g_list_free(children);
  return above;
}

// A window that cannot be resized keeps the larger of its default size and the size it asks for:
// the default follows every resize.
void resize_window(GtkWindow* window, int width, int height) {
  gtk_window_set_default_size(window, width, height);
  gtk_window_resize(window, width, height);
}

GtkWindow* active_window() {
  GList* windows = gtk_window_list_toplevels();
  GtkWindow* active = nullptr;
  for (GList* item = windows; item && !active; item = item->next)
    if (gtk_window_is_active(GTK_WINDOW(item->data))) active = GTK_WINDOW(item->data);
  g_list_free(windows);
  return active;
}

bool create_view(FaceView& view, const ViewSpec& spec) {
  if (spec.kind == ViewKind::window) return create_window(view, spec);
  if (const WidgetFamily* family = family_of(spec.kind); family && family->create) return create_widget(view, spec);
  return create_child(view, spec);
}

void destroy_view(FaceView& view) {
  GtkWidget* widget = GTK_WIDGET(view.widget);
  stop_timer(view);
  view.content = nullptr;
  view.control = nullptr;
  if (!widget) return;  // it went with its window already
  unhang_face_view(widget);
  gtk_widget_destroy(widget);
}

void show_window(FaceView& window) {
  GtkWidget* widget = GTK_WIDGET(window.widget);
  gtk_widget_show(widget);
  gtk_window_present(GTK_WINDOW(widget));
}

// The widget that takes the keys: a widget's control (an area's text view inside its scrolled
// window), else the view's own. A combo box takes none itself and hands the focus on to its entry
// or button.
void focus(FaceView& view) {
  GtkWidget* widget = GTK_WIDGET(view.control && GTK_IS_WIDGET(view.control) ? view.control : view.widget);
  if (widget && (gtk_widget_get_can_focus(widget) || GTK_IS_COMBO_BOX(widget))) gtk_widget_grab_focus(widget);
}

void lay_out_queued(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  if (GTK_IS_WINDOW(top) && gtk_widget_get_realized(top)) gtk_container_check_resize(GTK_CONTAINER(top));
}

// The window's pending updates painted and sent to the display server now: code that keeps
// the loop from running after it (the console evaluating) must not leave them in the client's
// buffer, where the screen would show the window as it was. Laid out first, as a frame is: a
// widget changed since the last layout (a tab panel's new tab) would be drawn at a size it was
// never given.
void paint_pending(GtkWidget* widget) {
  lay_out_queued(widget);
  GdkWindow* window = gtk_widget_get_window(widget);
  G_GNUC_BEGIN_IGNORE_DEPRECATIONS  // still the one call that paints at once
  gdk_window_process_updates(window, TRUE);
  G_GNUC_END_IGNORE_DEPRECATIONS
  gdk_display_flush(gdk_window_get_display(window));
}

GtkWidget* realized(GtkWidget* widget) {
  if (widget && !gtk_widget_get_realized(widget)) gtk_widget_realize(widget);
  return widget;
}

void refresh_window(FaceView& window) {
  if (GtkWidget* widget = GTK_WIDGET(window.widget); widget && gtk_widget_get_window(widget)) paint_pending(widget);
}

}  // namespace qel::gtk_module
