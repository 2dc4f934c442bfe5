// face-views.cpp: view ids with generations (face-views.h).
#include "gui/backend-gtk/face-views.h"

#include "datatypes/scalars/handle.h"
#include "datatypes/series/block-core.h"
#include "evaluator/object.h"
#include "evaluator/system-values.h"
#include "runtime/error-raise.h"
#include "runtime/extref.h"

namespace qel {

namespace {

// An id holds slot + 1 in the low 16 bits and the generation above them: slot 2 at generation 5
// gives (5 << 16) | 3 = 327683.
constexpr uint32_t kSlotBits = 16;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1;

// Ids never are 0 (the null handle): slot numbers start at 1.
uint32_t view_id(uint32_t slot, uint16_t generation) { return (uint32_t{generation} << kSlotBits) | (slot + 1); }

}  // namespace

FaceView& FaceViews::make() {
  uint32_t slot;
  if (!free_.empty()) {
    slot = free_.front();
    free_.pop_front();
  } else {
    // The slot count stays below kSlotMask (65535), so slot + 1 always fits in the low bits.
    if (slots_.size() >= kSlotMask) raise_error(error_id("internal", "limit-hit"), text_of("views of faces"));
    slot = static_cast<uint32_t>(slots_.size());
    slots_.emplace_back();
  }
  Slot& entry = slots_[slot];
  // A reused slot gets a fresh view carrying the generation that release already raised.
  entry.view = std::make_unique<FaceView>();
  entry.view->id = view_id(slot, entry.generation);
  return *entry.view;
}

FaceView* FaceViews::find(uint32_t id) {
  // With low bits of 0 the subtraction wraps to a huge slot, but the zero test below rejects the
  // id first.
  const uint32_t slot = (id & kSlotMask) - 1;
  if ((id & kSlotMask) == 0 || slot >= slots_.size()) return nullptr;
  FaceView* view = slots_[slot].view.get();
  // Comparing the whole id rejects a handle from an earlier generation of the same slot.
  return view && view->id == id ? view : nullptr;
}

void FaceViews::release(uint32_t id) {
  if (!find(id)) return;
  Slot& entry = slots_[(id & kSlotMask) - 1];
  entry.view.reset();
  // The generation is a uint16_t, so it wraps to 0 after 65535.
  ++entry.generation;
  // The slot is queued behind the others freed before it.
  free_.push_back((id & kSlotMask) - 1);
}

// A face link of 0 means the view has no face, and the answer is none.
Cell view_face(const FaceView& view) { return view.face != 0 ? *extref_slot_address(view.face) : make_cell(Type::none); }

FaceView* face_view_of(FaceViews& views, const Cell& face) {
  if (cell_type(face) != Type::object) return nullptr;
  const Cell state = object_field(face, "state");
  // The state must be a non-empty block whose first value is a window handle; anything else has no
  // view.
  if (cell_type(state) != Type::block || block_length(state) <= 0) return nullptr;
  const Cell& handle = *block_cell_at(state, state.w1);
  if (cell_type(handle) != Type::handle || handle_class(handle) != HandleClass::window) return nullptr;
  return views.find(handle_value(handle));
}

}  // namespace qel
