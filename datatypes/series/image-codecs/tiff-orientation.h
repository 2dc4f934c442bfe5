// tiff-orientation.h: where a pixel of a TIFF's raster as stored lands once the image is turned
// as its orientation tag says (1 to 8: the first row at the top, bottom, left or right, the first
// column at the left, right, top or bottom), so that it reads top-left first.
#pragma once

#include <tiffio.h>

#include <cstdint>

namespace qel {

// Orientations 5 to 8 store the image's columns as rows: turned, it is as wide as the raster is
// high. (An orientation outside 1 to 8 is read as 1.)
bool tiff_turns_rows(uint16_t orientation);

// The index in the turned image of the stored pixel (x, y): origin + x * step_x + y * step_y.
struct TiffPlacement {
  int64_t origin;
  int64_t step_x;
  int64_t step_y;
  int64_t at(int64_t x, int64_t y) const { return origin + x * step_x + y * step_y; }
};

// The placement of a stored raster of width x height in an orientation of 1 to 8.
TiffPlacement tiff_placement(uint16_t orientation, int64_t width, int64_t height);

}  // namespace qel
