// image-codecs.cpp: the size-checking pixel sink, the codec tables, the sniffing dispatch, the
// C codecs' C++ faces and the fuzzing entry.
#include "datatypes/series/image-codecs/image-codecs.h"

#include <algorithm>
#include <cstdlib>

#include "runtime/array-pool.h"
#include "runtime/os-pages.h"

namespace qel {

namespace {

int decoded_size_fits(void* context, int64_t width, int64_t height) {
  const auto& image = *static_cast<const DecodedImage*>(context);
  return width > 0 && height > 0 && width <= kImageMaxSide && height <= kImageMaxSide &&
         width * height <= std::min(kImageMaxPixels, image.most_pixels);
}

// An array this large that its decoder writes whole takes huge pages. A smaller one faults a few
// thousand times at most, while a huge page is cleared whole at its first write: a file refused
// after its first rows (most a fuzzer makes) would clear 2 MiB for each row it wrote.
constexpr size_t kHugePagesFromBytes = size_t{16} << 20;

uint32_t* allocate_decoded(void* context, int64_t width, int64_t height, PixelCoverage coverage) {
  auto& image = *static_cast<DecodedImage*>(context);
  if (!decoded_size_fits(context, width, height)) return nullptr;
  if (!image.pixels.allocate(static_cast<size_t>(width * height))) return nullptr;
  const size_t bytes = image.pixels.size() * 4;
  if (coverage == kEveryPixel && bytes >= kHugePagesFromBytes) os_prefer_huge_pages(image.pixels.data(), bytes);
  image.width = width;
  image.height = height;
  return image.pixels.data();
}

// Runs a C decoder once its library is there; a failure leaves the image empty.
bool run_c_decoder(ImageFormat format, int (*decode)(const uint8_t*, size_t, PixelSink*), std::span<const uint8_t> bytes,
                   DecodedImage& image) {
  PixelSink sink = decoded_image_sink(image);
  if (!image_codec_missing_library(format) && decode(bytes.data(), bytes.size(), &sink) == kCodecDone) return true;
  image.drop();
  return false;
}

// Runs a C encoder once its library is there and takes its malloc'd bytes over.
bool run_c_encoder(ImageFormat format, int (*encode)(const uint32_t*, int64_t, int64_t, EncodedBytes*),
                   const uint32_t* pixels, int64_t width, int64_t height, std::vector<uint8_t>& out) {
  if (image_codec_missing_library(format)) return false;
  EncodedBytes bytes{nullptr, 0, 0};
  bool done = encode(pixels, width, height, &bytes) == kCodecDone;
  if (done) out.assign(bytes.data, bytes.data + bytes.size);
  std::free(bytes.data);
  return done;
}

struct Codec {
  ImageDecoder decode;
  ImageEncoder encode;
};
// In format-number order.
constexpr Codec kCodecs[] = {
    {bmp_decode, bmp_encode}, {png_decode, png_encode}, {gif_decode, gif_encode},
    {jpeg_decode, jpeg_encode}, {tiff_decode, tiff_encode},
};

}  // namespace

PixelSink decoded_image_sink(DecodedImage& image) {
  return PixelSink{allocate_decoded, decoded_size_fits, &image};
}

bool png_decode(std::span<const uint8_t> bytes, DecodedImage& image) { return run_c_decoder(ImageFormat::png, png_decode_pixels, bytes, image); }
bool jpeg_decode(std::span<const uint8_t> bytes, DecodedImage& image) { return run_c_decoder(ImageFormat::jpeg, jpeg_decode_pixels, bytes, image); }

bool png_encode(const uint32_t* pixels, int64_t width, int64_t height, std::vector<uint8_t>& out) {
  return run_c_encoder(ImageFormat::png, png_encode_pixels, pixels, width, height, out);
}
bool jpeg_encode(const uint32_t* pixels, int64_t width, int64_t height, std::vector<uint8_t>& out) {
  return run_c_encoder(ImageFormat::jpeg, jpeg_encode_pixels, pixels, width, height, out);
}

ImageDecoder image_decoder(ImageFormat format) { return kCodecs[static_cast<size_t>(format)].decode; }
ImageEncoder image_encoder(ImageFormat format) { return kCodecs[static_cast<size_t>(format)].encode; }

DecodeOutcome image_decode_bytes(std::span<const uint8_t> bytes, DecodedImage& image) {
  std::optional<ImageFormat> format = image_bytes_format(bytes);
  if (!format) return DecodeOutcome::unknown;
  return image_decoder(*format)(bytes, image) ? DecodeOutcome::decoded : DecodeOutcome::failed;
}

// Decodes, then leaves nothing kept: the pixels go to the array pool, which is emptied as two
// collections empty it. A fuzzer takes memory kept across inputs for a leak and scans the whole
// heap for it after each such input, which costs more than the decoding.
int fuzz_decode(std::optional<ImageFormat> format, const uint8_t* data, size_t size, int64_t most_pixels) {
  DecodedImage image;
  image.most_pixels = most_pixels;
  if (format) image_decoder(*format)({data, size}, image);
  else image_decode_bytes({data, size}, image);
  image.drop();
  array_pool_age();
  array_pool_age();
  return 0;
}

}  // namespace qel
