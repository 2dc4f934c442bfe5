// image-sniff.cpp: the format sniffer and the decoder it picks, as `load` of image bytes runs them.
#include "datatypes/series/image-codecs/image-codecs.h"
#include "tests/fuzz/fuzz-runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return qel::fuzz_decode(std::nullopt, data, size, qel::fuzz::kMostPixels);
}
