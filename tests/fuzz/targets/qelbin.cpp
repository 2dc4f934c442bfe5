// qelbin.cpp: serialized values of either variant (the header says which) through their codec;
// what decodes is molded and encoded again in both variants.
#include "tests/fuzz/fuzz-runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qel::fuzz::QelProbe probe(R"~(
unless error? set/any 'fuzz-value try [load/as fuzz-bytes 'qelbin] [
	attempt [mold/all :fuzz-value]
	attempt [system/codecs/qelbin/encode* :fuzz-value true]
	attempt [system/codecs/qelbin/encode* :fuzz-value false]
]
)~");
  probe.run({data, size});
  return 0;
}
