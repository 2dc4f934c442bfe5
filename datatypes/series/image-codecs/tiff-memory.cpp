// tiff-memory.cpp: the I/O callbacks that put a TIFF in memory for libtiff.
#include "datatypes/series/image-codecs/tiff-memory.h"

#include <algorithm>
#include <cstring>

#include "datatypes/series/image-codecs/codec-libraries.h"

namespace qel {

namespace {

TiffMemory& memory_of(thandle_t handle) { return *static_cast<TiffMemory*>(handle); }

tmsize_t read_memory(thandle_t handle, void* into, tmsize_t n) noexcept {
  TiffMemory& memory = memory_of(handle);
  // Reading answers 0 bytes on an output handle, at or past the input's end (a seek may have moved
  // `at` there), or for a negative count.
  if (memory.output || memory.at >= memory.input.size() || n < 0) return 0;
  // The count is clamped to what remains: with 100 input bytes, `at` 90 and n 20, 10 bytes are
  // copied and 10 answered.
  size_t count = std::min<uint64_t>(static_cast<uint64_t>(n), memory.input.size() - memory.at);
  std::memcpy(into, memory.input.data() + memory.at, count);
  memory.at += count;
  return static_cast<tmsize_t>(count);
}

tmsize_t write_memory(thandle_t handle, void* data, tmsize_t n) noexcept {
  TiffMemory& memory = memory_of(handle);
  if (!memory.output || n < 0) return 0;
  try {
    std::vector<uint8_t>& out = *memory.output;
    // The output grows to cover the write; a seek past its end followed by a write leaves the gap
    // zero-filled (at 10, size 4, n 2 gives size 12, bytes 4 to 9 zero).
    if (out.size() < memory.at + static_cast<uint64_t>(n)) out.resize(static_cast<size_t>(memory.at + static_cast<uint64_t>(n)));
    std::memcpy(out.data() + memory.at, data, static_cast<size_t>(n));
  } catch (...) {
    return 0;
  }
  memory.at += static_cast<uint64_t>(n);
  return n;
}

toff_t seek_memory(thandle_t handle, toff_t offset, int whence) noexcept {
  TiffMemory& memory = memory_of(handle);
  // Any other `whence` counts from 0; the offset is not bounded, so a later read there answers 0.
  uint64_t base = whence == SEEK_CUR ? memory.at : whence == SEEK_END ? memory.size() : 0;
  memory.at = base + offset;
  return memory.at;
}

int close_memory(thandle_t) noexcept { return 0; }
toff_t size_of_memory(thandle_t handle) noexcept { return memory_of(handle).size(); }
// Bytes being read are the library's mapped file: it reads strips and tiles in place, with no
// copy (and its reading of uncompressed tiles through the RGBA reader works only so).
int map_memory(thandle_t handle, void** base, toff_t* size) noexcept {
  TiffMemory& memory = memory_of(handle);
  // Writing maps nothing, so the library goes through the read and write callbacks instead.
  if (memory.output) return 0;
  *base = const_cast<uint8_t*>(memory.input.data());
  *size = memory.input.size();
  return 1;
}
void unmap_nothing(thandle_t, void*, toff_t) noexcept {}

// Answering 1 marks each message handled, so nothing is printed.
int silent(TIFF*, void*, const char*, const char*, va_list) noexcept { return 1; }

}  // namespace

TIFF* tiff_open_memory(TiffMemory& memory, const char* mode) {
  TIFFOpenOptions* options = libtiff.TIFFOpenOptionsAlloc();
  if (!options) return nullptr;
  // Every single allocation libtiff makes for this file is held under kTiffAllocationCap.
  libtiff.TIFFOpenOptionsSetMaxSingleMemAlloc(options, kTiffAllocationCap);
  libtiff.TIFFOpenOptionsSetErrorHandlerExtR(options, silent, nullptr);
  libtiff.TIFFOpenOptionsSetWarningHandlerExtR(options, silent, nullptr);
  TIFF* tiff = libtiff.TIFFClientOpenExt("memory", mode, &memory, read_memory, write_memory, seek_memory, close_memory,
                                         size_of_memory, map_memory, unmap_nothing, options);
  libtiff.TIFFOpenOptionsFree(options);
  return tiff;
}

TiffCloser::~TiffCloser() {
  if (tiff) libtiff.TIFFClose(tiff);
}

}  // namespace qel
