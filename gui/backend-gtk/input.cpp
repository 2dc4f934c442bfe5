// input.cpp: pre-translation (input.h).
#include "gui/backend-gtk/input.h"

#include <algorithm>

#include "gui/backend-gtk/key-codes.h"
#include "gui/backend-gtk/menus.h"
#include "gui/backend-gtk/os-events.h"
#include "gui/backend/event.h"
#include "gui/backend/face-types.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// The left, middle and aux buttons: a right press while any of these is held raises nothing.
constexpr uint32_t kOtherButtonsHeld = kEventDown | kEventMidDown | kEventAuxDown;
constexpr double kMostNotches = 200.0;

// The keyvals the typed character has rules for.
constexpr uint32_t kBackSpace = 0xFF08, kTab = 0xFF09, kLeftTab = 0xFE20, kReturn = 0xFF0D, kKeypadEnter = 0xFF8D,
                   kEscape = 0xFF1B;

// Positions arrive in pixels and are turned into logical units: x 150 at scale 1.5 gives 100.
EventSnapshot at_point(const GtkState& state, double x, double y) {
  EventSnapshot snapshot;
  snapshot.offset = EventSnapshot::Offset::point;
  snapshot.x = state.logical(x);
  snapshot.y = state.logical(y);
  return snapshot;
}

uint32_t symbol_of(const char* word) { return symbol_intern_cstring(word); }

// The press and release events of each button.
struct ButtonEvents {
  uint32_t button, press, release;
};
// Buttons 8 and 9 share the aux events; any other button number raises nothing and goes on to GTK
// with 1.
constexpr ButtonEvents kButtons[] = {{1, kEventDownType, kEventUpType},
                                     {2, kEventMidDownType, kEventMidUpType},
                                     {3, kEventAltDownType, kEventAltUpType},
                                     {8, kEventAuxDownType, kEventAuxUpType},
                                     {9, kEventAuxDownType, kEventAuxUpType}};

int motion(GtkState& state, const NativeMsg& msg) {
  PointerTrack& pointer = state.pointer;
  // A repeat of the last motion at the same view and point is swallowed with 0 and raises nothing.
  if (pointer.moved && pointer.view == msg.view && pointer.x == msg.x && pointer.y == msg.y) return 0;
  pointer.moved = true;
  pointer.view = msg.view;
  pointer.x = msg.x;
  pointer.y = msg.y;
  const FaceView* view = state.views.find(msg.view);
  int answer = 1;
  // `over` is raised on entering a view other than the hovered one, or on every move when the face
  // sets all-over; otherwise the motion passes with 1.
  if (view && (msg.view != pointer.hover || (view->face_flags & kFaceAllOver)))
    answer = make_event(state, kEventOverType, msg.view, msg.state, at_point(state, msg.x, msg.y));
  // Set after the test, so the comparison above uses the view the pointer was over before this
  // move.
  pointer.hover = msg.view;
  return answer;
}

int leave(GtkState& state, const NativeMsg& msg) {
  // Clearing moved lets the first motion after a leave raise again even at the same point.
  state.pointer.moved = false;
  // The away flag is added to the state, and the point is the screen position, not the view's.
  const int answer = make_event(state, kEventOverType, msg.view, msg.state | kEventAway,
                                at_point(state, msg.screen_x, msg.screen_y));
  // Cleared only when the pointer was over this view, so a leave of another view keeps the current
  // hover.
  if (state.pointer.hover == msg.view) state.pointer.hover = 0;
  return answer;
}

// A press's picked: the 1-based row of a text-list under the point; none elsewhere.
void pick_row(GtkState& state, const NativeMsg& msg, EventSnapshot& snapshot) {
  snapshot.picked = EventSnapshot::Picked::none;
  const FaceView* view = state.views.find(msg.view);
  if (!view || view->kind != ViewKind::text_list) return;
  // row_at gives a 0-based row or a negative value for no row; row 2 becomes picked 3.
  const int32_t row = state.module->row_at(*view, msg.x, msg.y);
  if (row < 0) return;
  snapshot.picked = EventSnapshot::Picked::integer;
  snapshot.picked_integer = row + 1;
}

int button(GtkState& state, const NativeMsg& msg) {
  const auto found = std::find_if(std::begin(kButtons), std::end(kButtons),
                                  [&](const ButtonEvents& entry) { return entry.button == msg.button; });
  if (found == std::end(kButtons)) return 1;
  const bool press = msg.kind == MsgKind::press;
  // Checked on the buttons held at the press, so a right press during a left drag raises nothing
  // and goes on to GTK.
  if (press && msg.button == 3 && (msg.state & kOtherButtonsHeld)) return 1;
  EventSnapshot snapshot = at_point(state, msg.x, msg.y);
  // Only presses pick a row; a release keeps the snapshot's default picked.
  if (press) pick_row(state, msg, snapshot);
  const int answer = make_event(state, press ? found->press : found->release, msg.view, msg.state, snapshot);
  // The face's context menu takes the press that opened it.
  if (answer != 0 && press && msg.button == 3 && show_context_menu(state, msg.view)) return 0;
  return answer;
}

