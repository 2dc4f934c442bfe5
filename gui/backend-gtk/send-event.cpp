// send-event.cpp: a script's event as input (send-event.h).
#include "gui/backend-gtk/send-event.h"

#include <algorithm>
#include <iterator>

#include "datatypes/scalars/float.h"
#include "datatypes/scalars/integer.h"
#include "gui/backend-gtk/input.h"
#include "gui/backend/event.h"
#include "gui/backend/planar.h"
#include "runtime/gc-root.h"
#include "runtime/text/case-map.h"
#include "gui/backend-gtk/key-codes.h"

namespace qel {

namespace {

// The held buttons and modifiers a message's state copies from the event's w3; kEventAway is among
// them only to be tested, and is cleared from the state.
constexpr uint32_t kHeldBits = kEventAuxDown | kEventAltDown | kEventMidDown | kEventDown | kEventAway | kEventControl |
                               kEventShift | kEventAlt;

// The input each event type stands for.
struct InputOf {
  uint32_t type;
  MsgKind kind;
  uint32_t button;
};
// Searched by event type: a type not listed stands for no input, and send_event answers false.
// Buttons are numbered as GTK's are (1 primary, 2 middle, 3 secondary); wheel, motion and key
// inputs carry none.
constexpr InputOf kInputs[] = {
    {kEventDownType, MsgKind::press, 1},         {kEventUpType, MsgKind::release, 1},
    {kEventMidDownType, MsgKind::press, 2},      {kEventMidUpType, MsgKind::release, 2},
    {kEventAltDownType, MsgKind::press, 3},      {kEventAltUpType, MsgKind::release, 3},
    {kEventAuxDownType, MsgKind::press, 8},      {kEventAuxUpType, MsgKind::release, 8},
    {kEventDblClickType, MsgKind::double_press, 1}, {kEventWheelType, MsgKind::wheel, 0},
    {kEventOverType, MsgKind::motion, 0},        {kEventKeyDownType, MsgKind::key_down, 0},
    {kEventKeyUpType, MsgKind::key_release, 0},  {kEventKeyType, MsgKind::key_char, 0},
};

// A wheel's delta, from an integer or a float; any other value counts as 0.
double number_of(const Cell& value) {
  if (cell_type(value) == Type::integer) return integer_value(value);
  if (cell_type(value) == Type::float_) return float_value(value);
  return 0;
}

// The key fields of a key message for the event's character.
void fill_key(NativeMsg& msg, uint32_t character) {
  msg.code_point = character;
  msg.keyval = keyval_of_character(character);
  // The base is the lower-case character, so an `A` gives base `a` and that character's keyval.
  msg.base_code_point = unicode_case_map(character, Case::lower);
  msg.base_keyval = keyval_of_character(msg.base_code_point);
}

}  // namespace

bool send_event(GtkState& state, const Cell& event, bool queued) {
  // Rooted while the message is built and handed on.
  GcRoot<Cell> kept(event);
  const auto input = std::find_if(std::begin(kInputs), std::end(kInputs),
                                  [&](const InputOf& entry) { return entry.type == event.w1; });
  FaceView* view = face_view_of(state.views, event_face(*kept));
  if (input == std::end(kInputs) || !view) return false;
  NativeMsg msg;
  msg.kind = input->kind;
  msg.button = input->button;
  msg.view = view->id;
  msg.state = kept->w3 & kHeldBits & ~kEventAway;
  // An over event with kEventAway set becomes a leave: with kEventAway and kEventShift in w3, a
  // leave with the shift bit held.
  if (msg.kind == MsgKind::motion && (kept->w3 & kEventAway)) msg.kind = MsgKind::leave;
  double x = 0, y = 0;
  planar_coordinates(event_offset(*kept), x, y);
  // The offset is converted to pixels once and used for both the view-relative and the screen
  // position.
  msg.x = msg.screen_x = state.pixels(x);
  msg.y = msg.screen_y = state.pixels(y);
  if (msg.kind == MsgKind::wheel) msg.delta = number_of(event_picked(*kept));
  if (msg.kind == MsgKind::key_down || msg.kind == MsgKind::key_release || msg.kind == MsgKind::key_char)
    fill_key(msg, kept->w3 & kEventKeyMask);
  // Queued, the answer is whether the module could post the input.
  if (queued) return state.module->post_input(*view, msg);
  state.pointer.moved = false;  // a move sent at once is never a repeat of the last
  pre_translate(state, msg);
  return true;
}

}  // namespace qel
