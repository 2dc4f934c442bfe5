// face-release.h: what freeing a face's view means for the face, the same for every back end:
// the face and the faces of its pane, depth first, lose their views (the back end releases each
// native view), leave their font's and para's parents, a window's selected face goes, and the
// state becomes none.
#pragma once

#include <cstdint>
#include <functional>

#include "runtime/cell.h"

namespace qel {

// Called with each face that has a native view and the view's handle value, after the faces of
// its pane (a container outlives its children's views).
using ReleaseView = std::function<void(const Cell& face, uint32_t view)>;

// Frees the face's view and those of its pane, depth first; a face without a state is left as it
// is. Deep panes raise the catchable stack-overflow error.
void free_face(const Cell& face, const ReleaseView& release_view);

}  // namespace qel
