// csv.cpp: CSV text through `load-csv` with its main refinements; what reads is written as CSV
// again.
#include "tests/fuzz/fuzz-runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qel::fuzz::QelProbe probe(R"~(
if string? fuzz-text: attempt [to string! fuzz-bytes] [
	attempt [to-csv load-csv fuzz-text]
	attempt [load-csv/header/trim fuzz-text]
	attempt [load-csv/as-records/with fuzz-text #";"]
	attempt [load-csv/flat/quote fuzz-text #"'"]
]
)~");
  probe.run({data, size});
  return 0;
}
