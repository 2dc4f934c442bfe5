// event-hook.cpp: every GDK event passes here before GTK sees it. Input on a face's widgets
// becomes a NativeMsg for the core's pre-translation, whose answer decides whether GTK sees the
// event too (0: swallowed, so `stop` keeps input from every widget); anything else goes on to
// GTK at once.
#include <algorithm>
#include <deque>
#include <optional>

#include "gui/backend-gtk/module/module.h"
#include "gui/backend-gtk/module/widgets.h"
#include "gui/backend/event.h"

namespace qel::gtk_module {

namespace {

constexpr const char* kFaceViewKey = "qel-face-view";

struct StateBit {
  guint mask;
  uint32_t bit;
};
constexpr StateBit kStateBits[] = {{GDK_CONTROL_MASK, kEventControl}, {GDK_SHIFT_MASK, kEventShift}, {GDK_MOD1_MASK, kEventAlt},
                                   {GDK_BUTTON1_MASK, kEventDown},    {GDK_BUTTON2_MASK, kEventMidDown},
                                   {GDK_BUTTON3_MASK, kEventAltDown}};

// The side buttons have no bit in X's state: which of them are down, as their presses and
// releases said.
uint32_t side_buttons_down = 0;

// The flag bit a pointer button holds while it is down; 0 for the buttons that are no input here.
uint32_t button_bit(guint button) {
  switch (button) {
    case 1: return kEventDown;
    case 2: return kEventMidDown;
    case 3: return kEventAltDown;
    case 8:
    case 9: return kEventAuxDown;
    default: return 0;
  }
}

// The modifier flag a modifier key holds while it is down (Alt is Mod1; AltGr is none).
uint32_t modifier_bit(guint keyval) {
  switch (keyval) {
    case GDK_KEY_Shift_L:
    case GDK_KEY_Shift_R: return kEventShift;
    case GDK_KEY_Control_L:
    case GDK_KEY_Control_R: return kEventControl;
    case GDK_KEY_Alt_L:
    case GDK_KEY_Alt_R:
    case GDK_KEY_Meta_L:
    case GDK_KEY_Meta_R: return kEventAlt;
    default: return 0;
  }
}

// The flags of X's state, which predates the event.
uint32_t state_bits(guint state) {
  uint32_t bits = side_buttons_down ? kEventAuxDown : 0;
  for (const StateBit& entry : kStateBits)
    if (state & entry.mask) bits |= entry.bit;
  return bits;
}

bool is_input(const GdkEvent* event) {
  switch (event->type) {
    case GDK_MOTION_NOTIFY:
    case GDK_ENTER_NOTIFY:
    case GDK_LEAVE_NOTIFY:
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_BUTTON_RELEASE:
    case GDK_SCROLL:
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE: return true;
    default: return false;
  }
}

GtkWidget* widget_of(GdkWindow* window) {
  gpointer widget = nullptr;
  if (window) gdk_window_get_user_data(window, &widget);
  return GTK_IS_WIDGET(widget) ? GTK_WIDGET(widget) : nullptr;
}

bool is_key(const GdkEvent* event) { return event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE; }

// The widget the input goes to: for keys the focused one (else the window), for the pointer the
// one under it.
GtkWidget* input_widget(const GdkEvent* event) {
  GtkWidget* widget = widget_of(event->any.window);
  if (!widget || !is_key(event)) return widget;
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  if (!GTK_IS_WINDOW(top)) return widget;
  GtkWidget* focus = gtk_window_get_focus(GTK_WINDOW(top));
  return focus ? focus : top;
}

// Whether a grab outside the widget holds the input: an open menu or pop-up, or a modal window
// the widget is not in. GTK hands such input to the grab's widget, so a key that closes a menu
// closes it and goes no further.
bool held_by_grab(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  GtkWidget* grab = GTK_IS_WINDOW(top) ? gtk_window_group_get_current_grab(gtk_window_get_group(GTK_WINDOW(top)))
                                       : gtk_grab_get_current();
  return grab && widget != grab && !gtk_widget_is_ancestor(widget, grab);
}

// A window's place in its toplevel's coordinates (the point given in it, carried up), from GDK's
// own records of its client-side windows: no trip to the server. Answers the toplevel.
GdkWindow* in_toplevel(GdkWindow* window, double& x, double& y) {
  GdkWindow* top = gdk_window_get_effective_toplevel(window);
  for (; window && window != top; window = gdk_window_get_effective_parent(window))
    gdk_window_coords_to_parent(window, x, y, &x, &y);
  return top;
}

// Where the pointer was last seen: in which window, at which point of it.
struct PointerPlace {
  GdkWindow* window = nullptr;  // a reference of its own
  double x = 0, y = 0, root_x = 0, root_y = 0;
};
PointerPlace last_pointer;

// Where a widget drawn in its parent's window sits in that window (0, 0 for a view with a window
// of its own): positions in the window less this are the widget's own.
void widget_origin(const FaceView& view, double& x, double& y) {
  x = y = 0;
  GtkWidget* widget = GTK_WIDGET(view.widget);
  if (view.content || !widget || gtk_widget_get_has_window(widget)) return;
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  x = allocation.x;
  y = allocation.y;
}

// The point of a pointer event (x, y in its window) in the view's window, and on the screen.
void place_in_view(NativeMsg& msg, const FaceView& view, GdkWindow* window, double x, double y, double root_x,
                   double root_y) {
  if (window != last_pointer.window) {
    if (last_pointer.window) g_object_unref(last_pointer.window);
    last_pointer.window = GDK_WINDOW(g_object_ref(window));
  }
  last_pointer = {last_pointer.window, x, y, root_x, root_y};
  msg.screen_x = root_x;
  msg.screen_y = root_y;
  double view_x = 0, view_y = 0;
  GdkWindow* target = view_gdk_window(view);
  if (target && in_toplevel(window, x, y) == in_toplevel(target, view_x, view_y)) {
    msg.x = x - view_x;
    msg.y = y - view_y;
    return;
  }
  gint origin_x = 0, origin_y = 0;  // another toplevel: the server says where the view is
  if (target) gdk_window_get_origin(target, &origin_x, &origin_y);
  msg.x = root_x - origin_x;
  msg.y = root_y - origin_y;
}

// The same in the view's own coordinates.
void place(NativeMsg& msg, const FaceView& view, GdkWindow* window, double x, double y, double root_x,
           double root_y) {
  place_in_view(msg, view, window, x, y, root_x, root_y);
  double origin_x = 0, origin_y = 0;
  widget_origin(view, origin_x, origin_y);
  msg.x -= origin_x;
  msg.y -= origin_y;
}

// Keys report where the pointer was last seen (the server is asked only before it was seen).
void place_at_pointer(NativeMsg& msg, const FaceView& view) {
  if (!last_pointer.window || gdk_window_is_destroyed(last_pointer.window)) {
    GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default()));
    gint x = 0, y = 0;
    if (pointer) gdk_device_get_position(pointer, nullptr, &x, &y);
    gint origin_x = 0, origin_y = 0;
    if (GdkWindow* target = view_gdk_window(view)) gdk_window_get_origin(target, &origin_x, &origin_y);
    double widget_x = 0, widget_y = 0;
    widget_origin(view, widget_x, widget_y);
    msg.screen_x = x;
    msg.screen_y = y;
    msg.x = x - origin_x - widget_x;
    msg.y = y - origin_y - widget_y;
    return;
  }
  const PointerPlace seen = last_pointer;
  place(msg, view, seen.window, seen.x, seen.y, seen.root_x, seen.root_y);
}

