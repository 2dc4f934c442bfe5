// cairo-refs.h: owning references to cairo surfaces and contexts, released through the loaded
// cairo table when they go.
#pragma once

#include <memory>

#include "gui/draw/cairo-library.h"

namespace qel {

struct SurfaceRelease {
  void operator()(cairo_surface_t* surface) const { libcairo.cairo_surface_destroy(surface); }
};
using SurfaceRef = std::unique_ptr<cairo_surface_t, SurfaceRelease>;

struct ContextRelease {
  void operator()(cairo_t* cr) const { libcairo.cairo_destroy(cr); }
};
using ContextRef = std::unique_ptr<cairo_t, ContextRelease>;

// The surface, or none when cairo refused to make it (the refused one is destroyed here).
inline SurfaceRef checked_surface(cairo_surface_t* surface) {
  SurfaceRef ref(surface);
  if (libcairo.cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) ref.reset();
  return ref;
}

// A surface over pixels that stay the caller's (premultiplied words, rows `stride` bytes apart);
// none when cairo refuses them.
inline SurfaceRef surface_over(void* pixels, int64_t width, int64_t height, int64_t stride) {
  return checked_surface(libcairo.cairo_image_surface_create_for_data(static_cast<unsigned char*>(pixels), CAIRO_FORMAT_ARGB32,
                                                                      int(width), int(height), int(stride)));
}

}  // namespace qel
