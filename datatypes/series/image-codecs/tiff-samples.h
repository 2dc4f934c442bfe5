// tiff-samples.h: a TIFF's pixels read by the codec itself from the strips or tiles libtiff
// decodes, for grey, RGB, palette and CMYK, unsigned integers of 1 to 32 bits a sample, signed ones
// of 8, 16 or 32, or floating point, interleaved or in planes, with an alpha sample (associated or
// not), in any orientation: the layouts whose alpha, sample kinds, inks or turn the library's RGBA
// reader drops, misreads or refuses.
#pragma once

#include <tiffio.h>

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "datatypes/series/image-codecs/image-codecs.h"

namespace qel {

enum class TiffColour : uint8_t { grey, rgb, palette, cmyk };

// Turns `count` stored samples of a row into values, each to every `stride`th place of `into`.
using TiffUnpack = void (*)(const uint8_t* row, size_t count, uint16_t bits, uint16_t* into, size_t stride);

struct TiffSampleLayout {
  TiffColour colour;
  uint16_t colours;                          // colour samples a pixel: 1, 3 or 4
  uint16_t bits;                             // a stored sample's
  TiffUnpack unpack;                         // the stored samples to values
  uint16_t most;                             // the largest value: 2^bits - 1, at most 65,535
  uint16_t samples;                          // a pixel's, extra samples included
  std::optional<uint16_t> alpha;             // the sample that is alpha
  bool associated;                           // the colours are premultiplied by the alpha
  bool white_is_zero;                        // grey whose 0 is white
  bool planes;                               // one plane per sample, else interleaved
  uint16_t orientation;                      // 1-8 (tiff-orientation.h)
  std::vector<uint8_t> to_8_bits;            // a value at 8 bits, rounded
  std::array<std::vector<uint8_t>, 3> map;   // a palette's red, green and blue at 8 bits, by index
};

// The current directory's layout when the codec reads it itself.
std::optional<TiffSampleLayout> tiff_sample_layout(TIFF* tiff);

// Decodes every strip or tile of the layout into the image's pixels, turned as the orientation
// says (the image is allocated turned: as wide as the raster is high for 5 to 8); false when one
// decodes short or a tile is out of proportion to the image. `bytes` are the file the handle
// reads, which the reading of planes opens again.
bool tiff_read_samples(TIFF* tiff, std::span<const uint8_t> bytes, const TiffSampleLayout& layout, DecodedImage& image);

}  // namespace qel
