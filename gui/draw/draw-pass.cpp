// draw-pass.cpp: opening and closing a drawing pass on an image or a paint's surface.
#include "gui/draw/draw-pass.h"

#include <array>

#include "datatypes/series/image-store.h"
#include "gui/draw/line-style.h"
#include "runtime/console-output.h"

namespace qel {

namespace {

// This is handed to the image store as the release function for the drawing target's surface.
void release_surface(void* surface) { libcairo.cairo_surface_destroy(static_cast<cairo_surface_t*>(surface)); }

// A fresh pass's state on the surface: the base matrix, the line style, no paths.
void begin_pass(DrawContext& context, cairo_surface_t* surface, const Matrix& base) {
  context.cr = libcairo.cairo_create(surface);
  context.base = base;
  // Each pass starts from the default state, then takes the base matrix. The matrix is marked
  // unusable when the base is, so nothing is drawn under it.
  context.state = DrawState{};
  context.state.matrix = base;
  context.state.matrix_usable = matrix_usable(base);
  prepare_cairo_context(context);
}

void end_pass(DrawContext& context, cairo_surface_t* surface) {
  // Flushing before the context is destroyed makes sure cairo's drawing has reached the pixel
  // buffer.
  libcairo.cairo_surface_flush(surface);
  libcairo.cairo_destroy(context.cr);
  context.cr = nullptr;
  // Resetting the state drops the pass's paints, and with them its pattern references.
  context.state = DrawState{};
}

}  // namespace

ImageDrawPass::ImageDrawPass(DrawContext& context, NodeId record) : context_(context), record_(record) {
  // `cr` is cleared first, so an early return leaves `open()` false and the destructor does
  // nothing.
  context.cr = nullptr;
  // The bitmap is cloned and marked dirty before cairo gets its pixels, since cairo writes into
  // `view.data` directly.
  const ImageView view = image_clone_bitmap(record);
  image_mark_dirty(record);
  cairo_surface_t* surface = libcairo.cairo_image_surface_create_for_data(
      reinterpret_cast<unsigned char*>(view.data), CAIRO_FORMAT_ARGB32, int(view.width), int(view.height), int(view.stride));
  if (libcairo.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
    libcairo.cairo_surface_destroy(surface);
    print_values_line(std::array{item_text("CreateWicBitmapRenderTarget failed in draw-begin")});
    return;
  }
  surface_ = surface;
  image_set_target(record, ImageTarget{surface, release_surface});
  image_mark_drawing(record);
  context.target_image = record;
  // An image pass uses the identity matrix, so drawing is done in the image's own pixels.
  begin_pass(context, surface, Matrix{});
}

ImageDrawPass::~ImageDrawPass() {
  // A pass that never opened holds no target to release.
  if (!open()) return;
  end_pass(context_, surface_);
  image_release_drawing_target(record_);
}

SurfaceDrawPass::SurfaceDrawPass(DrawContext& context, cairo_surface_t* surface, const Matrix& base)
    : context_(context), surface_(surface) {
  context.target_image = 0;
  begin_pass(context, surface, base);
}

SurfaceDrawPass::~SurfaceDrawPass() { end_pass(context_, surface_); }

}  // namespace qel
