// caret-blink.h: the desktop's caret blink time, for the GUI console's caret.
#pragma once

namespace qel {

// Adds the routine get-caret-blink-time to the routine table: the milliseconds a caret stays on
// (and off) as the running back end's desktop sets it, -1 when carets do not blink there.
void register_caret_blink_routine();

}  // namespace qel
