// event-snapshots.h: what an OS event's fields were when the back end made it.
//
// An OS event's cell (no kEventMadeByScript) holds in w2 the id of its snapshot: fixed when the
// event is made, holding ids and numbers, no cells. Snapshots live in a ring; an id is a slot and
// the slot's generation, so an event kept after its slot was reused reads none for these fields,
// never another event's. The face and window are view ids the active back end turns into faces
// at the read, none once the view went.
#pragma once

#include <cstdint>
#include <string>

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

// The snapshot of the id; null once its slot was reused (or for an id no snapshot had).
const EventSnapshot* snapshot_find(uint32_t id);

}  // namespace qel
