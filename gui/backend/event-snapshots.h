// event-snapshots.h: what an OS event's fields were when the back end made it, and the events
// being handled.
//
// An OS event's cell (no kEventMadeByScript) holds in w2 the id of its snapshot: fixed when the
// event is made, holding ids and numbers, no cells. Snapshots live in a ring; an id is a slot and
// the slot's generation, so an event kept after its slot was reused reads none for these fields,
// never another event's. The face and window are view ids the active back end turns into faces
// at the read, none once the view went. A held event keeps all of them to the end of its actors.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/cell.h"
#include "runtime/gc-root.h"

namespace qel {

struct EventSnapshot {
  enum class Offset : uint8_t { none, point, pair };
  enum class Key : uint8_t { none, character, word };
  enum class Picked : uint8_t { none, integer, decimal, word, text };
  enum class Orientation : uint8_t { none, vertical, horizontal };

  uint32_t face_view = 0;    // the view of the event's face (0: none)
  uint32_t window_view = 0;  // the view of that face's window
  Offset offset = Offset::none;
  double x = 0, y = 0;       // logical units
  Key key = Key::none;
  uint32_t key_value = 0;    // a code point, or a word's symbol id
  Picked picked = Picked::integer;
  int64_t picked_integer = 0;  // the integer, or a word's symbol id
  double picked_decimal = 0;
  std::string picked_text;     // UTF-8: what an input method composes
  Orientation orientation = Orientation::none;
};

inline constexpr uint32_t kEventSnapshotRing = 256;

// Keeps the snapshot; answers its id (never 0).
uint32_t snapshot_keep(const EventSnapshot& snapshot);

// The snapshot of the id; null once its slot was reused while no held event had it (or for an id
// no snapshot had).
const EventSnapshot* snapshot_find(uint32_t id);

// An OS event being handled (dispatch_event holds each while awake runs with it): while this
// lives, the event's fields read as they did when it came, whatever its actors do meanwhile. Its
// snapshot stays findable: a newer snapshot that takes its slot sets it aside here. Its face and
// window are found from their views at each read, as any event's are, until a view goes: the
// view leaves its face here first (view_going). So holding an event costs no look-up; moving a
// panel of 2,000 faces (2,000 drawing events at once) or closing the window changes nothing of
// it. Holds nest with the events handled inside an actor, last in, first out; a script's event
// (snapshot 0) needs nothing, its fields being its own block's.
class HeldEvent {
 public:
  explicit HeldEvent(uint32_t snapshot);
  ~HeldEvent();
  HeldEvent(const HeldEvent&) = delete;
  HeldEvent& operator=(const HeldEvent&) = delete;

  // The innermost held event of the snapshot; null when none holds it.
  static HeldEvent* holding(uint32_t snapshot);

  // The face, or window, its view left as it went; null while the view lives.
  const Cell* face_left() { return cell_type(*face_) == Type::none ? nullptr : &*face_; }
  const Cell* window_left() { return cell_type(*window_) == Type::none ? nullptr : &*window_; }

 private:
  friend uint32_t snapshot_keep(const EventSnapshot& snapshot);
  friend const EventSnapshot* snapshot_find(uint32_t id);
  friend void view_going(uint32_t view, const Cell& face);

  uint32_t id_;
  std::optional<EventSnapshot> aside_;  // the snapshot once its slot was reused
  GcRoot<Cell> face_, window_;          // none until their view goes
  HeldEvent* outer_;
};

// The view of the face goes (face-release.h): each held event whose face or window it is keeps
// the face.
void view_going(uint32_t view, const Cell& face);

}  // namespace qel
