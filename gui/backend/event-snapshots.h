// event-snapshots.h: what an OS event's fields were when the back end made it.
//
// An OS event's cell (no kEventMadeByScript) holds in w2 the id of its snapshot: fixed when the
// event is made, holding ids and numbers, no cells. Snapshots live in a ring; an id is a slot and
// the slot's generation, so an event kept after its slot was reused reads none for these fields,
// never another event's. The face and window are view ids the active back end turns into faces
// at the read, none once the view went. A pinned snapshot stays whole however many events are
// made meanwhile: the event being handled keeps its fields to the end of its actors.
#pragma once

#include <cstdint>
#include <optional>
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

// The snapshot of the id; null once its slot was reused while it was not pinned (or for an id no
// snapshot had).
const EventSnapshot* snapshot_find(uint32_t id);

// Keeps the snapshot of the id findable while it lives: when a newer snapshot takes its slot, the
// pinned one is set aside in the pin. Pins nest, last in, first out.
class SnapshotPin {
 public:
  explicit SnapshotPin(uint32_t id);
  ~SnapshotPin();
  SnapshotPin(const SnapshotPin&) = delete;
  SnapshotPin& operator=(const SnapshotPin&) = delete;

 private:
  friend uint32_t snapshot_keep(const EventSnapshot& snapshot);
  friend const EventSnapshot* snapshot_find(uint32_t id);

  uint32_t id_;
  std::optional<EventSnapshot> aside_;  // the snapshot once its slot was reused
  SnapshotPin* outer_;
};

}  // namespace qel
