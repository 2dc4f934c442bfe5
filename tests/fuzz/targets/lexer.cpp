// lexer.cpp: the lexer in each of its modes over any bytes, and the mold of what it loads read back.
#include "tests/fuzz/fuzz-runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qel::fuzz::QelProbe probe(R"~(
attempt [transcode/scan fuzz-bytes]
attempt [transcode/prescan fuzz-bytes]
attempt [transcode/one fuzz-bytes]
attempt [transcode/next fuzz-bytes]
attempt [transcode mold/all transcode fuzz-bytes]
)~");
  probe.run({data, size});
  return 0;
}
