// tiff-directory.cpp: the first directory's entries read in place, classic TIFF (32-bit offsets,
// 12-byte entries), in either byte order: the only TIFF the signatures let in.
#include "datatypes/series/image-codecs/tiff-directory.h"

namespace qel {

namespace {

constexpr uint16_t kClassicVersion = 42;
constexpr uint16_t kPhotometricTag = 262;
constexpr uint16_t kShortType = 3, kLongType = 4;
constexpr unsigned kFirstDirectoryAt = 4, kEntrySize = 12, kValueAt = 8;

// Reads of the file's byte order that answer none past the end.
struct FileBytes {
  std::span<const uint8_t> data;
  bool big_endian;

  std::optional<uint64_t> unsigned_at(uint64_t at, unsigned size) const {
    if (at > data.size() || size > data.size() - at) return std::nullopt;
    uint64_t value = 0;
    for (unsigned i = 0; i < size; ++i) {
      const unsigned shift = 8 * (big_endian ? size - 1 - i : i);
      value |= uint64_t{data[at + i]} << shift;
    }
    return value;
  }
};

// The value of a SHORT or LONG entry with the tag in the directory at `directory`.
std::optional<uint64_t> entry_value(const FileBytes& file, uint64_t directory, uint16_t wanted) {
  const std::optional<uint64_t> count = file.unsigned_at(directory, 2);
  for (uint64_t i = 0; count && i < *count; ++i) {
    const uint64_t entry = directory + 2 + i * kEntrySize;
    const std::optional<uint64_t> tag = file.unsigned_at(entry, 2), type = file.unsigned_at(entry + 2, 2);
    if (!tag || !type) return std::nullopt;  // the directory runs past the file's end
    if (*tag == wanted && (*type == kShortType || *type == kLongType))
      return file.unsigned_at(entry + kValueAt, *type == kShortType ? 2 : 4);
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint16_t> tiff_stored_photometric(std::span<const uint8_t> bytes) {
  if (bytes.size() < 8 || bytes[0] != bytes[1] || (bytes[0] != 'I' && bytes[0] != 'M')) return std::nullopt;
  const FileBytes file{bytes, bytes[0] == 'M'};
  if (file.unsigned_at(2, 2) != kClassicVersion) return std::nullopt;
  const std::optional<uint64_t> directory = file.unsigned_at(kFirstDirectoryAt, 4);
  const std::optional<uint64_t> value = directory ? entry_value(file, *directory, kPhotometricTag) : std::nullopt;
  return value ? std::optional<uint16_t>(static_cast<uint16_t>(*value)) : std::nullopt;
}

}  // namespace qel
