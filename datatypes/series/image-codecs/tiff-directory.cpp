// tiff-directory.cpp: the first directory's entries read in place, classic TIFF (32-bit offsets,
// 12-byte entries) and BigTIFF (64-bit offsets, 20-byte entries), in either byte order.
#include "datatypes/series/image-codecs/tiff-directory.h"

namespace qel {

namespace {

constexpr uint16_t kPhotometricTag = 262;
constexpr uint16_t kShortType = 3, kLongType = 4;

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

// The layout of a file by its version: where the first directory's offset is, the width of an
// offset (and of an entry's value count), of a directory's entry count, and an entry's size.
struct DirectoryLayout {
  uint16_t version;
  unsigned first_directory_at, offset_size, count_size, entry_size;
};
constexpr DirectoryLayout kLayouts[] = {{42, 4, 4, 2, 12}, {43, 8, 8, 8, 20}};

// The value of a SHORT or LONG entry with the tag in the directory at `directory`.
std::optional<uint64_t> entry_value(const FileBytes& file, const DirectoryLayout& layout, uint64_t directory,
                                    uint16_t wanted) {
  const std::optional<uint64_t> count = file.unsigned_at(directory, layout.count_size);
  for (uint64_t i = 0; count && i < *count; ++i) {
    const uint64_t entry = directory + layout.count_size + i * layout.entry_size;
    const std::optional<uint64_t> tag = file.unsigned_at(entry, 2), type = file.unsigned_at(entry + 2, 2);
    if (!tag || !type) return std::nullopt;  // the directory runs past the file's end
    if (*tag == wanted && (*type == kShortType || *type == kLongType))
      return file.unsigned_at(entry + 4 + layout.offset_size, *type == kShortType ? 2 : 4);
  }
  return std::nullopt;
}

}  // namespace

std::optional<uint16_t> tiff_stored_photometric(std::span<const uint8_t> bytes) {
  if (bytes.size() < 8 || bytes[0] != bytes[1] || (bytes[0] != 'I' && bytes[0] != 'M')) return std::nullopt;
  const FileBytes file{bytes, bytes[0] == 'M'};
  const std::optional<uint64_t> version = file.unsigned_at(2, 2);
  for (const DirectoryLayout& layout : kLayouts) {
    if (version != layout.version) continue;
    const std::optional<uint64_t> directory = file.unsigned_at(layout.first_directory_at, layout.offset_size);
    const std::optional<uint64_t> value =
        directory ? entry_value(file, layout, *directory, kPhotometricTag) : std::nullopt;
    if (value) return static_cast<uint16_t>(*value);
  }
  return std::nullopt;
}

}  // namespace qel
