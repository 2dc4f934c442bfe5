// murmur-hash.cpp: MurmurHash3 over bytes, and the case fold.
#include "runtime/murmur-hash.h"

#include <cstring>

#include "runtime/text/case-map.h"

namespace qel {

uint32_t murmur3_x86_32(const void* data, size_t length, uint32_t seed) {
  const auto* bytes = static_cast<const uint8_t*>(data);
  const size_t blocks = length / 4;
  uint32_t h = seed;
  for (size_t i = 0; i < blocks; ++i) {
    uint32_t k;
    std::memcpy(&k, bytes + 4 * i, 4);  // the machine is little-endian
    h = murmur_mix_block(h, k);
  }
  const uint8_t* tail = bytes + 4 * blocks;
  uint32_t k = 0;
  // The 0 to 3 bytes past the last whole block are packed low byte first; for length 7 that is one
  // block, then case 3 takes tail[2], tail[1] and tail[0]. With no tail bytes, the tail mix is
  // skipped.
  switch (length & 3) {
    case 3: k ^= uint32_t{tail[2]} << 16; [[fallthrough]];
    case 2: k ^= uint32_t{tail[1]} << 8; [[fallthrough]];
    case 1: k ^= tail[0]; h = murmur_mix_tail(h, k);
  }
  // The length goes into the final mix, so the input's byte count affects the hash as well as its
  // bytes.
  return murmur_fmix32(h ^ static_cast<uint32_t>(length));
}

// Folding maps to the upper case.
uint32_t case_fold(uint32_t code_point) { return unicode_case_map(code_point, Case::upper); }

}  // namespace qel
