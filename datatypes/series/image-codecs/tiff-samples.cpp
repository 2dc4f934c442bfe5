// tiff-samples.cpp: TIFF pixels read from the strips or tiles libtiff decodes (its compressions
// and predictors included): each row's samples are unpacked to one value each, then turned into a
// pixel word by the photometric's colour rule and the alpha sample (a one-sample pixel by a table
// of its words), and placed as the orientation says.
#include "datatypes/series/image-codecs/tiff-samples.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "datatypes/series/image-codecs/codec-libraries.h"
#include "datatypes/series/image-codecs/tiff-memory.h"
#include "datatypes/series/image-codecs/tiff-orientation.h"

namespace qel {

namespace {

// A pixel's samples past these are not read here (the RGBA reader takes the file).
constexpr uint16_t kMostSamples = 8;
// A tile wider than the image and than this, or a tile of one plane larger than the image's
// plane and than the bytes below, is out of proportion to the image: the file is refused before
// its buffers are allocated.
constexpr uint32_t kMostTileAcross = 4096;
constexpr uint64_t kMostTileBytes = uint64_t{16} << 20;

struct Photometric {
  uint16_t tag;
  TiffColour colour;
  uint16_t colours;  // colour samples a pixel
};
constexpr Photometric kPhotometrics[] = {
    {PHOTOMETRIC_MINISWHITE, TiffColour::grey, 1}, {PHOTOMETRIC_MINISBLACK, TiffColour::grey, 1},
    {PHOTOMETRIC_RGB, TiffColour::rgb, 3},         {PHOTOMETRIC_PALETTE, TiffColour::palette, 1},
    {PHOTOMETRIC_SEPARATED, TiffColour::cmyk, 4},
};

// --- Stored samples ------------------------------------------------------------------------------
// Unpacking turns `count` stored samples from `row` (rows start on a byte; the library has put
// samples of 16 bits or more in the host's order) into values of at most 16 bits, each to every
// `stride`th place of `into`: integers of up to 16 bits as stored, wider ones and floating point
// (0 to 1, outside it clamped) scaled to 16 bits. A signed integer has its top bit flipped
// (`Flip`), which maps the signed values in order onto the unsigned ones: the least to 0.

template <typename T>
T load(const uint8_t* at) {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

uint16_t from_unit(double v) { return v > 0 ? (v < 1 ? static_cast<uint16_t>(v * 65535 + 0.5) : 65535) : 0; }  // NaN is 0

double half_value(uint16_t half) {
  const int exponent = half >> 10 & 0x1F, fraction = half & 0x3FF;
  const double magnitude = exponent == 0    ? std::ldexp(fraction, -24)
                           : exponent == 31 ? (fraction ? 0.0 : HUGE_VAL)
                                            : std::ldexp(fraction | 0x400, exponent - 25);
  return half & 0x8000 ? -magnitude : magnitude;
}

void unpack_bits(const uint8_t* row, size_t count, uint16_t bits, uint16_t* into, size_t stride) {
  const uint32_t mask = (uint32_t{1} << bits) - 1;
  for (size_t i = 0; i < count; ++i) {
    const size_t bit = i * bits;
    into[i * stride] = static_cast<uint16_t>(row[bit >> 3] >> (8 - bits - (bit & 7)) & mask);
  }
}

template <uint8_t Flip>
void unpack_bytes(const uint8_t* row, size_t count, uint16_t, uint16_t* into, size_t stride) {
  for (size_t i = 0; i < count; ++i) into[i * stride] = row[i] ^ Flip;
}

template <uint16_t Flip>
void unpack_words(const uint8_t* row, size_t count, uint16_t, uint16_t* into, size_t stride) {
  for (size_t i = 0; i < count; ++i) into[i * stride] = load<uint16_t>(row + 2 * i) ^ Flip;
}

template <uint32_t Flip>
void unpack_wide(const uint8_t* row, size_t count, uint16_t, uint16_t* into, size_t stride) {
  for (size_t i = 0; i < count; ++i)
    into[i * stride] =
        static_cast<uint16_t>((uint64_t{load<uint32_t>(row + 4 * i) ^ Flip} * 65535 + 0x7FFFFFFF) / 0xFFFFFFFF);
}

void unpack_halves(const uint8_t* row, size_t count, uint16_t, uint16_t* into, size_t stride) {
  for (size_t i = 0; i < count; ++i) into[i * stride] = from_unit(half_value(load<uint16_t>(row + 2 * i)));
}

template <typename Float>
void unpack_floats(const uint8_t* row, size_t count, uint16_t, uint16_t* into, size_t stride) {
  for (size_t i = 0; i < count; ++i) into[i * stride] = from_unit(load<Float>(row + sizeof(Float) * i));
}

struct StoredKind {
  uint16_t format;
  uint16_t bits;
  uint16_t value_bits;
  TiffUnpack unpack;
};
// Signed samples narrower than a byte are not read (nor by the RGBA reader, which would take them
// unsigned): the file is refused.
constexpr StoredKind kStoredKinds[] = {
    {SAMPLEFORMAT_UINT, 1, 1, unpack_bits},         {SAMPLEFORMAT_UINT, 2, 2, unpack_bits},
    {SAMPLEFORMAT_UINT, 4, 4, unpack_bits},         {SAMPLEFORMAT_UINT, 8, 8, unpack_bytes<0>},
    {SAMPLEFORMAT_UINT, 16, 16, unpack_words<0>},   {SAMPLEFORMAT_UINT, 32, 16, unpack_wide<0>},
    {SAMPLEFORMAT_INT, 8, 8, unpack_bytes<0x80>},   {SAMPLEFORMAT_INT, 16, 16, unpack_words<0x8000>},
    {SAMPLEFORMAT_INT, 32, 16, unpack_wide<0x80000000>},
    {SAMPLEFORMAT_IEEEFP, 16, 16, unpack_halves},   {SAMPLEFORMAT_IEEEFP, 32, 16, unpack_floats<float>},
    {SAMPLEFORMAT_IEEEFP, 64, 16, unpack_floats<double>},
};

// --- Layout --------------------------------------------------------------------------------------

// The alpha: the first extra sample labelled alpha, wherever it stands (an unspecified sample
// before it is data). With none labelled, as the RGBA reader takes it, so that files it read
// before read the same: the first extra sample when unspecified beside three colours or more,
// and four RGB samples with no extra-sample tag carry associated alpha.
void take_alpha(TiffSampleLayout& layout, uint16_t extra_count, const uint16_t* extra) {
  const uint16_t past_colours = layout.samples - layout.colours;  // the samples extra ones can name
  const uint16_t* named_end = extra + std::min(extra_count, past_colours);
  const uint16_t* labelled = std::find_if(extra, named_end, [](uint16_t kind) {
    return kind == EXTRASAMPLE_ASSOCALPHA || kind == EXTRASAMPLE_UNASSALPHA;
  });
  const bool unlabelled = extra_count == 0 && layout.colour == TiffColour::rgb && layout.samples == 4;
  const bool unspecified = extra_count > 0 && extra[0] == EXTRASAMPLE_UNSPECIFIED && layout.samples > 3;
  if (labelled == named_end && !(past_colours > 0 && (unlabelled || unspecified))) return;
  layout.alpha = static_cast<uint16_t>(layout.colours + (labelled == named_end ? 0 : labelled - extra));
  const bool associated = labelled == named_end || *labelled == EXTRASAMPLE_ASSOCALPHA;
  layout.associated = associated && layout.colour != TiffColour::palette;  // no index is premultiplied
}

// Every value of a sample at 8 bits, rounded to the nearest.
void make_to_8_bits(TiffSampleLayout& layout) {
  layout.to_8_bits.resize(layout.most + 1);
  for (uint32_t v = 0; v <= layout.most; ++v)
    layout.to_8_bits[v] = static_cast<uint8_t>((v * 255 + layout.most / 2) / layout.most);
}

// The colour map at 8 bits: its high bytes, or the entries themselves when none passes 255 (a
// map written at 8 bits, as old writers did).
bool take_colour_map(TIFF* tiff, TiffSampleLayout& layout) {
  uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
  if (!libtiff.TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue)) return false;
  const size_t count = size_t{layout.most} + 1;
  const uint16_t* channels[] = {red, green, blue};
  bool eight_bits = true;
  for (const uint16_t* channel : channels) eight_bits = eight_bits && std::all_of(channel, channel + count, [](uint16_t v) { return v < 256; });
  for (size_t c = 0; c < 3; ++c) {
    layout.map[c].resize(count);
    for (size_t i = 0; i < count; ++i)
      layout.map[c][i] = static_cast<uint8_t>(eight_bits ? channels[c][i] : channels[c][i] >> 8);
  }
  return true;
}

}  // namespace

std::optional<TiffSampleLayout> tiff_sample_layout(TIFF* tiff) {
  uint16_t samples = 1, bits = 1, planar = PLANARCONFIG_CONTIG, format = SAMPLEFORMAT_UINT, photometric = 0;
  uint16_t orientation = ORIENTATION_TOPLEFT, inkset = INKSET_CMYK, extra_count = 0;
  uint16_t* extra = nullptr;
  libtiff.TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
  libtiff.TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bits);
  libtiff.TIFFGetFieldDefaulted(tiff, TIFFTAG_PLANARCONFIG, &planar);
  libtiff.TIFFGetFieldDefaulted(tiff, TIFFTAG_SAMPLEFORMAT, &format);
  libtiff.TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
  libtiff.TIFFGetFieldDefaulted(tiff, TIFFTAG_INKSET, &inkset);
  libtiff.TIFFGetFieldDefaulted(tiff, TIFFTAG_EXTRASAMPLES, &extra_count, &extra);
  if (!libtiff.TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &photometric)) return std::nullopt;
  const Photometric* kind = std::find_if(std::begin(kPhotometrics), std::end(kPhotometrics),
                                         [&](const Photometric& p) { return p.tag == photometric; });
  const StoredKind* stored = std::find_if(std::begin(kStoredKinds), std::end(kStoredKinds),
                                          [&](const StoredKind& k) { return k.format == format && k.bits == bits; });
  if (kind == std::end(kPhotometrics) || stored == std::end(kStoredKinds) || samples > kMostSamples ||
      samples < kind->colours ||
      (kind->colour == TiffColour::cmyk && inkset != INKSET_CMYK) ||
      (kind->colour == TiffColour::palette && (format != SAMPLEFORMAT_UINT || stored->value_bits != bits)))  // whole indexes
    return std::nullopt;
  TiffSampleLayout layout{kind->colour,
                          kind->colours,
                          bits,
                          stored->unpack,
                          static_cast<uint16_t>((uint32_t{1} << stored->value_bits) - 1),
                          samples,
                          std::nullopt,
                          false,
                          photometric == PHOTOMETRIC_MINISWHITE,
                          planar == PLANARCONFIG_SEPARATE,
                          orientation,
                          {},
                          {}};
  take_alpha(layout, extra_count, extra);
  make_to_8_bits(layout);
  if (layout.colour == TiffColour::palette && !take_colour_map(tiff, layout)) return std::nullopt;
  return layout;
}

