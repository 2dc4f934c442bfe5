// face-walk.h: foreach-face's walk over a face tree, depth first, each face's pane after it (or
// before it, in post order). The root's own face is never visited.
#pragma once

#include "runtime/cell.h"

namespace qel {

// A face tree walked from the faces of `pane`: for each face, `word` is set to it, then the
// condition (a block, or none for every face) is evaluated and, when it is true, the body (a
// block evaluated, or a function called with the face). The body's errors are printed and the
// walk goes on with the next face; the condition's are raised. Values in a pane that are no
// objects are passed over; a pane met inside itself is not walked again.
void walk_faces(const Cell& pane, const Cell& word, const Cell& body, const Cell& condition, bool post);

}  // namespace qel
