// event-snapshots.cpp: the ring of OS events' snapshots (event-snapshots.h).
#include "gui/backend/event-snapshots.h"

#include <array>

namespace qel {

namespace {

constexpr uint32_t kSlotBits = 8;
static_assert(kEventSnapshotRing == 1u << kSlotBits);
constexpr uint32_t kSlotMask = kEventSnapshotRing - 1;

struct Kept {
  uint32_t id = 0;
  EventSnapshot snapshot;
};

std::array<Kept, kEventSnapshotRing> ring;
uint32_t made = 0;  // snapshots made so far: the next slot and, above the slot bits, its round
SnapshotPin* innermost_pin = nullptr;

}  // namespace

SnapshotPin::SnapshotPin(uint32_t id) : id_(id), outer_(innermost_pin) { innermost_pin = this; }

SnapshotPin::~SnapshotPin() { innermost_pin = outer_; }

uint32_t snapshot_keep(const EventSnapshot& snapshot) {
  ++made;
  if ((made >> kSlotBits) == 0) made = kEventSnapshotRing;  // rounds start at 1: no id is 0
  Kept& kept = ring[made & kSlotMask];
  for (SnapshotPin* pin = innermost_pin; pin; pin = pin->outer_)
    if (pin->id_ == kept.id && kept.id != 0) pin->aside_ = kept.snapshot;
  kept.id = made;
  kept.snapshot = snapshot;
  return made;
}

const EventSnapshot* snapshot_find(uint32_t id) {
  if (id == 0) return nullptr;
  if (const Kept& kept = ring[id & kSlotMask]; kept.id == id) return &kept.snapshot;
  for (const SnapshotPin* pin = innermost_pin; pin; pin = pin->outer_)
    if (pin->id_ == id && pin->aside_) return &*pin->aside_;
  return nullptr;
}

}  // namespace qel