namespace {

// --- Samples to pixels ---------------------------------------------------------------------------

constexpr uint32_t rgb_word(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

uint32_t grey_colour(const TiffSampleLayout& layout, const uint16_t* s) {
  uint32_t grey = layout.to_8_bits[s[0]];
  if (layout.white_is_zero) grey = 255 - grey;
  return rgb_word(grey, grey, grey);
}

uint32_t rgb_colour(const TiffSampleLayout& layout, const uint16_t* s) {
  return rgb_word(layout.to_8_bits[s[0]], layout.to_8_bits[s[1]], layout.to_8_bits[s[2]]);
}

uint32_t palette_colour(const TiffSampleLayout& layout, const uint16_t* s) {
  return rgb_word(layout.map[0][s[0]], layout.map[1][s[0]], layout.map[2][s[0]]);
}

// Inks on white: a channel keeps what its ink and the black leave of the light.
uint32_t cmyk_colour(const TiffSampleLayout& layout, const uint16_t* s) {
  const uint32_t unblack = 255 - layout.to_8_bits[s[3]];
  auto left = [&](uint16_t ink) { return ((255 - layout.to_8_bits[ink]) * unblack + 127) / 255; };
  return rgb_word(left(s[0]), left(s[1]), left(s[2]));
}

using ColourRule = uint32_t (*)(const TiffSampleLayout&, const uint16_t*);
constexpr ColourRule kColourRules[] = {grey_colour, rgb_colour, palette_colour, cmyk_colour};  // by TiffColour

// A colour value premultiplied by the alpha back to plain, at the values' own depth (grey whose
// 0 is white is premultiplied as it shows).
uint16_t unpremultiplied(const TiffSampleLayout& layout, uint32_t value, uint32_t alpha) {
  if (alpha == 0) return 0;
  const uint32_t shown = layout.white_is_zero ? layout.most - value : value;
  const auto plain = static_cast<uint32_t>(std::min<uint64_t>(layout.most, (uint64_t{shown} * layout.most + alpha / 2) / alpha));
  return static_cast<uint16_t>(layout.white_is_zero ? layout.most - plain : plain);
}

// A pixel's word: its colour, with its alpha (associated colours back to plain) or opaque.
uint32_t pixel_word(const TiffSampleLayout& layout, ColourRule colour_of, const uint16_t* samples) {
  if (!layout.alpha) return 0xFF000000u | colour_of(layout, samples);
  const uint16_t alpha = samples[*layout.alpha];
  const uint32_t alpha_byte = uint32_t{layout.to_8_bits[alpha]} << 24;
  if (!layout.associated) return alpha_byte | colour_of(layout, samples);
  uint16_t plain[kMostSamples];
  for (uint16_t c = 0; c < layout.colours; ++c) plain[c] = unpremultiplied(layout, samples[c], alpha);
  return alpha_byte | colour_of(layout, plain);
}

// --- Strips and tiles ----------------------------------------------------------------------------

struct FreeBytes {
  void operator()(uint8_t* bytes) const { std::free(bytes); }
};

// A tile: its top-left pixel in the file's own order and its size in pixels.
struct Tile {
  uint32_t x, y, across, down;
};

// What reading one image takes: a buffer of each plane read (a decoded tile, or one row of a
// strip), one row's samples, interleaved, and, when a pixel is a single sample, the pixel word of
// every value it can take.
struct Reading {
  TIFF* tiff;
  std::span<const uint8_t> bytes;         // the file, which other planes' readers open again
  const TiffSampleLayout& layout;
  DecodedImage& image;
  bool tiled;
  int64_t width, height;                  // the raster as stored, before its turn
  TiffPlacement placement;                // where a stored pixel lands in the image
  uint64_t row_bytes = 0;                 // a stored row's bytes in one plane, a buffer wide
  uint64_t buffer_bytes = 0;              // a plane's buffer: a tile, or a row
  std::vector<uint16_t> planes_read;      // the samples kept in planes of their own: colours, alpha
  std::vector<std::unique_ptr<uint8_t, FreeBytes>> buffers;
  std::vector<uint16_t> row;
  std::vector<uint32_t> words;            // by value, when a pixel is one sample
};

uint64_t row_bytes_of(const TiffSampleLayout& layout, uint64_t across) {
  return (across * (layout.planes ? 1 : layout.samples) * layout.bits + 7) / 8;
}

// A pixel of one sample, a grey level or a palette index, is one look-up: its word for every
// value, made by the same rules.
void make_words(Reading& reading) {
  const TiffSampleLayout& layout = reading.layout;
  if (layout.samples != 1) return;
  const ColourRule colour_of = kColourRules[static_cast<size_t>(layout.colour)];
  reading.words.resize(size_t{layout.most} + 1);
  for (uint32_t value = 0; value <= layout.most; ++value) {
    const auto sample = static_cast<uint16_t>(value);
    reading.words[value] = pixel_word(layout, colour_of, &sample);
  }
}

// Sizes the reading for buffers `across` pixels wide and takes its memory; false when a tile is
// out of proportion to the image or the memory is not there.
bool prepare(Reading& reading, uint32_t across) {
  const TiffSampleLayout& layout = reading.layout;
  TIFF* tiff = reading.tiff;
  const auto width = static_cast<uint64_t>(reading.width), height = static_cast<uint64_t>(reading.height);
  reading.row_bytes = row_bytes_of(layout, across);
  reading.buffer_bytes = reading.tiled ? libtiff.TIFFTileSize64(tiff) : libtiff.TIFFScanlineSize64(tiff);
  const uint64_t most = std::max(row_bytes_of(layout, width) * height, kMostTileBytes);
  if (across == 0 || (across > width && across > kMostTileAcross) || reading.buffer_bytes < reading.row_bytes ||
      reading.buffer_bytes > std::min<uint64_t>(most, kTiffAllocationCap))
    return false;
  if (layout.planes) {
    for (uint16_t sample = 0; sample < layout.colours; ++sample) reading.planes_read.push_back(sample);
    if (layout.alpha) reading.planes_read.push_back(*layout.alpha);
  } else {
    reading.planes_read.push_back(0);
  }
  for (size_t i = 0; i < reading.planes_read.size(); ++i) {
    reading.buffers.emplace_back(static_cast<uint8_t*>(std::malloc(static_cast<size_t>(reading.buffer_bytes))));
    if (!reading.buffers.back()) return false;
  }
  reading.row.resize(size_t{across} * layout.samples);
  make_words(reading);
  return true;
}

// The plane a buffer holds, as the library numbers planes (0 for interleaved samples).
uint16_t plane_of(const Reading& reading, size_t buffer) { return reading.layout.planes ? reading.planes_read[buffer] : 0; }

// Unpacks `across` pixels' samples of every plane read, each from `offset` in its buffer.
void unpack_row(Reading& reading, uint32_t across, uint64_t offset) {
  const TiffSampleLayout& layout = reading.layout;
  if (!layout.planes) {
    layout.unpack(reading.buffers[0].get() + offset, size_t{across} * layout.samples, layout.bits, reading.row.data(), 1);
    return;
  }
  for (size_t i = 0; i < reading.planes_read.size(); ++i)
    layout.unpack(reading.buffers[i].get() + offset, across, layout.bits, reading.row.data() + reading.planes_read[i],
                  layout.samples);
}

// Puts the unpacked row's first `count` pixels into the image as the stored pixels from (x, y)
// on, turned as the orientation says.
void put_row(Reading& reading, int64_t x, int64_t y, int64_t count) {
  const TiffSampleLayout& layout = reading.layout;
  uint32_t* pixels = reading.image.pixels.data();
  int64_t at = reading.placement.at(x, y);
  const int64_t step = reading.placement.step_x;
  const uint16_t* samples = reading.row.data();
  if (!reading.words.empty()) {
    for (int64_t i = 0; i < count; ++i, at += step) pixels[at] = reading.words[samples[i]];
    return;
  }
  const ColourRule colour_of = kColourRules[static_cast<size_t>(layout.colour)];
  for (int64_t i = 0; i < count; ++i, at += step, samples += layout.samples) pixels[at] = pixel_word(layout, colour_of, samples);
}

// Strips are read a row at a time through the library's scanline reading, which decodes a strip
// only as far as the row asked for: a plane holds one row, however large its strips (a single
// strip of the whole image would otherwise sit decoded beside the pixels). The library decodes
// one strip at a time a handle, and starts it over when a row of another comes between, so a
// plane of its own is read through a handle of its own over the same bytes.
struct PlaneHandle {
  TiffMemory memory;
  TiffCloser closer{nullptr};
};

bool read_strips(Reading& reading) {
  const auto width = static_cast<uint32_t>(reading.width), height = static_cast<uint32_t>(reading.height);
  if (!prepare(reading, width)) return false;
  std::vector<std::unique_ptr<PlaneHandle>> own_handles;
  std::vector<TIFF*> handles = {reading.tiff};
  while (handles.size() < reading.planes_read.size()) {
    own_handles.push_back(std::make_unique<PlaneHandle>());
    PlaneHandle& handle = *own_handles.back();
    handle.memory.input = reading.bytes;
    if (!(handle.closer.tiff = tiff_open_memory(handle.memory, "r"))) return false;
    handles.push_back(handle.closer.tiff);
  }
  for (uint32_t y = 0; y < height; ++y) {
    for (size_t i = 0; i < handles.size(); ++i)
      if (libtiff.TIFFReadScanline(handles[i], reading.buffers[i].get(), y, plane_of(reading, i)) != 1) return false;
    unpack_row(reading, width, 0);
    put_row(reading, 0, y, width);
  }
  return true;
}

// Decodes the tile of each plane read; false when one holds fewer rows than the tile spans.
bool decode_tile(Reading& reading, const Tile& tile) {
  for (size_t i = 0; i < reading.planes_read.size(); ++i) {
    const uint32_t number = libtiff.TIFFComputeTile(reading.tiff, tile.x, tile.y, 0, plane_of(reading, i));
    const tmsize_t got =
        libtiff.TIFFReadEncodedTile(reading.tiff, number, reading.buffers[i].get(), static_cast<tmsize_t>(reading.buffer_bytes));
    if (got < 0 || static_cast<uint64_t>(got) < reading.row_bytes * tile.down) return false;
  }
  return true;
}

// Writes the tile's pixels that lie within the raster.
void put_tile(Reading& reading, const Tile& tile) {
  const int64_t across = std::min<int64_t>(tile.across, reading.width - tile.x);
  const int64_t bottom = std::min<int64_t>(int64_t{tile.y} + tile.down, reading.height);
  for (int64_t y = tile.y; y < bottom; ++y) {
    unpack_row(reading, tile.across, static_cast<uint64_t>(y - tile.y) * reading.row_bytes);
    put_row(reading, tile.x, y, across);
  }
}

bool read_tiles(Reading& reading) {
  uint32_t across = 0, down = 0;
  libtiff.TIFFGetField(reading.tiff, TIFFTAG_TILEWIDTH, &across);
  libtiff.TIFFGetField(reading.tiff, TIFFTAG_TILELENGTH, &down);
  if (down == 0 || !prepare(reading, across)) return false;
  for (int64_t y = 0; y < reading.height; y += down) {
    for (int64_t x = 0; x < reading.width; x += across) {
      const Tile tile{static_cast<uint32_t>(x), static_cast<uint32_t>(y), across, down};
      if (!decode_tile(reading, tile)) return false;
      put_tile(reading, tile);
    }
  }
  return true;
}

}  // namespace

bool tiff_read_samples(TIFF* tiff, std::span<const uint8_t> bytes, const TiffSampleLayout& layout, DecodedImage& image) {
  const bool turned = tiff_turns_rows(layout.orientation);
  const int64_t width = turned ? image.height : image.width, height = turned ? image.width : image.height;
  Reading reading{tiff, bytes, layout, image, libtiff.TIFFIsTiled(tiff) != 0, width, height,
                  tiff_placement(layout.orientation, width, height), 0, 0, {}, {}, {}, {}};
  return reading.tiled ? read_tiles(reading) : read_strips(reading);
}

}  // namespace qel
