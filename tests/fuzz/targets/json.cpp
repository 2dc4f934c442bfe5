// json.cpp: JSON text through its codec as `load/as` reaches it; what decodes is written as JSON
// again.
#include "tests/fuzz/fuzz-runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qel::fuzz::QelProbe probe(R"~(
attempt [to-json load/as fuzz-bytes 'json]
)~");
  probe.run({data, size});
  return 0;
}
