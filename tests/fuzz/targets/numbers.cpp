// numbers.cpp: number text through `to` of each number type, as the number scanners read it.
#include "tests/fuzz/fuzz-runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qel::fuzz::QelProbe probe(R"~(
if string? fuzz-text: attempt [to string! fuzz-bytes] [
	foreach fuzz-type [integer! float! money! percent!] [attempt [to get fuzz-type fuzz-text]]
]
)~");
  probe.run({data, size});
  return 0;
}
