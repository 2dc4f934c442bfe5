// load.cpp: `load` of any bytes and of their text, whole, value by value and with errors kept.
#include "tests/fuzz/fuzz-runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qel::fuzz::QelProbe probe(R"~(
attempt [load fuzz-bytes]
attempt [load/all fuzz-bytes]
attempt [load/trap fuzz-bytes]
attempt [load/next fuzz-bytes 'fuzz-rest]
attempt [load to string! fuzz-bytes]
)~");
  probe.run({data, size});
  return 0;
}
