// gui-core.h: the start of the GUI core, before the GUI's library modules make any face: the
// services the lower layers reach the GUI through, the external-resource kind of native fonts,
// and a fresh back-end state.
#pragma once

#include <cstdint>

namespace qel {

// Resets the back end (the next start is the start-up's own), registers the resource kind
// "font" and installs Services::face_p, gui_init and init_event_datatype.
void start_gui_core();

// What frees a native font: set by the first maker of native fonts; until then fonts hold
// nothing to free.
using FontRelease = void (*)(void* font);
void set_font_release(FontRelease release);
// The resource kind of native fonts (valid once the GUI core has started).
uint32_t font_resource_kind();

}  // namespace qel
