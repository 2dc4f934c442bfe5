// view-paint.cpp: a face container's paint (view-paint.h).
#include "gui/backend-gtk/view-paint.h"

#include <cstring>
#include <vector>

#include "gui/backend-gtk/os-events.h"
#include "gui/backend-gtk/widget-kinds.h"
#include "gui/backend/event.h"
#include "gui/backend/face-paint.h"
#include "runtime/gc-root.h"

namespace qel {

namespace {

constexpr size_t kMostSpareSurfaces = 4;

// Surfaces of paints that ended, kept for the next paints of their size (a face repaints at its
// size again and again), each with whether its paint went onto the X server's drawable (which
// reads it from the shared memory later). Paints nest (a drawing actor may capture another face),
// so each takes a surface of its own.
struct SpareSurface {
  cairo_surface_t* surface;
  bool on_server;
};
std::vector<SpareSurface> spare_surfaces;

// A transparent image surface of the size for one paint, given back when it goes. It is made
// like the container's target, so an X server's drawable takes its pixels without a copy into
// fresh shared memory at each paint.
class PaintSurface {
 public:
  PaintSurface(GtkModule& module, cairo_surface_t* target, int32_t width, int32_t height)
      : on_server_(libcairo.cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) {
    for (auto spare = spare_surfaces.begin(); spare != spare_surfaces.end(); ++spare) {
      if (libcairo.cairo_image_surface_get_width(spare->surface) != width ||
          libcairo.cairo_image_surface_get_height(spare->surface) != height)
        continue;
      surface_ = spare->surface;
      const bool read_by_server = spare->on_server;
      spare_surfaces.erase(spare);
      if (read_by_server) wait_for_server(module);
      libcairo.cairo_surface_flush(surface_);
      std::memset(libcairo.cairo_image_surface_get_data(surface_), 0, size_t(libcairo.cairo_image_surface_get_stride(surface_)) * height);
      libcairo.cairo_surface_mark_dirty(surface_);
      return;
    }
    surface_ = libcairo.cairo_surface_create_similar_image(target, CAIRO_FORMAT_ARGB32, width, height);
  }
  ~PaintSurface() {
    if (usable() && spare_surfaces.size() < kMostSpareSurfaces) spare_surfaces.push_back({surface_, on_server_});
    else libcairo.cairo_surface_destroy(surface_);
  }
  PaintSurface(const PaintSurface&) = delete;
  PaintSurface& operator=(const PaintSurface&) = delete;
  cairo_surface_t* get() const { return surface_; }
  bool usable() const { return libcairo.cairo_surface_status(surface_) == CAIRO_STATUS_SUCCESS; }

 private:
  // The flush of a surface the server may still read waits by reading the events the server
  // sends until one shows it is done; on a display where nothing else happens none may come for a
  // long time. After a round trip the server has handled all it was sent: that flush is at once,
  // and no spare is read any more.
  static void wait_for_server(GtkModule& module) {
    module.sync_display();
    for (SpareSurface& spare : spare_surfaces) spare.on_server = false;
  }

  cairo_surface_t* surface_ = nullptr;
  bool on_server_;
};

// The containers that paint their face: a group box's paints nothing of it (its text is the
// frame's title).
bool paints_itself(ViewKind kind) {
  return kind == ViewKind::window || kind == ViewKind::panel || is_self_drawn(kind);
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
  const bool self_drawn = is_self_drawn(face_view->kind);
  GcRoot<Cell> face(view_face(*face_view));
  if (face_paint_in_progress(*face)) return false;
  // Only self-drawn faces raise drawing: a window or panel without a picture of its own is done.
  if (!self_drawn && !face_has_own_paint(*face)) return true;
  require_cairo();
  // The container's context lives as long as its draw handler: the face's paint goes over it.
  auto* cr = static_cast<cairo_t*>(cairo);
  PaintSurface surface(*state.module, libcairo.cairo_get_target(cr), width, height);
  if (!surface.usable()) return true;
  RaiseDrawing raise;
  if (self_drawn) raise = [&state, view] { raise_drawing(state, view); };
  paint_face_on_surface(surface.get(), *face, state.scale, false, raise);
  cairo_pattern_t* paint = libcairo.cairo_pattern_create_for_surface(surface.get());
  libcairo.cairo_set_source(cr, paint);
  libcairo.cairo_paint(cr);
  libcairo.cairo_pattern_destroy(paint);
  return true;
}

}  // namespace qel
