// dates.cpp: date text as the lexer's date loaders read it, with its fields and arithmetic, and time
// text through `to`.
#include "tests/fuzz/fuzz-runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qel::fuzz::QelProbe probe(R"~(
if string? fuzz-text: attempt [to string! fuzz-bytes] [
	attempt [to time! fuzz-text]
	if date? fuzz-date: attempt [load fuzz-text] [
		attempt [load mold fuzz-date]
		repeat fuzz-field 14 [attempt [pick fuzz-date fuzz-field]]
		attempt [reduce [fuzz-date + 1 fuzz-date - 1:00 fuzz-date - 1-Jan-2000]]
	]
]
)~");
  probe.run({data, size});
  return 0;
}
