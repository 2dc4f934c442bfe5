// file-bytes.cpp: reading with pread on regular files and a growing buffer on streams; every
// call is retried on EINTR and short counts are read on; Ctrl+C ends a wait on a stream.
#include "loader/file-bytes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "loader/file-open.h"
#include "runtime/interrupt.h"
#include "runtime/memory.h"
#include "runtime/series-buffer.h"
#include "runtime/series.h"

namespace qel {

namespace {

constexpr size_t kStreamStep = 65536;
// What a drained read holds at most: large enough that a read costs little per byte, small
// enough to stay in the cache while its bytes are taken on.
constexpr uint64_t kDrainStep = 1 << 20;

// One read (pread at an offset when given), retried on EINTR; -1 on failure. A stream is
// waited on first, in a wait Ctrl+C ends: its writer may take its time.
ssize_t read_some(int fd, uint8_t* into, size_t count, std::optional<uint64_t> offset) {
  if (!offset) wait_ready_or_halt(fd, POLLIN);
  for (;;) {
    ssize_t got = offset ? ::pread(fd, into, count, static_cast<off_t>(*offset)) : ::read(fd, into, count);
    if (got >= 0 || errno != EINTR) return got;
  }
}

// A regular file: its bytes in range, one allocation of what the size promises.
ReadStatus read_regular(int fd, uint64_t size, ByteRange range, uint64_t cap, ByteSink& out) {
  uint64_t available = size > range.offset ? size - range.offset : 0;
  uint64_t wanted = range.length ? std::min(*range.length, available) : available;
  if (wanted > cap) return ReadStatus::too_large;
  const uint64_t step = std::min(out.largest_room(), wanted);
  for (uint64_t done = 0; done < wanted;) {
    size_t count = static_cast<size_t>(std::min(step, wanted - done));
    ssize_t got = read_some(fd, out.room(count), count, range.offset + done);
    if (got < 0) return ReadStatus::cannot_open;
    if (got == 0) break;  // the file shrank: what was read counts
    done += static_cast<uint64_t>(got);
    out.took(static_cast<size_t>(got));
  }
  return ReadStatus::ok;
}

// Anything else: one pass, the offset read and dropped, ending at the length or the end.
ReadStatus read_stream(int fd, ByteRange range, uint64_t cap, ByteSink& out) {
  uint8_t dropped[kStreamStep];
  for (uint64_t skipped = 0; skipped < range.offset;) {
    ssize_t got = read_some(fd, dropped, std::min<uint64_t>(kStreamStep, range.offset - skipped), std::nullopt);
    if (got < 0) return ReadStatus::cannot_open;
    if (got == 0) break;
    skipped += static_cast<uint64_t>(got);
  }
  uint64_t limit = range.length.value_or(UINT64_MAX);
  for (uint64_t taken = 0; taken < limit;) {
    if (taken == cap) {  // full: one byte more says whether the stream holds more
      ssize_t got = read_some(fd, dropped, 1, std::nullopt);
      if (got < 0) return ReadStatus::cannot_open;
      return got > 0 ? ReadStatus::too_large : ReadStatus::ok;
    }
    size_t step = static_cast<size_t>(std::min<uint64_t>({kStreamStep, limit - taken, cap - taken}));
    ssize_t got = read_some(fd, out.room(step), step, std::nullopt);
    if (got < 0) return ReadStatus::cannot_open;
    if (got == 0) break;
    out.took(static_cast<size_t>(got));
    taken += static_cast<uint64_t>(got);
  }
  return ReadStatus::ok;
}

}  // namespace

uint8_t* HeldBytes::room(size_t more) {
  if (taken_ + more > capacity_) {
    size_t larger = std::max(capacity_ * 2, static_cast<size_t>(taken_) + more);
    auto moved = no_memory_on_bad_alloc([larger] { return std::make_unique_for_overwrite<uint8_t[]>(larger); });
    if (taken_) std::memcpy(moved.get(), data_.get(), taken_);
    data_ = std::move(moved);
    capacity_ = larger;
  }
  return data_.get() + taken_;
}

uint8_t* SeriesTailBytes::room(size_t more) {
  SeriesBuffer* buffer = series_buffer(series_);
  if (buffer->tail + more > buffer->capacity) {
    // The first room is made to measure (a regular file's size); later ones double.
    int64_t needed = int64_t{buffer->tail - buffer->head} + static_cast<int64_t>(more);
    buffer = grow_series_copy(series_, taken_ ? std::max<int64_t>(int64_t{2} * buffer->capacity, needed) : needed);
  }
  return buffer->tail_address();
}

void SeriesTailBytes::took(size_t got) {
  taken_ += got;
  series_buffer(series_)->tail += static_cast<uint32_t>(got);
}

void SeriesTailBytes::take_back() {
  series_buffer(series_)->tail -= static_cast<uint32_t>(taken_);
  taken_ = 0;
}

uint8_t* DrainedBytes::room(size_t more) {
  finish();
  return step_.room(more);
}

void DrainedBytes::took(size_t got) {
  taken_ += got;
  step_.took(got);
}

uint64_t DrainedBytes::largest_room() const { return kDrainStep; }

void DrainedBytes::finish() {
  if (step_.bytes().empty()) return;
  drain_(step_.bytes());
  step_.take_back();
}

ReadStatus read_file_bytes(const char* path, ByteRange range, uint64_t cap, ByteSink& out) {
  FileDescriptor file = open_file(path, O_RDONLY | O_CLOEXEC);
  struct stat info {};
  if (!file.is_open() || ::fstat(file.get(), &info) != 0 || S_ISDIR(info.st_mode)) return ReadStatus::cannot_open;
  return S_ISREG(info.st_mode) && info.st_size > 0
             ? read_regular(file.get(), static_cast<uint64_t>(info.st_size), range, cap, out)
             : read_stream(file.get(), range, cap, out);
}

std::optional<uint64_t> regular_file_size(const char* path) {
  struct stat info {};
  if (::stat(path, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
  return static_cast<uint64_t>(info.st_size);
}

}  // namespace qel
