// frame-handoff.h: how a camera's capture thread hands a frame to the GUI thread: one state
// word and one buffer of pixel words, no lock.
//
// States: 0 idle (no frame wanted), 1 wanted, 3 being written (the capture thread copies), 2
// ready. The GUI thread offers (0 -> 1), withdraws (1 -> 0, by compare-and-exchange) and takes a
// ready frame (2 -> 0); the capture thread claims the buffer (1 -> 3, by compare-and-exchange)
// and releases it (3 -> 2). Only the capture thread writes the buffer, and only in state 3; only
// the GUI thread reads or replaces it, and only in states 0 and 2.
#pragma once

#include <atomic>
#include <cstdint>
#include <span>

#include "datatypes/series/image-store.h"

namespace qel {

inline constexpr uint32_t kFrameIdle = 0, kFrameWanted = 1, kFrameReady = 2, kFrameWriting = 3;

// Widens BGR24 rows (at the stride, top row first) into pixel words with alpha 255, as many
// whole rows as the frame holds and at most `height`; the rows written.
int32_t widen_rows(std::span<const uint8_t> frame, int32_t width, int32_t height, int32_t stride, uint32_t* into);

class FrameHandoff {
 public:
  FrameHandoff(int32_t width, int32_t height);

  int32_t width() const { return width_; }
  int32_t height() const { return height_; }
  uint32_t state() const { return state_.load(); }

  // Capture thread: when a frame is wanted, widens it into the buffer (never more than
  // width x height words) and makes it ready; whether it did (the GUI thread is then told).
  bool offer(std::span<const uint8_t> frame, int32_t stride);

  // GUI thread.
  void want();
  // Withdraws a wish not yet taken up, waiting out a frame being written; whether a frame is ready.
  bool withdraw();
  // The ready frame's words, taken over (a buffer of a frame freed lately, or a fresh one, takes
  // their place: offer writes every word); the state becomes idle.
  // Empty when memory ran out.
  PixelWords take();
  void rest();  // idle, whatever the state

 private:
  int32_t width_, height_;
  std::atomic<uint32_t> state_{kFrameIdle};
  PixelWords buffer_;
};

}  // namespace qel
