// synthetic-camera.cpp: the test camera (frame-source.h), what every test without a camera device
// uses: frames made in memory at 30 a second, through the same capture thread and hand-off as a
// device's.
#include <chrono>
#include <condition_variable>
#include <mutex>

#include "gui/backend-gtk/camera/frame-source.h"

namespace qel {

namespace {

constexpr auto kFramePeriod = std::chrono::microseconds(1'000'000 / 30);
constexpr int32_t kRowPadding = 12;  // past 4 x width: a stride no reader may take for 3 or 4 x width

class SyntheticCamera final : public FrameSource {
 public:
  explicit SyntheticCamera(int32_t number) {
    const bool odd = number % 2 == 1;
    format_.width = odd ? 320 : 200;
    format_.height = odd ? 240 : 200;
    format_.bytes_per_line = 4 * format_.width + kRowPadding;
    pixels_.assign(size_t(format_.bytes_per_line) * format_.height, 0);
    due_ = std::chrono::steady_clock::now();
  }

  bool next(std::span<const uint8_t>& frame) override {
    std::unique_lock lock(mutex_);
    due_ += kFramePeriod;
    if (stop_wait_.wait_until(lock, due_, [this] { return stopped_; })) return false;
    lock.unlock();
    paint(++count_);
    frame = pixels_;
    return true;
  }

  void stop() override {
    {
      std::lock_guard lock(mutex_);
      stopped_ = true;
    }
    stop_wait_.notify_all();
  }

 private:
  // Red top-left, blue bottom-left (BGR order), the count's low byte elsewhere.
  void paint(uint32_t count) {
    const int32_t half_x = format_.width / 2, half_y = format_.height / 2;
    for (int32_t y = 0; y < format_.height; ++y) {
      uint8_t* row = pixels_.data() + size_t(y) * format_.bytes_per_line;
      for (int32_t x = 0; x < format_.width; ++x) {
        uint8_t* bgr = row + 3 * x;
        const uint8_t counter = uint8_t(count);
        if (x < half_x) {
          bgr[0] = y < half_y ? 0 : 255;
          bgr[1] = 0;
          bgr[2] = y < half_y ? 255 : 0;
        } else {
          bgr[0] = bgr[1] = bgr[2] = counter;
        }
      }
    }
  }

  std::vector<uint8_t> pixels_;
  std::mutex mutex_;
  std::condition_variable stop_wait_;
  bool stopped_ = false;
  std::chrono::steady_clock::time_point due_;
  uint32_t count_ = 0;
};

}  // namespace

std::unique_ptr<FrameSource> make_test_camera(int32_t number) { return std::make_unique<SyntheticCamera>(number); }

}  // namespace qel
