// chunks.cpp: the runtime's own chunked compression format, which compressed serialized images
// carry, decoded from any bytes.
#include "loader/compression/lz77.h"
#include "tests/fuzz/fuzz-runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  (void)qel::decompress_bytes({data, size});
  return 0;
}
