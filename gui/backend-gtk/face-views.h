// face-views.h: the registry of the face views the GTK back end made. A view's id (the value of
// its face's window handle) is its slot and the slot's generation, so a handle or event kept
// after its view went finds nothing, never another view. Views stay at their address while they
// live: the module hangs them on their widgets.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

#include "gui/backend-gtk/gtk-module.h"
#include "runtime/cell.h"

namespace qel {

class FaceViews {
 public:
  // A new view with a fresh id.
  FaceView& make();
  // The view of the id; null when it is gone (or never was).
  FaceView* find(uint32_t id);
  // Lets the view go; its id then finds nothing.
  void release(uint32_t id);
  // Calls visit with every live view.
  template <class Visit>
  void each(Visit visit) {
    for (Slot& slot : slots_)
      if (slot.view) visit(*slot.view);
  }

 private:
  struct Slot {
    uint16_t generation = 0;
    std::unique_ptr<FaceView> view;
  };
  std::vector<Slot> slots_;
  std::deque<uint32_t> free_;  // reused oldest first, so a generation comes round as late as it can
};

// The face of a view: the object behind its face link.
Cell view_face(const FaceView& view);

// The face view of a face's native view (state/1 a window handle); null when it has none.
FaceView* face_view_of(FaceViews& views, const Cell& face);

}  // namespace qel
