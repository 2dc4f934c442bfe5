// post-input.cpp: a script's queued event as the input GDK would deliver: a synthesized event
// put on GDK's queue, which reaches the event hook, pre-translation and GTK in its turn.
#include <deque>

#include "gui/backend-gtk/module/module.h"
#include "gui/backend/event.h"

namespace qel::gtk_module {

namespace {

// The event flag bits of NativeMsg::state, as X's state masks (the side buttons have none).
struct MaskOf {
  uint32_t bit;
  guint mask;
};
constexpr MaskOf kMasks[] = {{kEventControl, GDK_CONTROL_MASK}, {kEventShift, GDK_SHIFT_MASK}, {kEventAlt, GDK_MOD1_MASK},
                             {kEventDown, GDK_BUTTON1_MASK},     {kEventMidDown, GDK_BUTTON2_MASK},
                             {kEventAltDown, GDK_BUTTON3_MASK}};

guint state_mask(uint32_t bits) {
  guint mask = 0;
  for (const MaskOf& entry : kMasks)
    if (bits & entry.bit) mask |= entry.mask;
  return mask;
}

// The kinds the synthesized key events stand for, in the order they were put.
std::deque<MsgKind> posted_key_kinds;

GdkDevice* pointer_device() { return gdk_seat_get_pointer(gdk_display_get_default_seat(gdk_display_get_default())); }
GdkDevice* keyboard_device() { return gdk_seat_get_keyboard(gdk_display_get_default_seat(gdk_display_get_default())); }

GdkEventType event_type(MsgKind kind) {
  switch (kind) {
    case MsgKind::motion: return GDK_MOTION_NOTIFY;
    case MsgKind::leave: return GDK_LEAVE_NOTIFY;
    case MsgKind::press: return GDK_BUTTON_PRESS;
    case MsgKind::release: return GDK_BUTTON_RELEASE;
    case MsgKind::double_press: return GDK_2BUTTON_PRESS;
    case MsgKind::wheel: return GDK_SCROLL;
    case MsgKind::key_release: return GDK_KEY_RELEASE;
    default: return GDK_KEY_PRESS;
  }
}

// The key's code on the keyboard, when some key types it (0 when none does).
guint16 hardware_keycode(guint keyval) {
  GdkKeymapKey* keys = nullptr;
  gint count = 0;
  guint16 code = 0;
  if (gdk_keymap_get_entries_for_keyval(gdk_keymap_get_for_display(gdk_display_get_default()), keyval, &keys, &count) &&
      count > 0)
    code = static_cast<guint16>(keys[0].keycode);
  g_free(keys);
  return code;
}

void fill_key(GdkEvent* event, const NativeMsg& msg, guint state) {
  event->key.time = GDK_CURRENT_TIME;
  event->key.state = state;
  event->key.keyval = msg.keyval;
  event->key.hardware_keycode = hardware_keycode(msg.keyval);
  gdk_event_set_device(event, keyboard_device());
  posted_key_kinds.push_back(msg.kind);
}

// A button's X state mask: X's state predates the event, so a press does not hold its own
// button yet and a release still does.
guint button_mask(guint button) {
  switch (button) {
    case 1: return GDK_BUTTON1_MASK;
    case 2: return GDK_BUTTON2_MASK;
    case 3: return GDK_BUTTON3_MASK;
    default: return 0;
  }
}

// The position and state every pointer event has, under their names in each event's struct.
template <class PointerEvent>
void place(PointerEvent& event, const NativeMsg& msg, double root_x, double root_y, guint state) {
  event.x = msg.x;
  event.y = msg.y;
  event.x_root = root_x;
  event.y_root = root_y;
  event.state = state;
}

void fill_pointer(GdkEvent* event, const NativeMsg& msg, guint state, gint origin_x, gint origin_y) {
  const double root_x = origin_x + msg.x, root_y = origin_y + msg.y;
  switch (event->type) {
    case GDK_MOTION_NOTIFY: place(event->motion, msg, root_x, root_y, state); break;
    case GDK_LEAVE_NOTIFY:
      place(event->crossing, msg, root_x, root_y, state);
      event->crossing.mode = GDK_CROSSING_NORMAL;
      event->crossing.detail = GDK_NOTIFY_ANCESTOR;
      break;
    case GDK_SCROLL:
      place(event->scroll, msg, root_x, root_y, state);
      event->scroll.direction = GDK_SCROLL_SMOOTH;
      event->scroll.delta_y = -msg.delta;
      break;
    default: {
      const guint own = button_mask(msg.button);
      place(event->button, msg, root_x, root_y, event->type == GDK_BUTTON_RELEASE ? state | own : state & ~own);
      event->button.button = msg.button;
      break;
    }
  }
  gdk_event_set_device(event, pointer_device());
}

}  // namespace

MsgKind take_posted_key_kind(MsgKind otherwise) {
  if (posted_key_kinds.empty()) return otherwise;
  const MsgKind kind = posted_key_kinds.front();
  posted_key_kinds.pop_front();
  return kind;
}

bool post_input(const FaceView& view, const NativeMsg& msg) {
  GdkWindow* window = view_gdk_window(view);
  if (!window) return false;
  GdkEvent* event = gdk_event_new(event_type(msg.kind));
  event->any.window = GDK_WINDOW(g_object_ref(window));
  event->any.send_event = TRUE;
  const guint state = state_mask(msg.state);
  if (event->type == GDK_KEY_PRESS || event->type == GDK_KEY_RELEASE) {
    fill_key(event, msg, state);
  } else {
    gint origin_x = 0, origin_y = 0;
    gdk_window_get_origin(window, &origin_x, &origin_y);
    fill_pointer(event, msg, state, origin_x, origin_y);
  }
  gdk_event_put(event);
  gdk_event_free(event);
  return true;
}

}  // namespace qel::gtk_module
