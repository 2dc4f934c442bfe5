// event-snapshots.cpp: the ring of OS events' snapshots and the events being handled
// (event-snapshots.h).
#include "gui/backend/event-snapshots.h"

#include <array>

namespace qel {

namespace {

constexpr uint32_t kSlotBits = 8;
// Ids split into a low 8-bit slot and a round above it, so slot = id & 255. For example, id 257 is
// slot 1 of round 1.
static_assert(kEventSnapshotRing == 1u << kSlotBits);
constexpr uint32_t kSlotMask = kEventSnapshotRing - 1;

struct Kept {
  uint32_t id = 0;
  EventSnapshot snapshot;
};

std::array<Kept, kEventSnapshotRing> ring;
uint32_t made = 0;  // snapshots made so far: the next slot and, above the slot bits, its round
HeldEvent* innermost_held = nullptr;

}  // namespace

HeldEvent::HeldEvent(uint32_t snapshot)
    : id_(snapshot), face_(make_cell(Type::none)), window_(make_cell(Type::none)), outer_(innermost_held) {
  // Holds form a stack through outer_. The destructor restores the outer hold, which relies on
  // last-in, first-out lifetimes.
  innermost_held = this;
}

HeldEvent::~HeldEvent() { innermost_held = outer_; }

HeldEvent* HeldEvent::holding(uint32_t snapshot) {
  if (snapshot == 0) return nullptr;
  for (HeldEvent* held = innermost_held; held; held = held->outer_)
    if (held->id_ == snapshot) return held;
  return nullptr;
}

uint32_t snapshot_keep(const EventSnapshot& snapshot) {
  ++made;
  // The first 255 counts and a uint32 wrap to 0 would leave the round at 0, so the counter jumps
  // to 256 (slot 0, round 1). The first id is therefore 256, never 0.
  if ((made >> kSlotBits) == 0) made = kEventSnapshotRing;  // rounds start at 1: no id is 0
  Kept& kept = ring[made & kSlotMask];
  // Before the slot is overwritten, every held event still using the old id keeps a copy of it in
  // aside_.
  if (kept.id != 0)
    for (HeldEvent* held = innermost_held; held; held = held->outer_)
      if (held->id_ == kept.id) held->aside_ = kept.snapshot;
  kept.id = made;
  kept.snapshot = snapshot;
  return made;
}

const EventSnapshot* snapshot_find(uint32_t id) {
  if (id == 0) return nullptr;
  // The full id is compared, round included, so an id whose slot was reused misses here. It can
  // then be found only in a held event's aside_.
  if (const Kept& kept = ring[id & kSlotMask]; kept.id == id) return &kept.snapshot;
  for (const HeldEvent* held = innermost_held; held; held = held->outer_)
    if (held->id_ == id && held->aside_) return &*held->aside_;
  return nullptr;
}

void view_going(uint32_t view, const Cell& face) {
  for (HeldEvent* held = innermost_held; held; held = held->outer_) {
    const EventSnapshot* snapshot = snapshot_find(held->id_);
    if (!snapshot) continue;
    // Only the first face left is kept. A later view_going for the same view does not replace it.
    if (snapshot->face_view == view && cell_type(*held->face_) == Type::none) *held->face_ = face;
    if (snapshot->window_view == view && cell_type(*held->window_) == Type::none) *held->window_ = face;
  }
}

}  // namespace qel