// The key at shift level 0 of its key (what key-down reports for the keys that type).
guint level_zero_keyval(const GdkEventKey& key) {
  guint keyval = 0;
  if (key.hardware_keycode != 0 &&
      gdk_keymap_translate_keyboard_state(gdk_keymap_get_for_display(gdk_display_get_default()), key.hardware_keycode,
                                          GdkModifierType(0), key.group, &keyval, nullptr, nullptr, nullptr))
    return keyval;
  return gdk_keyval_to_lower(key.keyval);
}

std::optional<NativeMsg> translate_key(const GdkEventKey& key, const FaceView& view) {
  NativeMsg msg;
  const bool press = key.type == GDK_KEY_PRESS;
  msg.kind = press ? MsgKind::key_press : MsgKind::key_release;
  if (key.send_event) msg.kind = take_posted_key_kind(msg.kind);
  msg.view = view.id;
  msg.keyval = key.keyval;
  msg.base_keyval = level_zero_keyval(key);
  msg.code_point = gdk_keyval_to_unicode(key.keyval);
  msg.base_code_point = gdk_keyval_to_unicode(msg.base_keyval);
  msg.state = state_bits(key.state);
  if (const uint32_t bit = modifier_bit(key.keyval)) msg.state = press ? msg.state | bit : msg.state & ~bit;
  place_at_pointer(msg, view);
  return msg;
}