int double_click(GtkState& state, const NativeMsg& msg) {
  EventSnapshot snapshot = at_point(state, msg.x, msg.y);
  pick_row(state, msg, snapshot);
  // A dbl-click picks the text-list row under the point, as a press does.
  return make_event(state, kEventDblClickType, msg.view, msg.state, snapshot);
}

int wheel(GtkState& state, const NativeMsg& msg) {
  EventSnapshot snapshot = at_point(state, msg.x, msg.y);
  snapshot.key = EventSnapshot::Key::word;
  snapshot.key_value = symbol_of("wheel");
  snapshot.picked = EventSnapshot::Picked::decimal;
  // A delta of 350 becomes 200, -250 becomes -200; -3.5 stays as it is.
  snapshot.picked_decimal = std::clamp(msg.delta, -kMostNotches, kMostNotches);
  return make_event(state, kEventWheelType, msg.view, msg.state, snapshot);
}

// A key event: its key the character (in the flags too), or the key word of the code (none for a
// code no word names); picked the character or the code.
int key_event(GtkState& state, const NativeMsg& msg, uint32_t type, uint32_t vk, uint32_t character) {
  EventSnapshot snapshot = at_point(state, msg.x, msg.y);
  // picked is the character when there is one, else the virtual-key code: Left (0x25, no
  // character) picks 37 with the key word left.
  snapshot.picked_integer = character != 0 ? character : vk;
  if (character != 0) {
    snapshot.key = EventSnapshot::Key::character;
    snapshot.key_value = character;
  } else if (const char* word = key_word(vk)) {
    snapshot.key = EventSnapshot::Key::word;
    snapshot.key_value = symbol_of(word);
  }
  // The character's bits under kEventKeyMask are joined to the state flags.
  return make_event(state, type, msg.view, msg.state | (character & kEventKeyMask), snapshot);
}

// key-down then, unless it answered stop, key: the answer of the last raised.
int key_press(GtkState& state, const NativeMsg& msg) {
  const KeyCode code = key_code(msg);
  int answer = key_event(state, msg, kEventKeyDownType, code.vk, code.character);
  // A stop, or a key_down message from the input method, ends after key-down.
  if (answer == 0 || msg.kind == MsgKind::key_down) return answer;
  // A character key raises `key` only when typed_character gives non-zero, so Ctrl+1 gives
  // key-down alone.
  if (is_character_key(code.vk)) {
    if (const uint32_t typed = typed_character(msg)) answer = key_event(state, msg, kEventKeyType, code.vk, typed);
  } else if (!is_modifier_key(code.vk) && !(msg.state & kEventAlt)) {
    answer = key_event(state, msg, kEventKeyType, code.vk, 0);
  }
  return answer;
}

}  // namespace

uint32_t typed_character(const NativeMsg& msg) {
  // Alt comes before every other rule: any Alt combination types nothing.
  if (msg.state & kEventAlt) return 0;
  const bool control = (msg.state & kEventControl) != 0;
  switch (msg.keyval) {
    case kBackSpace: return control ? 0x7F : 0x08;
    case kTab:
    case kLeftTab: return control ? 0 : 0x09;
    case kReturn:
    case kKeypadEnter: return control ? 0x0A : 0x0D;
    case kEscape: return control ? 0 : 0x1B;
    default: break;
  }
  if (!control) return msg.code_point;
  const uint32_t c = msg.code_point;
  // Ctrl with a letter keeps its low five bits: Ctrl+A and Ctrl+a both give 1, Ctrl+Z gives 26.
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) return c & 0x1F;
  switch (c) {
    case '[': return 0x1B;
    case '\\': return 0x1C;
    case ']': return 0x1D;
    case ' ': return 0x20;
    default: return 0;
  }
}

int pre_translate(GtkState& state, const NativeMsg& msg) {
  switch (msg.kind) {
    case MsgKind::motion: return motion(state, msg);
    case MsgKind::leave: return leave(state, msg);
    case MsgKind::press:
    case MsgKind::release: return button(state, msg);
    case MsgKind::double_press: return double_click(state, msg);
    case MsgKind::wheel: return wheel(state, msg);
    case MsgKind::key_press:
    case MsgKind::key_down: return key_press(state, msg);
    // A character from the input method: `key` alone, with no virtual-key code.
    case MsgKind::key_char: return key_event(state, msg, kEventKeyType, 0, msg.code_point);
    case MsgKind::key_release: {
      const KeyCode code = key_code(msg);
      return key_event(state, msg, kEventKeyUpType, code.vk, code.character);
    }
  }
  // A kind the switch does not handle raises nothing and passes to GTK.
  return 1;
}

}  // namespace qel
