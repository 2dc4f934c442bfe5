// inflate.cpp: deflate streams, raw and in their zlib and gzip framings, through `decompress`: each
// input under every framing, sized by the decoder and with a size given.
#include "tests/fuzz/fuzz-runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qel::fuzz::QelProbe probe(R"~(
foreach fuzz-method [deflate zlib gzip] [
	attempt [decompress fuzz-bytes fuzz-method]
	attempt [decompress/size fuzz-bytes fuzz-method 100]
]
)~");
  probe.run({data, size});
  return 0;
}
