// draw-pass.cpp: opening and closing a drawing pass on an image.
#include "gui/draw/draw-pass.h"

#include <array>

#include "datatypes/series/image-store.h"
#include "gui/draw/line-style.h"
#include "runtime/console-output.h"

namespace qel {

namespace {

void release_surface(void* surface) { libcairo.cairo_surface_destroy(static_cast<cairo_surface_t*>(surface)); }

}  // namespace

ImageDrawPass::ImageDrawPass(DrawContext& context, NodeId record) : context_(context), record_(record) {
  context.cr = nullptr;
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
  context.cr = libcairo.cairo_create(surface);
  context.state = DrawState{};
  context.target_image = record;
  prepare_cairo_context(context);
}

ImageDrawPass::~ImageDrawPass() {
  if (!open()) return;
  libcairo.cairo_surface_flush(surface_);
  libcairo.cairo_destroy(context_.cr);
  context_.cr = nullptr;
  context_.state = DrawState{};
  image_release_drawing_target(record_);
}

}  // namespace qel
