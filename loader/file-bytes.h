// file-bytes.h: a file's bytes, whole or a range of them, from regular files and from streams
// (pipes, FIFOs, devices, /proc files whose size reads as 0) alike.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <utility>
#include <variant>

#include "runtime/cell.h"

namespace qel {

// The most bytes one series holds, and so the most one read takes by default.
inline constexpr uint64_t kSeriesByteCeiling = INT32_MAX;

// Where bytes read go, a step at a time: a reader asks for room, reads into it, then says how
// many bytes came. An address `room` answers holds until the next `room` and passes no safe point
// (growth moves the bytes, and so would a collection).
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // Room for at least `more` bytes past those taken: where they go.
  virtual uint8_t* room(size_t more) = 0;
  // Counts `got` bytes put into the room as taken.
  virtual void took(size_t got) = 0;
  // The most bytes one room should be asked for (a drained sink holds one step at a time).
  virtual uint64_t largest_room() const { return UINT64_MAX; }
  // Every byte taken since the sink was made.
  uint64_t taken() const { return taken_; }

 protected:
  uint64_t taken_ = 0;
};

// Bytes collected whole, which a reader that ends without them can take back: as if none had
// come.
class KeptBytes : public ByteSink {
 public:
  virtual void take_back() = 0;
};

// Bytes held in a buffer of its own, which grows by doubling (the first room is made to measure:
// a regular file's size, an announced length). Growing raises the language's no-memory error when
// memory runs out, as a series's growth does, with the bytes taken kept.
class HeldBytes final : public KeptBytes {
 public:
  uint8_t* room(size_t more) override;
  void took(size_t got) override { taken_ += got; }
  void take_back() override { taken_ = 0; }
  std::span<const uint8_t> bytes() const { return {data_.get(), static_cast<size_t>(taken_)}; }

 private:
  std::unique_ptr<uint8_t[]> data_;
  size_t capacity_ = 0;
};

// Bytes put straight at the tail of a byte series (a binary! read without a second copy). The
// series is the caller's, rooted by it, and holds the bytes as they come; growing it may raise
// the language's no-memory error, which must not cross a C library's frames.
class SeriesTailBytes final : public KeptBytes {
 public:
  explicit SeriesTailBytes(NodeId series) : series_(series) {}
  uint8_t* room(size_t more) override;
  void took(size_t got) override;
  void take_back() override;

 private:
  NodeId series_;
};

// Bytes handed on a step at a time instead of held whole (a file read as lines): each room first
// passes on what the last step took; `finish` passes the rest.
class DrainedBytes final : public ByteSink {
 public:
  explicit DrainedBytes(std::function<void(std::span<const uint8_t>)> drain) : drain_(std::move(drain)) {}
  uint8_t* room(size_t more) override;
  void took(size_t got) override;
  uint64_t largest_room() const override;
  void finish();

 private:
  std::function<void(std::span<const uint8_t>)> drain_;
  HeldBytes step_;
};

// Either of the sinks that collect bytes whole, as a reader's caller chooses: its own buffer, or a
// binary!'s tail.
using CollectedBytes = std::variant<HeldBytes, SeriesTailBytes>;
inline KeptBytes& kept_bytes(CollectedBytes& collected) {
  return std::visit([](auto& sink) -> KeptBytes& { return sink; }, collected);
}

enum class ReadStatus : uint8_t {
  ok,
  cannot_open,  // the path cannot be opened or read (a directory included)
  too_large,    // the bytes asked for pass the cap
};

struct ByteRange {
  uint64_t offset = 0;             // bytes passed over first
  std::optional<uint64_t> length;  // at most this many; none: to the end
};

// Reads the range of the file at the path into out. A regular file takes one room for the bytes
// it holds there (at most the sink's largest room at a time) and keeps the count actually read
// (it may shrink meanwhile); anything else is read in one pass of 64 KB steps, its offset read
// and dropped. More than `cap` bytes wanted is too_large, found before they are allocated.
ReadStatus read_file_bytes(const char* path, ByteRange range, uint64_t cap, ByteSink& out);

// The size of the regular file at the path; none for a missing path and for anything else.
std::optional<uint64_t> regular_file_size(const char* path);

}  // namespace qel
