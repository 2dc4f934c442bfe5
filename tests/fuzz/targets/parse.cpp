// parse.cpp: `parse` of any text and bytes with a few fixed rules: nesting (deep input recurses),
// matching with backtracking and collection, changes to the input, length-prefixed binary records.
#include "tests/fuzz/fuzz-runtime.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const qel::fuzz::QelProbe probe(R"~(
fuzz-digit: charset "0123456789"
fuzz-alpha: charset [#"a" - #"z" #"A" - #"Z"]
fuzz-nested: [any [#"(" fuzz-nested opt #")" | #"[" fuzz-nested opt #"]" | not [#")" | #"]"] skip]]
fuzz-number: [opt [#"-" | #"+"] some fuzz-digit opt [#"." any fuzz-digit]]
fuzz-pieces: [collect any [keep fuzz-number | keep some fuzz-alpha | thru #"," | to #";" skip | skip]]
fuzz-edits: [any [change #"a" "AA" | remove #"b" | #"d" insert "c" | ahead #"e" 2 skip | skip]]
fuzz-records: [any [copy fuzz-length skip (fuzz-length: to integer! fuzz-length) fuzz-length skip]]
if string? fuzz-text: attempt [to string! fuzz-bytes] [
	attempt [parse fuzz-text fuzz-nested]
	attempt [parse fuzz-text fuzz-pieces]
	attempt [parse/case copy fuzz-text fuzz-edits]
]
attempt [parse fuzz-bytes fuzz-records]
)~");
  probe.run({data, size});
  return 0;
}