std::optional<NativeMsg> translate_button(const GdkEventButton& button, const FaceView& view) {
  const uint32_t bit = button_bit(button.button);
  if (bit == 0) return std::nullopt;
  NativeMsg msg;
  msg.view = view.id;
  msg.button = button.button;
  const uint32_t side = button.button == 8 ? 1 : button.button == 9 ? 2 : 0;
  switch (button.type) {
    case GDK_2BUTTON_PRESS:
      if (button.button != 1) return std::nullopt;  // a double click is the left button's
      msg.kind = MsgKind::double_press;
      break;
    case GDK_BUTTON_PRESS:
      msg.kind = MsgKind::press;
      side_buttons_down |= side;
      break;
    default:
      msg.kind = MsgKind::release;
      side_buttons_down &= ~side;
      break;
  }
  msg.state = state_bits(button.state);  // the side buttons' bit already as after the event
  if (msg.kind != MsgKind::release) msg.state |= bit;
  else if (!side) msg.state &= ~bit;
  place(msg, view, button.window, button.x, button.y, button.x_root, button.y_root);
  return msg;
}

std::optional<NativeMsg> translate_scroll(const GdkEventScroll& scroll, const FaceView& view) {
  if (gdk_event_get_pointer_emulated(reinterpret_cast<GdkEvent*>(const_cast<GdkEventScroll*>(&scroll)))) return std::nullopt;
  NativeMsg msg;
  msg.kind = MsgKind::wheel;
  msg.view = view.id;
  switch (scroll.direction) {
    case GDK_SCROLL_UP: msg.delta = 1.0; break;
    case GDK_SCROLL_DOWN: msg.delta = -1.0; break;
    case GDK_SCROLL_SMOOTH: msg.delta = -scroll.delta_y; break;
    default: return std::nullopt;  // sideways: no wheel event
  }
  if (msg.delta == 0) return std::nullopt;
  msg.state = state_bits(scroll.state);
  place(msg, view, scroll.window, scroll.x, scroll.y, scroll.x_root, scroll.y_root);
  return msg;
}

std::optional<NativeMsg> translate(const GdkEvent* event, const FaceView& view) {
  NativeMsg msg;
  msg.view = view.id;
  switch (event->type) {
    case GDK_MOTION_NOTIFY:
      msg.kind = MsgKind::motion;
      msg.state = state_bits(event->motion.state);
      place(msg, view, event->motion.window, event->motion.x, event->motion.y, event->motion.x_root,
            event->motion.y_root);
      return msg;
    // A pointer put straight into a window brings no motion at its first place: the entry is it.
    case GDK_ENTER_NOTIFY:
    case GDK_LEAVE_NOTIFY:
      if (event->crossing.mode != GDK_CROSSING_NORMAL) return std::nullopt;
      msg.kind = event->type == GDK_ENTER_NOTIFY ? MsgKind::motion : MsgKind::leave;
      msg.state = state_bits(event->crossing.state);
      place(msg, view, event->crossing.window, event->crossing.x, event->crossing.y, event->crossing.x_root,
            event->crossing.y_root);
      return msg;
    case GDK_BUTTON_PRESS:
    case GDK_2BUTTON_PRESS:
    case GDK_BUTTON_RELEASE: return translate_button(event->button, view);
    case GDK_SCROLL: return translate_scroll(event->scroll, view);
    case GDK_KEY_PRESS:
    case GDK_KEY_RELEASE: return translate_key(event->key, view);
    default: return std::nullopt;
  }
}

