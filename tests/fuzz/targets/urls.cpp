// urls.cpp: URL text made a url!, decoded into its parts by the library's parser, molded and
// read back.
#include "tests/fuzz/fuzz-runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qel::fuzz::QelProbe probe(R"~(
if string? fuzz-text: attempt [to string! fuzz-bytes] [
	attempt [decode-url fuzz-text]
	if url? fuzz-url: attempt [to url! fuzz-text] [
		attempt [decode-url fuzz-url]
		attempt [load mold fuzz-url]
	]
]
)~");
  probe.run({data, size});
  return 0;
}
