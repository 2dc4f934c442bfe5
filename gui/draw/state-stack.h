// state-stack.h: saving the drawing state around `push` and the block forms of the
// transformations and clips: the context's fields and cairo's own (matrix, clip, line style).
#pragma once

#include "gui/draw/draw-context.h"

namespace qel {

// Saves the state when made and puts it back when it ends, however the block in between ends.
// Only what was saved is restored: the record is whole before anything can fail.
class DrawStatePush {
 public:
  explicit DrawStatePush(DrawContext& context) : context_(context), cr_(context.cr), saved_(context.state) {
    libcairo.cairo_save(cr_);
  }
  ~DrawStatePush() {
    libcairo.cairo_restore(cr_);
    context_.state = std::move(saved_);
  }
  DrawStatePush(const DrawStatePush&) = delete;
  DrawStatePush& operator=(const DrawStatePush&) = delete;

 private:
  DrawContext& context_;
  cairo_t* cr_;
  DrawState saved_;
};

// The context draws on another cairo context (an off-screen surface) while it lives.
class CairoSwap {
 public:
  CairoSwap(DrawContext& context, cairo_t* cr) : context_(context), saved_(context.cr) { context.cr = cr; }
  ~CairoSwap() { context_.cr = saved_; }
  CairoSwap(const CairoSwap&) = delete;
  CairoSwap& operator=(const CairoSwap&) = delete;

 private:
  DrawContext& context_;
  cairo_t* saved_;
};

}  // namespace qel
