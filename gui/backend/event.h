// event.h: event! (type 54, no parent), one user-interface event: its type, the face it
// belongs to, the position, the key and the modifier flags.
//
// The cell: header type 54 with kEventMadeByScript set for an event `make event!` built; w1 the
// type number (1-35, 0 when none was given); w2 for a script-made event the node of its block of
// four cells (face, window, offset, picked: none, none, 0x0 and 0 unless given), for an OS event
// its snapshot's id; w3 the flags: the key's code point in bits 0-20, the buttons and modifiers
// from bit 22 up.
#pragma once

#include <cstdint>
#include <iterator>
#include <span>

#include "evaluator/routine.h"
#include "gui/backend/event-snapshots.h"
#include "runtime/cell.h"

namespace qel {

inline constexpr uint32_t kEventMadeByScript = 0x1000;
inline constexpr uint32_t kEventKeyMask = 0x001FFFFF;  // a whole code point: no flag lives there

// The flag bits of w3 (above the key).
inline constexpr uint32_t kEventAuxDown = 0x00400000;
inline constexpr uint32_t kEventAltDown = 0x00800000;
inline constexpr uint32_t kEventMidDown = 0x01000000;
inline constexpr uint32_t kEventDown = 0x02000000;
inline constexpr uint32_t kEventAway = 0x04000000;
inline constexpr uint32_t kEventControl = 0x10000000;
inline constexpr uint32_t kEventShift = 0x20000000;
inline constexpr uint32_t kEventAlt = 0x40000000;
inline constexpr uint32_t kEventCommand = 0x80000000;

// The 35 event types, numbered as w1 holds them.
inline constexpr const char* kEventTypeNames[] = {
    "down",      "up",      "mid-down", "mid-up",    "alt-down",  "alt-up", "aux-down", "aux-up", "click",
    "dbl-click", "wheel",   "over",     "key",       "key-down",  "key-up", "ime",      "focus",  "unfocus",
    "enter",     "zoom",    "pan",      "rotate",    "two-tap",   "press-tap", "select", "change", "menu",
    "close",     "move",    "resize",   "moving",    "resizing",  "time",   "drawing",  "scroll"};
inline constexpr uint32_t kEventTypeCount = 35;
static_assert(std::size(kEventTypeNames) == kEventTypeCount);

// The same types by name, for the back ends that make events.
enum EventType : uint32_t {
  kEventDownType = 1, kEventUpType, kEventMidDownType, kEventMidUpType, kEventAltDownType, kEventAltUpType,
  kEventAuxDownType, kEventAuxUpType, kEventClickType, kEventDblClickType, kEventWheelType, kEventOverType,
  kEventKeyType, kEventKeyDownType, kEventKeyUpType, kEventImeType, kEventFocusType, kEventUnfocusType,
  kEventEnterType, kEventZoomType, kEventPanType, kEventRotateType, kEventTwoTapType, kEventPressTapType,
  kEventSelectType, kEventChangeType, kEventMenuType, kEventCloseType, kEventMoveType, kEventResizeType,
  kEventMovingType, kEventResizingType, kEventTimeType, kEventDrawingType, kEventScrollType,
};
static_assert(kEventScrollType == kEventTypeCount);

// An event the back end made for OS input: w2 holds its snapshot's id (event-snapshots.h).
inline Cell os_event_make(uint32_t type, uint32_t snapshot, uint32_t flags) {
  return make_cell(Type::event, type, snapshot, flags);
}

// The snapshot id of an OS event, which dispatch holds while awake runs (HeldEvent,
// event-snapshots.h); 0 for a script's event, whose fields are its own block's.
inline uint32_t os_event_snapshot(const Cell& event) { return event.header & kEventMadeByScript ? 0 : event.w2; }

// The type word of an event (none for type 0).
Cell event_type_word(const Cell& event);
// The face an event belongs to: an object!, or none.
Cell event_face(const Cell& event);
// Its offset (pair!, point2D! or none) and its picked value.
Cell event_offset(const Cell& event);
Cell event_picked(const Cell& event);

// Registers event! with its actions and binds its three routines (event?, find-flag?,
// send-event-os) in the global context: the start-up's step after the library's boot.
void register_event_datatype();

// The entries of the three routines, for the routine table.
std::span<const NamedRoutine> event_routines();

}  // namespace qel
