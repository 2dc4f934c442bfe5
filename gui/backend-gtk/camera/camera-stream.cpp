// camera-stream.cpp: a camera's capture thread (camera-stream.h).
#include "gui/backend-gtk/camera/camera-stream.h"

namespace qel {

// The capture thread is started in the body, after every member is built. `thread_` is also
// declared last, so everything `capture()` touches exists before it runs.
CameraStream::CameraStream(std::unique_ptr<FrameSource> source, Told told)
    : source_(std::move(source)),
      format_(source_->format()),
      handoff_(format_.width, format_.height),
      told_(std::move(told)),
      back_(size_t(format_.width) * format_.height),
      fresh_(back_.size()) {
  thread_ = std::thread([this] { capture(); });
}

CameraStream::~CameraStream() {
  // Stopping first makes the source's waiting `next()` answer false, which ends the capture loop.
  // Without it, `join()` would wait on a thread that never leaves `next()`.
  source_->stop();
  thread_.join();
}

void CameraStream::capture() {
  std::span<const uint8_t> frame;
  while (source_->next(frame)) {
    // The hand-off copies only when the GUI thread asked for a frame. The preview below is widened
    // from every frame.
    const bool handed = handoff_.offer(frame, format_.bytes_per_line);
    widen_rows(frame, format_.width, format_.height, format_.bytes_per_line, back_.data());
    {
      std::lock_guard lock(preview_mutex_);
      // After the swap, `fresh_` holds the newest frame and `back_` the buffer to overwrite next.
      // `latest()` swaps `fresh_` out under the same mutex.
      back_.swap(fresh_);
      fresh_new_ = true;
    }
    // Called outside the lock, once per frame, whether or not a frame was handed over.
    told_(handed);
  }
}

bool CameraStream::latest(std::vector<uint32_t>& pixels) {
  std::lock_guard lock(preview_mutex_);
  if (!fresh_new_) return false;
  pixels.swap(fresh_);
  if (fresh_.size() != pixels.size()) fresh_.resize(pixels.size());  // the caller's buffer, of any size, comes back sized
  fresh_new_ = false;
  return true;
}

}  // namespace qel
