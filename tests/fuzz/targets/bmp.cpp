// bmp.cpp: the BMP decoder's first frame, from any bytes.
#include "datatypes/series/image-codecs/image-codecs.h"
#include "tests/fuzz/fuzz-runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qel::fuzz_decode(qel::ImageFormat::bmp, data, size, qel::fuzz::kMostPixels);
}
