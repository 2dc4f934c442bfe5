// face-capture.cpp: to-image of a face on GTK (face-capture.h).
#include "gui/backend-gtk/face-capture.h"

#include <cmath>

#include "datatypes/series/image-store.h"
#include "datatypes/series/image.h"
#include "evaluator/object.h"
#include "gui/backend-gtk/view-paint.h"
#include "gui/backend/face-paint.h"
#include "gui/backend/planar.h"
#include "gui/draw/cairo-refs.h"
#include "runtime/gc-root.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// True only when the face's type facet is a word with the same canonical symbol as the given one.
bool is_type(const Cell& face, const char* word) {
  const Cell type = object_field(face, "type");
  return cell_type(type) == Type::word && symbol_canonical(type.w2) == symbol_canonical(symbol_intern_cstring(word));
}
bool is_screen(const Cell& face) { return is_type(face, "screen"); }
bool is_camera(const Cell& face) { return is_type(face, "camera"); }

// The screen's root window, of the screen face's size in pixels.
Cell capture_screen(GtkState& state, const Cell& screen) {
  double width = 0, height = 0;
  // A size that cannot be read as two coordinates gives none.
  if (!planar_coordinates(object_field(screen, "size"), width, height)) return make_cell(Type::none);
  // Both sides go through state.pixels, so the image is the screen face's size at the state's
  // scale.
  return captured_image(state.pixels(width), state.pixels(height), [&](cairo_surface_t* surface) {
    const ContextRef cr(libcairo.cairo_create(surface));
    state.module->draw_screen(cr.get());
  });
}

}  // namespace

Cell capture_face(GtkState& state, const Cell& face) {
  if (is_screen(face)) return capture_screen(state, face);
  if (is_camera(face)) return grab_camera_frame(state, face);
  FaceView* view = face_view_of(state.views, face);
  if (!view || !view->widget) return make_cell(Type::none);
  // The id is copied and the view looked up again later, because painting runs language code that
  // may release the view.
  const uint32_t id = view->id;
  // Self-drawn faces are painted through face_paint_image at the state's scale; its callback
  // raises the drawing event by id.
  if (is_self_drawn_face(face)) return face_paint_image(face, state.scale, [&state, id] { raise_drawing(state, id); });
  int32_t width = 0, height = 0;
  // When the module cannot give a pixel size, the answer is none.
  if (!state.module->pixel_size(*view, width, height)) return make_cell(Type::none);
  return captured_image(width, height, [&](cairo_surface_t* surface) {
    const ContextRef cr(libcairo.cairo_create(surface));
    // The view's container paints the face: the actors may close it meanwhile.
    if (FaceView* drawn = state.views.find(id)) state.module->draw_view(*drawn, cr.get());
  });
}

}  // namespace qel
