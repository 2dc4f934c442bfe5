// gif-codec.cpp: GIF through giflib. Decoding reads up to the first image descriptor: its
// graphic control extension gives the transparent index (alpha 0 over its palette colour), an
// interlaced image is put back in row order, the image lies on the logical screen, grown where
// the image reaches past its edges (pixels the image does not cover are transparent black), or
// is the whole picture when the screen has no area.
// The screen is allocated only once an image is there whose size the data left can fill.
// Encoding writes an exact palette for at most 255 colours, else the library's quantiser; alpha
// below 128 becomes one transparent index.
#include <algorithm>
#include <cstring>
#include <span>
#include <unordered_map>

#include "datatypes/series/image-codecs/codec-libraries.h"
#include "datatypes/series/image-codecs/image-codecs.h"

namespace qel {

namespace {

// The bytes read, and past their end one block terminator: a file cut after its last pixel data
// block, lacking only the terminator and the trailer, holds every pixel, and giflib reads on to
// the terminator once the last row is decoded. Nothing else can take the terminator for whole:
// where a block size was due the image's pixels are short (an empty block refuses them), and where
// a block's data was due any read after it finds nothing.
struct MemoryReader {
  std::span<const uint8_t> bytes;
  size_t at = 0;
  bool terminator_read = false;
};

int read_from_memory(GifFileType* gif, GifByteType* into, int n) noexcept {
  auto* reader = static_cast<MemoryReader*>(gif->UserData);
  size_t count = std::min(static_cast<size_t>(n), reader->bytes.size() - reader->at);
  std::memcpy(into, reader->bytes.data() + reader->at, count);
  reader->at += count;
  if (count < static_cast<size_t>(n) && !reader->terminator_read) {
    reader->terminator_read = true;
    into[count++] = 0;
  }
  return static_cast<int>(count);
}

// Closes the decoder when the scope ends.
struct DecoderCloser {
  GifFileType* gif;
  ~DecoderCloser() {
    int error = 0;
    if (gif) giflib.DGifCloseFile(gif, &error);
  }
};

// The transparent index a graphic control extension names, and the rest of the extension read.
bool read_extension(GifFileType* gif, int& transparent) {
  int code = 0;
  GifByteType* block = nullptr;
  if (giflib.DGifGetExtension(gif, &code, &block) != GIF_OK) return false;
  if (code == GRAPHICS_EXT_FUNC_CODE && block && block[0] >= 4) transparent = (block[1] & 1) ? block[4] : -1;
  while (block)
    if (giflib.DGifGetExtensionNext(gif, &block) != GIF_OK) return false;
  return true;
}

// Rows of an interlaced image arrive in four passes: every 8th from row 0, every 8th from 4,
// every 4th from 2, every 2nd from 1; a plain image's in one, every row from 0.
struct RowPass {
  int64_t first, step;
};
constexpr RowPass kInterlacedPasses[] = {{0, 8}, {4, 8}, {2, 4}, {1, 2}};
constexpr RowPass kPlainPass[] = {{0, 1}};

// The most pixels one LZW code stands for: the longest string of a 4,096-entry table.
constexpr int64_t kMostPixelsPerCode = 4096;
// The widest LZW code.
constexpr int64_t kWidestCode = 12;

// The most pixels the LZW data left after an image descriptor can make: no code is narrower than
// the first (the code size giflib has just read, plus one) and none makes more than
// kMostPixelsPerCode pixels.
int64_t most_pixels_left(const MemoryReader& reader) {
  if (reader.at == 0) return 0;
  const int64_t code_width = std::min<int64_t>(reader.bytes[reader.at - 1] + 1, kWidestCode);
  const auto bits = static_cast<int64_t>(reader.bytes.size() - reader.at) * 8;
  return bits / code_width * kMostPixelsPerCode;
}

// What the first image lies on: the logical screen, transparent black as allocated (the image may
// cover only part of it, and the pages it does not touch take no memory), grown to hold an image
// that reaches past its right or bottom edge, as other readers show the whole image; or the
// image's own size when the screen has no area (0x0, as some writers leave it), the image at its
// corner.
struct Canvas {
  int64_t width, height;
  int64_t left, top;  // where the image lies
};

Canvas canvas_of(const GifFileType* gif) {
  const GifImageDesc& desc = gif->Image;
  if (gif->SWidth <= 0 || gif->SHeight <= 0) return {desc.Width, desc.Height, 0, 0};
  return {std::max<int64_t>(gif->SWidth, int64_t{desc.Left} + desc.Width),
          std::max<int64_t>(gif->SHeight, int64_t{desc.Top} + desc.Height), desc.Left, desc.Top};
}

// A row of the image's indexes, read into the canvas row it lies on from the image's left edge;
// false when the data fails or an index is past the colour map.
bool read_row(GifFileType* gif, std::span<GifPixelType> line, std::span<const uint32_t> words, uint32_t* row) {
  if (giflib.DGifGetLine(gif, line.data(), static_cast<int>(line.size())) != GIF_OK) return false;
  if (std::any_of(line.begin(), line.end(), [&](GifPixelType index) { return index >= words.size(); })) return false;
  std::transform(line.begin(), line.end(), row, [&](GifPixelType index) { return words[index]; });
  return true;
}

bool read_image(GifFileType* gif, const MemoryReader& reader, int transparent, DecodedImage& image) {
  if (giflib.DGifGetImageDesc(gif) != GIF_OK) return false;
  const GifImageDesc& desc = gif->Image;
  const ColorMapObject* map = desc.ColorMap ? desc.ColorMap : gif->SColorMap;
  if (!map || desc.Width <= 0 || desc.Height <= 0 || desc.Left < 0 || desc.Top < 0) return false;
  const Canvas canvas = canvas_of(gif);
  PixelSink sink = decoded_image_sink(image);
  if (int64_t{desc.Width} * desc.Height > most_pixels_left(reader) ||
      !sink.allocate(sink.context, canvas.width, canvas.height, kSomePixels))
    return false;
  // The pixel word of each index the map has: its colour, the transparent one at alpha 0.
  uint32_t words[256];
  const int colours = std::clamp(map->ColorCount, 0, 256);
  for (int i = 0; i < colours; ++i) {
    const GifColorType colour = map->Colors[i];
    words[i] = (i == transparent ? 0 : 0xFF000000u) | uint32_t{colour.Red} << 16 | uint32_t{colour.Green} << 8 | colour.Blue;
  }
  std::vector<GifPixelType> line(static_cast<size_t>(desc.Width));
  for (const RowPass& pass : desc.Interlace ? std::span<const RowPass>(kInterlacedPasses) : std::span<const RowPass>(kPlainPass))
    for (int64_t y = pass.first; y < desc.Height; y += pass.step) {
      uint32_t* row = image.pixels.data() + (canvas.top + y) * image.width + canvas.left;
      if (!read_row(gif, line, {words, static_cast<size_t>(colours)}, row)) return false;
    }
  return true;
}

bool decode_first_frame(std::span<const uint8_t> bytes, DecodedImage& image) {
  MemoryReader reader{bytes};
  int error = 0;
  DecoderCloser closer{giflib.DGifOpen(&reader, read_from_memory, &error)};
  GifFileType* gif = closer.gif;
  if (!gif) return false;
  int transparent = -1;
  for (;;) {
    GifRecordType type;
    if (giflib.DGifGetRecordType(gif, &type) != GIF_OK) return false;
    if (type == IMAGE_DESC_RECORD_TYPE) return read_image(gif, reader, transparent, image);
    if (type == EXTENSION_RECORD_TYPE) {
      if (!read_extension(gif, transparent)) return false;
    } else {
      return false;  // the end, or a record no GIF holds, before any image
    }
  }
}

// --- Encoding -------------------------------------------------------------------------------------

constexpr uint32_t kOpaqueFrom = 128;

int write_to_memory(GifFileType* gif, const GifByteType* data, int n) noexcept {
  auto* out = static_cast<std::vector<uint8_t>*>(gif->UserData);
  try {
    out->insert(out->end(), data, data + n);
  } catch (...) {
    return 0;
  }
  return n;
}

struct Palette {
  std::vector<GifColorType> colours;
  std::vector<GifPixelType> indexes;  // one a pixel
  int transparent = -1;
};

// An exact palette when the opaque colours number at most 255; false otherwise.
bool exact_palette(const uint32_t* pixels, size_t count, Palette& palette) {
  std::unordered_map<uint32_t, GifPixelType> index_of;
  palette.indexes.resize(count);
  for (size_t i = 0; i < count; ++i) {
    if (pixels[i] >> 24 < kOpaqueFrom) continue;
    uint32_t rgb = pixels[i] & 0xFFFFFF;
    auto [at, fresh] = index_of.try_emplace(rgb, static_cast<GifPixelType>(index_of.size()));
    if (fresh) {
      if (index_of.size() > 255) return false;
      palette.colours.push_back({static_cast<GifByteType>(rgb >> 16), static_cast<GifByteType>(rgb >> 8), static_cast<GifByteType>(rgb)});
    }
    palette.indexes[i] = at->second;
  }
  return true;
}

bool quantised_palette(const uint32_t* pixels, int64_t width, int64_t height, bool transparency, Palette& palette) {
  const size_t count = static_cast<size_t>(width * height);
  std::vector<GifByteType> red(count), green(count), blue(count);
  for (size_t i = 0; i < count; ++i) {
    red[i] = static_cast<GifByteType>(pixels[i] >> 16);
    green[i] = static_cast<GifByteType>(pixels[i] >> 8);
    blue[i] = static_cast<GifByteType>(pixels[i]);
  }
  int size = transparency ? 255 : 256;
  palette.colours.assign(256, GifColorType{0, 0, 0});
  palette.indexes.resize(count);
  if (giflib.GifQuantizeBuffer(static_cast<unsigned>(width), static_cast<unsigned>(height), &size, red.data(), green.data(),
                        blue.data(), palette.indexes.data(), palette.colours.data()) != GIF_OK)
    return false;
  palette.colours.resize(static_cast<size_t>(size));
  return true;
}

bool build_palette(const uint32_t* pixels, int64_t width, int64_t height, Palette& palette) {
  const size_t count = static_cast<size_t>(width * height);
  const bool transparency = std::any_of(pixels, pixels + count, [](uint32_t p) { return p >> 24 < kOpaqueFrom; });
  if (!exact_palette(pixels, count, palette)) {
    palette = Palette{};
    if (!quantised_palette(pixels, width, height, transparency, palette)) return false;
  }
  if (transparency) {
    palette.transparent = static_cast<int>(palette.colours.size());
    palette.colours.push_back({0, 0, 0});
    for (size_t i = 0; i < count; ++i)
      if (pixels[i] >> 24 < kOpaqueFrom) palette.indexes[i] = static_cast<GifPixelType>(palette.transparent);
  }
  if (palette.colours.size() < 2) palette.colours.resize(2, GifColorType{0, 0, 0});
  return true;
}

bool write_gif(GifFileType* gif, const Palette& palette, int64_t width, int64_t height) {
  const int bits = giflib.GifBitSize(static_cast<int>(palette.colours.size()));
  ColorMapObject* map = giflib.GifMakeMapObject(1 << bits, palette.colours.data());
  if (!map) return false;
  giflib.EGifSetGifVersion(gif, true);
  bool written = giflib.EGifPutScreenDesc(gif, static_cast<int>(width), static_cast<int>(height), bits, 0, map) == GIF_OK;
  giflib.GifFreeMapObject(map);
  if (written && palette.transparent >= 0) {
    GraphicsControlBlock control{DISPOSAL_UNSPECIFIED, false, 0, palette.transparent};
    GifByteType extension[4];
    giflib.EGifGCBToExtension(&control, extension);
    written = giflib.EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, 4, extension) == GIF_OK;
  }
  written = written && giflib.EGifPutImageDesc(gif, 0, 0, static_cast<int>(width), static_cast<int>(height), false, nullptr) == GIF_OK;
  for (int64_t y = 0; written && y < height; ++y)
    written = giflib.EGifPutLine(gif, const_cast<GifPixelType*>(palette.indexes.data()) + y * width, static_cast<int>(width)) == GIF_OK;
  return written;
}

}  // namespace

bool gif_decode(std::span<const uint8_t> bytes, DecodedImage& image) {
  if (!image_codec_missing_library(ImageFormat::gif) && decode_first_frame(bytes, image)) return true;
  image.drop();
  return false;
}

bool gif_encode(const uint32_t* pixels, int64_t width, int64_t height, std::vector<uint8_t>& out) {
  if (image_codec_missing_library(ImageFormat::gif)) return false;
  Palette palette;
  if (!build_palette(pixels, width, height, palette)) return false;
  out.clear();
  int error = 0;
  GifFileType* gif = giflib.EGifOpen(&out, write_to_memory, &error);
  if (!gif) return false;
  bool written = write_gif(gif, palette, width, height);
  return giflib.EGifCloseFile(gif, &error) == GIF_OK && written;
}

}  // namespace qel
