// frame-handoff.cpp: the hand-off of frames between the capture thread and the GUI thread
// (frame-handoff.h).
#include "gui/backend-gtk/camera/frame-handoff.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <thread>

namespace qel {

namespace {

// One row: B, G, R read as the low three bytes of a little-endian word (its fourth byte, the next
// pixel's, replaced by the alpha) for every pixel but the last, whose word would pass the row.
void widen_row(const uint8_t* bgr, int32_t width, uint32_t* words) {
  static_assert(std::endian::native == std::endian::little, "pixel words are read little-endian");
  int32_t x = 0;
  for (; x + 1 < width; ++x, bgr += 3) {
    uint32_t word;
    std::memcpy(&word, bgr, 4);
    words[x] = word | 0xFF000000u;
  }
  if (x < width) words[x] = 0xFF000000u | uint32_t{bgr[2]} << 16 | uint32_t{bgr[1]} << 8 | bgr[0];
}

}  // namespace

int32_t widen_rows(std::span<const uint8_t> frame, int32_t width, int32_t height, int32_t stride, uint32_t* into) {
  const size_t row_bytes = size_t(3) * width;
  int32_t rows = 0;
  for (; rows < height && size_t(rows) * stride + row_bytes <= frame.size(); ++rows)
    widen_row(frame.data() + size_t(rows) * stride, width, into + size_t(rows) * width);
  return rows;
}

FrameHandoff::FrameHandoff(int32_t width, int32_t height) : width_(width), height_(height) {
  buffer_.allocate(size_t(width) * height);
}

bool FrameHandoff::offer(std::span<const uint8_t> frame, int32_t stride) {
  uint32_t wanted = kFrameWanted;
  if (!state_.compare_exchange_strong(wanted, kFrameWriting)) return false;  // nobody asks: dropped, no copy
  if (!buffer_.empty()) {
    // The buffer holds an earlier frame's words: rows this frame lacks are transparent black.
    const size_t widened = size_t(widen_rows(frame, width_, height_, stride, buffer_.data())) * width_;
    std::fill(buffer_.begin() + widened, buffer_.end(), 0u);
  }
  state_.store(kFrameReady);
  std::atomic_thread_fence(std::memory_order_seq_cst);
  return true;
}

void FrameHandoff::want() {
  state_.store(kFrameWanted);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

bool FrameHandoff::withdraw() {
  uint32_t wanted = kFrameWanted;
  if (state_.compare_exchange_strong(wanted, kFrameIdle)) return false;
  while (state_.load() == kFrameWriting) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  return state_.load() == kFrameReady;
}

PixelWords FrameHandoff::take() {
  PixelWords frame = std::move(buffer_);
  buffer_.allocate_for_overwrite(size_t(width_) * height_);
  rest();
  return frame;
}

void FrameHandoff::rest() {
  state_.store(kFrameIdle);
  std::atomic_thread_fence(std::memory_order_seq_cst);
}

}  // namespace qel
