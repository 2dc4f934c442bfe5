// qelbin-output.h: the body an encoder writes, straight into the buffer of a binary! series that
// becomes the image: each write makes its room and stores through a raw pointer, the buffer grows
// in place once it is large (no copy, each page touched once), and the header is put in front
// when the body is done, so the image is never assembled apart.
#pragma once

#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "runtime/cell.h"

namespace qel {

class QelbinOutput {
 public:
  // A new buffer with room for about `estimate` bytes. The encoder holds collection off while it
  // writes, so the series needs no root until finish hands it out.
  explicit QelbinOutput(uint64_t estimate);

  // The address of room for n more bytes at the tail (valid until the next write).
  uint8_t* room(size_t n) {
    if (static_cast<size_t>(end_ - at_) < n) grow(n);
    return at_;
  }
  void advance(size_t n) { at_ += n; }
  void push_back(uint8_t byte) {
    *room(1) = byte;
    ++at_;
  }
  void append(const uint8_t* bytes, size_t n) {
    if (n == 0) return;
    std::memcpy(room(n), bytes, n);
    at_ += n;
  }
  size_t size() const { return static_cast<size_t>(at_ - start_); }

  // The image: a binary! of the header followed by the body.
  Cell finish(std::span<const uint8_t> header);
  // The body's bytes, copied out.
  std::vector<uint8_t> bytes() const { return {start_, at_}; }

 private:
  void grow(size_t n);
  void attach();

  NodeId node_ = 0;
  uint8_t* start_ = nullptr;
  uint8_t* at_ = nullptr;
  uint8_t* end_ = nullptr;
};

// Writes v as a varint at `at` (room for 5 bytes): seven bits a byte, low first, the high bit
// set on every byte but the last. Answers the bytes written.
inline size_t write_varint(uint8_t* at, uint32_t v) {
  if (v < 0x80) [[likely]] {
    *at = static_cast<uint8_t>(v);
    return 1;
  }
  size_t n = 0;
  while (v >= 0x80) {
    at[n++] = static_cast<uint8_t>(v | 0x80);
    v >>= 7;
  }
  at[n++] = static_cast<uint8_t>(v);
  return n;
}

}  // namespace qel
