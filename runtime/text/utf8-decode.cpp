// utf8-decode.cpp: the counters over UTF-8 text that the lexer uses.
#include "runtime/text/utf8-decode.h"

#include <algorithm>

namespace qel {

size_t utf8_count_chars(const uint8_t* start, const uint8_t* end) {
  size_t count = 0;
  // Each step covers at least one byte, since a step's size starts at 1, so the loop always ends;
  // an ill-formed stretch counts once.
  for (const uint8_t* p = start; p < end; ++count) p += utf8_decode_step(p, end).size;
  return count;
}

const uint8_t* utf8_skip_chars(const uint8_t* p, const uint8_t* end, size_t n) {
  for (; n > 0 && p < end; --n) p += utf8_decode_step(p, end).size;
  return p;
}

const uint8_t* utf8_first_ill_formed(const uint8_t* p, const uint8_t* end) {
  while (p < end) {
    const Utf8Step step = utf8_decode_step(p, end);
    // A cut-short step stops here too, so a sequence truncated by end is reported at its lead
    // byte.
    if (step.status != Utf8Status::ok) return p;
    p += step.size;
  }
  return end;
}

std::span<const uint8_t> utf8_error_bytes(const uint8_t* p, const uint8_t* end) {
  // With two bytes left before end, the span holds two.
  return {p, std::min<size_t>(4, static_cast<size_t>(end - p))};
}

}  // namespace qel
