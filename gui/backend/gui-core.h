// gui-core.h: the start of the GUI core, before the GUI's library modules make any face: the
// external-resource kind of native fonts and a fresh back-end state.
#pragma once

#include <cstdint>

#include "runtime/services.h"

namespace qel {

// Resets the back end (the next start is the start-up's own) and registers the resource kinds
// "font" (native fonts and the text layout's font descriptions) and "layout" (text layouts).
void start_gui_core();

// The services the GUI gives the layers beneath it: face_p (face?'s rule), face_to_image (to-image
// of a face, by the running back end), gui_init (the GTK module's start) and init_event_datatype
// (event! and its routines).
void install_gui_services(Services& program);

// What frees a native font: set by the first maker of native fonts; until then fonts hold
// nothing to free.
using FontRelease = void (*)(void* font);
void set_font_release(FontRelease release);
// The resource kind of native fonts (valid once the GUI core has started).
uint32_t font_resource_kind();
// The resource kind of text layouts (valid once the GUI core has started).
uint32_t layout_resource_kind();

}  // namespace qel
