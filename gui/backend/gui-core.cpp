// gui-core.cpp: the GUI core's start.
#include "gui/backend/gui-core.h"

#include "gui/backend-gtk/gtk-start.h"
#include "gui/backend/backend-start.h"
#include "gui/backend/backend.h"
#include "gui/backend/event.h"
#include "gui/backend/face-test.h"
#include "gui/text/text-layout.h"
#include "runtime/extres.h"

namespace qel {

namespace {

FontRelease font_release = nullptr;
uint32_t font_kind = 0;
uint32_t layout_kind = 0;

void release_font(void* font) {
  if (font_release && font) font_release(font);
}

// to-image of a face: the running back end's capture; none while no back end runs (no face has
// a view then).
Cell face_to_image(const Cell& face) {
  Backend* backend = active_backend();
  return backend ? backend->face_to_image(face) : make_cell(Type::none);
}

}  // namespace

void start_gui_core() {
  reset_backend();
  font_kind = extres_kind_register("font", release_font);
  layout_kind = extres_kind_register("layout", release_text_layout);
}

void install_gui_services(Services& program) {
  program.face_p = is_face;
  program.face_to_image = face_to_image;
  program.gui_init = start_gtk_module;
  program.init_event_datatype = register_event_datatype;
}

void set_font_release(FontRelease release) {
  if (!font_release) font_release = release;
}

uint32_t font_resource_kind() { return font_kind; }

uint32_t layout_resource_kind() { return layout_kind; }

}  // namespace qel
