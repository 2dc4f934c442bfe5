// view-paint.cpp: a face container's paint (view-paint.h).
#include "gui/backend-gtk/view-paint.h"

#include "gui/backend-gtk/os-events.h"
#include "gui/backend/event.h"
#include "gui/backend/face-paint.h"
#include "runtime/gc-root.h"

namespace qel {

namespace {

// An image surface of the size, freed when it goes.
class PaintSurface {
 public:
  PaintSurface(int32_t width, int32_t height)
      : surface_(libcairo.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height)) {}
  ~PaintSurface() { libcairo.cairo_surface_destroy(surface_); }
  PaintSurface(const PaintSurface&) = delete;
  PaintSurface& operator=(const PaintSurface&) = delete;
  cairo_surface_t* get() const { return surface_; }
  bool usable() const { return libcairo.cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }

 private:
  cairo_surface_t* surface_;
};

// A group box's container paints nothing of its face: its text is the frame's title.
bool paints_itself(ViewKind kind) {
  return kind == ViewKind::window || kind == ViewKind::panel || kind == ViewKind::base || kind == ViewKind::rich_text;
}

}  // namespace

void raise_drawing(GtkState& state, uint32_t view) { make_event(state, kEventDrawingType, view, 0, EventSnapshot{}); }

bool paint_view(GtkState& state, uint32_t view, void* cairo, int32_t width, int32_t height) {
  const FaceView* face_view = state.views.find(view);
  if (!face_view) return true;
  if (face_view->kind == ViewKind::camera) {
    paint_camera(state, view, cairo, width, height);
    return true;
  }
  if (!paints_itself(face_view->kind)) return true;
  GcRoot<Cell> face(view_face(*face_view));
  if (face_paint_in_progress(*face)) return false;
  require_cairo();
  PaintSurface surface(width, height);
  if (!surface.usable()) return true;
  paint_face_on_surface(surface.get(), *face, state.scale, false, [&state, view] { raise_drawing(state, view); });
  // The container's context lives as long as its draw handler: the face's paint goes over it.
  auto* cr = static_cast<cairo_t*>(cairo);
  cairo_pattern_t* paint = libcairo.cairo_pattern_create_for_surface(surface.get());
  libcairo.cairo_set_source(cr, paint);
  libcairo.cairo_paint(cr);
  libcairo.cairo_pattern_destroy(paint);
  return true;
}

}  // namespace qel
