// tiff-codec.cpp: TIFF through libtiff, over memory. Decoding reads the first directory of a
// classic TIFF (the signatures know no other; BigTIFF is refused): grey, RGB, palette and CMYK,
// integer or floating-point samples, with their alpha from the strips or tiles the library
// decodes (tiff-samples.cpp), every other layout it knows (YCbCr, CIE Lab, ...)
// of unsigned samples through its RGBA reader, top-left first: associated alpha is
// un-premultiplied; unassociated alpha is kept exact (the reader would premultiply it, so its
// table is made the identity). Either way the image is turned as its orientation says. The pixels
// are allocated only when the strips the data holds can fill them, and a strip that decodes short
// fails the whole image; a palette whose colour map the library could not take is refused.
// Encoding writes 8-bit RGBA with unassociated alpha, LZW.
#include <algorithm>
#include <cstring>
#include <optional>

#include "datatypes/series/image-codecs/codec-libraries.h"
#include "datatypes/series/image-codecs/image-codecs.h"
#include "datatypes/series/image-codecs/tiff-directory.h"
#include "datatypes/series/image-codecs/tiff-memory.h"
#include "datatypes/series/image-codecs/tiff-orientation.h"
#include "datatypes/series/image-codecs/tiff-samples.h"
#include "runtime/codec-result.h"

namespace qel {

namespace {

// The reader's words hold R in the low byte: R and B change places; associated alpha comes
// back to plain colour.
void to_plain_pixels(PixelWords& pixels, bool associated) {
  for (uint32_t& word : pixels) {
    uint32_t a = word >> 24, r = word & 0xFF, g = word >> 8 & 0xFF, b = word >> 16 & 0xFF;
    if (associated) {
      r = unpremultiply_channel(r, a);
      g = unpremultiply_channel(g, a);
      b = unpremultiply_channel(b, a);
    }
    word = a << 24 | r << 16 | g << 8 | b;
  }
}

// The most bytes one stored byte decodes to under a compression. A compression absent here (JPEG,
// the fax codes and others) has no useful bound: the image size limit is its only one.
struct Expansion {
  uint16_t compression;
  uint64_t most_per_byte;
};
constexpr Expansion kExpansions[] = {
    {COMPRESSION_NONE, 1},
    {COMPRESSION_PACKBITS, 64},             // two bytes repeat one byte 128 times
    {COMPRESSION_LZW, 4096 * 8 / 9 + 1},    // a code of 9 bits or more makes at most 4,096 bytes
    {COMPRESSION_ADOBE_DEFLATE, kInflateMostPerByte},
    {COMPRESSION_DEFLATE, kInflateMostPerByte},
};

// The bytes the strips or tiles hold within the data, counted until they reach `enough`.
uint64_t stored_bytes(TIFF* tiff, uint64_t data_size, uint64_t enough) {
  const uint32_t count = libtiff.TIFFIsTiled(tiff) ? libtiff.TIFFNumberOfTiles(tiff) : libtiff.TIFFNumberOfStrips(tiff);
  uint64_t stored = 0;
  for (uint32_t strile = 0; strile < count && stored < enough; ++strile) {
    const uint64_t offset = libtiff.TIFFGetStrileOffset(tiff, strile);
    if (offset < data_size) stored += std::min(libtiff.TIFFGetStrileByteCount(tiff, strile), data_size - offset);
  }
  return stored;
}

// Whether the stored strips can decode to the bytes a width x height image needs at the least
// (one sample a pixel), at their compression's largest expansion.
bool data_can_fill(TIFF* tiff, uint64_t data_size, uint32_t width, uint32_t height) {
  uint16_t compression = COMPRESSION_NONE, bits = 1;
  libtiff.TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
  libtiff.TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  const Expansion* expansion = std::find_if(std::begin(kExpansions), std::end(kExpansions),
                                            [&](const Expansion& e) { return e.compression == compression; });
  if (expansion == std::end(kExpansions)) return true;
  const uint64_t needed = uint64_t{width} * height * bits / 8;
  const uint64_t enough = (needed + expansion->most_per_byte - 1) / expansion->most_per_byte;
  return stored_bytes(tiff, data_size, enough) >= enough;
}

// The reader's words of a raster width x height, in the requested orientation.
bool read_rgba_words(TIFFRGBAImage& reader, uint16_t orientation, uint32_t* words, int64_t width, int64_t height) {
  reader.req_orientation = orientation;
  return libtiff.TIFFRGBAImageGet(&reader, words, static_cast<uint32_t>(width), static_cast<uint32_t>(height)) != 0;
}

// The reader mirrors a raster (orientations 2-4) but turns none: one of 5-8 is read as stored (its
// own orientation asked for) into a scratch array and placed turned.
bool read_rgba_turned(TIFFRGBAImage& reader, uint16_t orientation, DecodedImage& image) {
  if (!tiff_turns_rows(orientation))
    return read_rgba_words(reader, ORIENTATION_TOPLEFT, image.pixels.data(), image.width, image.height);
  const int64_t width = image.height, height = image.width;  // the raster as stored
  PixelWords stored;
  if (!stored.allocate_for_overwrite(static_cast<size_t>(width * height)) ||
      !read_rgba_words(reader, orientation, stored.data(), width, height))
    return false;
  const TiffPlacement placement = tiff_placement(orientation, width, height);
  for (int64_t y = 0; y < height; ++y)
    for (int64_t x = 0; x < width; ++x)
      image.pixels[static_cast<size_t>(placement.at(x, y))] = stored[static_cast<size_t>(y * width + x)];
  return true;
}

bool read_rgba(TIFF* tiff, uint16_t orientation, DecodedImage& image) {
  char message[1024];
  TIFFRGBAImage reader;
  constexpr int kStopOnError = 1;  // a strip that decodes short is no image
  if (!libtiff.TIFFRGBAImageOK(tiff, message) || !libtiff.TIFFRGBAImageBegin(&reader, tiff, kStopOnError, message))
    return false;
  if (reader.UaToAa)
    for (uint32_t a = 0; a < 256; ++a)
      for (uint32_t v = 0; v < 256; ++v) reader.UaToAa[a << 8 | v] = static_cast<uint8_t>(v);
  const bool associated = reader.alpha == EXTRASAMPLE_ASSOCALPHA;
  const bool read = read_rgba_turned(reader, orientation, image);
  libtiff.TIFFRGBAImageEnd(&reader);
  if (read) to_plain_pixels(image.pixels, associated);
  return read;
}

// Whether the RGBA reader reads the samples right: it takes every integer as unsigned.
bool unsigned_samples(TIFF* tiff) {
  uint16_t format = SAMPLEFORMAT_UINT;
  libtiff.TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  return format == SAMPLEFORMAT_UINT || format == SAMPLEFORMAT_VOID;
}

// Whether the directory keeps the palette its file declares: the library reads one of 8 bits or
// more whose colour map is missing, of the wrong length or past the file's end as grey (or RGB),
// where every index names no colour.
bool palette_kept(TIFF* tiff, std::span<const uint8_t> bytes) {
  uint16_t photometric = 0;
  return tiff_stored_photometric(bytes) != PHOTOMETRIC_PALETTE ||
         (libtiff.TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric) && photometric == PHOTOMETRIC_PALETTE);
}

bool decode_first_directory(std::span<const uint8_t> bytes, DecodedImage& image) {
  if (image_bytes_format(bytes) != ImageFormat::tiff) return false;  // BigTIFF, which the library would read
  TiffMemory memory{bytes};
  TiffCloser closer{tiff_open_memory(memory, "r")};
  if (!closer.tiff) return false;
  uint32_t width = 0, height = 0;
  uint16_t orientation = ORIENTATION_TOPLEFT;
  if (!libtiff.TIFFGetField(closer.tiff, TIFFTAG_IMAGEWIDTH, &width) || !libtiff.TIFFGetField(closer.tiff, TIFFTAG_IMAGELENGTH, &height))
    return false;
  libtiff.TIFFGetFieldDefaulted(closer.tiff, TIFFTAG_ORIENTATION, &orientation);
  const bool turned = tiff_turns_rows(orientation);
  PixelSink sink = decoded_image_sink(image);
  if (!palette_kept(closer.tiff, bytes) || !data_can_fill(closer.tiff, bytes.size(), width, height) ||
      !sink.allocate(sink.context, turned ? height : width, turned ? width : height, kEveryPixel))
    return false;
  const std::optional<TiffSampleLayout> layout = tiff_sample_layout(closer.tiff);
  if (layout) return tiff_read_samples(closer.tiff, bytes, *layout, image);
  return unsigned_samples(closer.tiff) && read_rgba(closer.tiff, orientation, image);
}

bool write_fields(TIFF* tiff, int64_t width, int64_t height) {
  uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
  return libtiff.TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(width)) &&
         libtiff.TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(height)) &&
         libtiff.TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8) && libtiff.TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 4) &&
         libtiff.TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB) &&
         libtiff.TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
         libtiff.TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_LZW) && libtiff.TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, 1, extra) &&
         libtiff.TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, libtiff.TIFFDefaultStripSize(tiff, 0));
}

