// tiff-memory.h: TIFF files in memory for libtiff: bytes read in place (they are the library's
// mapped file) or a vector written into, opened with a cap on every single allocation and the
// library's messages routed to silent handlers; no callback throws.
#pragma once

#include <tiffio.h>

#include <cstdint>
#include <span>
#include <vector>

namespace qel {

// No single block of memory the codec or the library takes for one TIFF is larger.
constexpr tmsize_t kTiffAllocationCap = tmsize_t{1} << 30;

// The bytes a TIFF is read from or written into, and where the library stands in them. One
// TIFF handle a memory: the library reads a file's header from where a fresh one stands.
struct TiffMemory {
  std::span<const uint8_t> input;
  std::vector<uint8_t>* output = nullptr;
  uint64_t at = 0;
  uint64_t size() const { return output ? output->size() : input.size(); }
};

// The memory opened in libtiff's mode ("r" or "w"); null when the library refuses it. The
// memory outlives the handle.
TIFF* tiff_open_memory(TiffMemory& memory, const char* mode);

// Closes the handle when the scope ends.
struct TiffCloser {
  TIFF* tiff;
  ~TiffCloser();
};

}  // namespace qel
