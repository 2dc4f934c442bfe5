// byte-vectors.h: sixteen bytes compared at once (SSE2, which every 64-bit x86 has), for the
// scans of text and bytes that look for a few byte values: a delimiter, a line end, a byte that
// is not ASCII.
#pragma once

#include <emmintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace qel {

using Bytes16 = uint8_t __attribute__((vector_size(16)));

// The 16 bytes at `in`.
inline Bytes16 load_bytes16(const uint8_t* in) {
  Bytes16 b;
  std::memcpy(&b, in, 16);
  return b;
}

// One bit a byte of the 16, set where the byte's top bit is (a compare's true lanes are all ones).
inline unsigned top_bit_mask(Bytes16 b) { return static_cast<unsigned>(_mm_movemask_epi8(reinterpret_cast<__m128i>(b))); }

// One bit a byte of the 16 whose two sides are equal.
inline unsigned equal_mask(Bytes16 a, Bytes16 b) { return top_bit_mask(reinterpret_cast<Bytes16>(a == b)); }

// Every byte of the 16 set to one value.
inline Bytes16 splat_bytes16(uint8_t byte) { return Bytes16{} + byte; }

// The first byte from p before end where `mask_of` (sixteen bytes to a mask of one bit a byte)
// sets a bit, or end: sixteen bytes a step, then the last few through `is_stop` (one byte).
template <class MaskOf, class IsStop>
inline const uint8_t* find_byte_if(const uint8_t* p, const uint8_t* end, MaskOf mask_of, IsStop is_stop) {
  for (; end - p >= 16; p += 16)
    if (const unsigned mask = mask_of(load_bytes16(p))) return p + __builtin_ctz(mask);
  while (p < end && !is_stop(*p)) ++p;
  return p;
}

}  // namespace qel