GdkEvent* delivering = nullptr;

// GTK marks the focus in a window that receives a key (a user at the keyboard) before the key
// goes anywhere, so that the widget a Tab focuses draws its focus ring. The faces take their keys
// first, often for good (Tab moves the focus itself): the window is marked as GTK would mark it.
void show_focus_for_keys(GtkWidget* widget) {
  GtkWidget* top = gtk_widget_get_toplevel(widget);
  if (!GTK_IS_WINDOW(top)) return;
  GtkPolicyType visible_focus = GTK_POLICY_AUTOMATIC;
  g_object_get(gtk_widget_get_settings(top), "gtk-visible-focus", &visible_focus, nullptr);
  if (visible_focus != GTK_POLICY_NEVER) gtk_window_set_focus_visible(GTK_WINDOW(top), TRUE);
}

// Pre-translation by the core; GTK sees the event unless the core swallowed it.
void deliver(GdkEvent* event) {
  const FaceView* view = input_view(event);  // found again: a kept event's view may have gone
  const std::optional<NativeMsg> msg = view ? translate(event, *view) : std::nullopt;
  if (msg && is_key(event)) show_focus_for_keys(input_widget(event));
  GdkEvent* const outer = delivering;  // a handler's nested loop delivers events of its own
  delivering = event;
  const std::optional<bool> by_method = msg && is_key(event) ? through_input_method(input_widget(event), &event->key, *msg) : std::nullopt;
  const bool to_gtk = by_method ? *by_method : !msg || core->input(*msg) >= 1;
  delivering = outer;
  if (to_gtk) gtk_main_do_event(event);
}

void handle_event(GdkEvent* event, gpointer) noexcept {
  if (hold_halt_key(event)) return;
  if (!is_input(event) || !input_view(event)) {
    gtk_main_do_event(event);
    return;
  }
  if (language_held()) {
    GdkEvent* kept = gdk_event_copy(event);
    to_language([kept] {
      deliver(kept);
      gdk_event_free(kept);
    });
    return;
  }
  deliver(event);
}

}  // namespace

FaceView* input_view(const GdkEvent* event) {
  GtkWidget* widget = input_widget(event);
  if (!widget || held_by_grab(widget)) return nullptr;
  return !is_key(event) && is_face_bar(widget) ? nullptr : face_view_of(widget);
}

void hook_event(GdkEvent* event) { handle_event(event, nullptr); }

void forget_side_buttons() { side_buttons_down = 0; }

GdkEvent* input_being_delivered() { return delivering; }

// The view knows its widget while the widget lives: a widget that goes with its window (or its
// parent) clears the view's pointer itself.
void hang_face_view(GtkWidget* widget, FaceView* view) {
  view->widget = widget;
  g_object_add_weak_pointer(G_OBJECT(widget), &view->widget);
  g_object_set_data(G_OBJECT(widget), kFaceViewKey, view);
}

void unhang_face_view(GtkWidget* widget) {
  if (auto* view = static_cast<FaceView*>(g_object_get_data(G_OBJECT(widget), kFaceViewKey))) {
    g_object_remove_weak_pointer(G_OBJECT(widget), &view->widget);
    view->widget = nullptr;
  }
  g_object_set_data(G_OBJECT(widget), kFaceViewKey, nullptr);
}

FaceView* face_view_of(GtkWidget* widget) {
  for (; widget; widget = gtk_widget_get_parent(widget))
    if (auto* view = static_cast<FaceView*>(g_object_get_data(G_OBJECT(widget), kFaceViewKey))) return view;
  return nullptr;
}

GdkWindow* view_gdk_window(const FaceView& view) {
  return gtk_widget_get_window(realized(GTK_WIDGET(view.content ? view.content : view.widget)));
}

void install_event_hook() { gdk_event_handler_set(handle_event, nullptr, nullptr); }

}  // namespace qel::gtk_module