bool write_rows(TIFF* tiff, const uint32_t* pixels, int64_t width, int64_t height) {
  std::vector<uint8_t> row(static_cast<size_t>(width * 4));
  for (int64_t y = 0; y < height; ++y) {
    for (int64_t x = 0; x < width; ++x) {
      const uint32_t pixel = pixels[y * width + x];
      uint8_t* rgba = row.data() + 4 * x;
      rgba[0] = static_cast<uint8_t>(pixel >> 16);
      rgba[1] = static_cast<uint8_t>(pixel >> 8);
      rgba[2] = static_cast<uint8_t>(pixel);
      rgba[3] = static_cast<uint8_t>(pixel >> 24);
    }
    if (libtiff.TIFFWriteScanline(tiff, row.data(), static_cast<uint32_t>(y), 0) != 1) return false;
  }
  return true;
}

}  // namespace

bool tiff_decode(std::span<const uint8_t> bytes, DecodedImage& image) {
  if (!image_codec_missing_library(ImageFormat::tiff) && decode_first_directory(bytes, image)) return true;
  image.drop();
  return false;
}

bool tiff_encode(const uint32_t* pixels, int64_t width, int64_t height, std::vector<uint8_t>& out) {
  if (image_codec_missing_library(ImageFormat::tiff)) return false;
  out.clear();
  TiffMemory memory{{}, &out};
  TIFF* tiff = tiff_open_memory(memory, "w");
  if (!tiff) return false;
  bool written = write_fields(tiff, width, height) && write_rows(tiff, pixels, width, height);
  written = libtiff.TIFFFlush(tiff) == 1 && written;
  libtiff.TIFFClose(tiff);
  return written;
}

}  // namespace qel
