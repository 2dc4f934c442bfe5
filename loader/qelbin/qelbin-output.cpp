// qelbin-output.cpp: the binary! series an encoder writes its body into.
#include "loader/qelbin/qelbin-output.h"

#include <algorithm>

#include "runtime/memory.h"
#include "runtime/series.h"

namespace qel {

namespace {

constexpr uint64_t kLeastRoom = 32;

}  // namespace

QelbinOutput::QelbinOutput(uint64_t estimate) : node_(new_byte_series(static_cast<int64_t>(std::max(estimate, kLeastRoom)))) {
  attach();
}

// Points the writer at the buffer, which growth may have moved; the tail is kept in at_.
void QelbinOutput::attach() {
  const size_t used = size();
  SeriesBuffer* buffer = series_buffer(node_);
  start_ = buffer->head_address();
  at_ = start_ + used;
  end_ = buffer->data() + buffer->capacity;
}

// At least twice the room, so a large body grows a logarithmic number of times (in place from a
// quarter megabyte on); past the largest series, no-memory.
void QelbinOutput::grow(size_t n) {
  const uint64_t used = size();
  if (used + n > kSeriesMaxBytes) raise_no_memory();
  SeriesBuffer* buffer = series_buffer(node_);
  buffer->tail = buffer->head + static_cast<uint32_t>(used);
  const uint64_t doubled = std::min<uint64_t>(2 * uint64_t{buffer->capacity}, kSeriesMaxBytes);
  grow_series_copy(node_, static_cast<int64_t>(std::max<uint64_t>(doubled, used + n)));
  attach();
}

Cell QelbinOutput::finish(std::span<const uint8_t> header) {
  const size_t body = size();
  room(header.size());
  std::memmove(start_ + header.size(), start_, body);
  std::memcpy(start_, header.data(), header.size());
  at_ += header.size();
  SeriesBuffer* buffer = series_buffer(node_);
  buffer->tail = buffer->head + static_cast<uint32_t>(size());
  return make_cell(Type::binary, 0, node_);
}

}  // namespace qel
