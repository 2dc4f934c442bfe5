// draw-pass.h: drawing passes: on an image, cairo draws straight into the image's premultiplied
// pixels, which the store rebuilds its plain pixels from when they are next read; on a surface of
// a face's paint, into pixels the painter owns.
#pragma once

#include "gui/draw/draw-context.h"

namespace qel {

// Opens the pass when made (the context's cairo context stays null when cairo refuses the
// image's pixels: the line "CreateWicBitmapRenderTarget failed in draw-begin" is printed and
// nothing is drawn) and closes it when it ends, after an error too: every clip and saved state
// goes with the cairo context, and the image keeps no drawing target.
class ImageDrawPass {
 public:
  ImageDrawPass(DrawContext& context, NodeId record);
  ~ImageDrawPass();
  ImageDrawPass(const ImageDrawPass&) = delete;
  ImageDrawPass& operator=(const ImageDrawPass&) = delete;

  bool open() const { return context_.cr != nullptr; }

 private:
  DrawContext& context_;
  NodeId record_;
  cairo_surface_t* surface_ = nullptr;  // the image's drawing target while the pass is open
};

// A pass on an image surface the caller owns (the pixels of a face's paint), under the base
// matrix; it closes when it ends, leaving the surface flushed.
class SurfaceDrawPass {
 public:
  SurfaceDrawPass(DrawContext& context, cairo_surface_t* surface, const Matrix& base);
  ~SurfaceDrawPass();
  SurfaceDrawPass(const SurfaceDrawPass&) = delete;
  SurfaceDrawPass& operator=(const SurfaceDrawPass&) = delete;

 private:
  DrawContext& context_;
  cairo_surface_t* surface_;
};

}  // namespace qel
