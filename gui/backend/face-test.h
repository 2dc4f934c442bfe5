// face-test.h: face?'s rule, the one test behind the `face?` routine and Services::face_p.
#pragma once

#include "runtime/cell.h"

namespace qel {

// An object made from face! (its class), or one holding the nine fields the engine and the back
// ends read: type, offset, size, parent, pane, state, para, font, actors.
bool is_face(const Cell& value);

}  // namespace qel
