// frame-source.h: where a camera's frames come from: a V4L2 device streaming through mmap'd
// buffers, or the synthetic test camera. Frames are BGR24 rows, top row first, each row at the
// source's stride.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "gui/backend-gtk/camera/video-devices.h"

namespace qel {

struct FrameFormat {
  int32_t width = 0, height = 0;
  int32_t bytes_per_line = 0;  // the stride of a row, at least 3 x width
};

class FrameSource {
 public:
  virtual ~FrameSource() = default;
  const FrameFormat& format() const { return format_; }
  // Waits for the next frame; false once stopped (or when the device broke). The frame stays valid
  // until the next call. Called by the capture thread alone.
  virtual bool next(std::span<const uint8_t>& frame) = 0;
  // Makes a waiting next() answer false, now and from then on. Any thread.
  virtual void stop() = 0;

 protected:
  FrameFormat format_;
};

// A camera the enumeration found: its name, and its node (empty for a test camera, whose number
// is then `test_number`).
struct CameraDevice {
  std::string name;
  std::string node;
  int32_t test_number = 0;
};

// The lines the camera writes: warnings, which go to standard error (never into a script's output).
using PrintLine = std::function<void(const std::string& line)>;

// The cameras there are. With QEL_FAKE_CAMERA=n set, n test cameras "Qel Test Camera 1" ... n and
// no node is looked at; otherwise every video node whose device captures video (metadata nodes
// are not), named by its card. Prints "No video capture hardware" when there is none and "Error
// Creating Device Enumerator" when the device folder cannot be read; false then.
bool enumerate_cameras(VideoDevices& devices, std::vector<CameraDevice>& found, const PrintLine& print);

// The device streaming (BGR24 in mmap'd buffers); null after printing why not: "Error <errno>:
// Cannot add videocap to filtergraph" for a node that will not open, "This device cannot
// preview!" when the format or the stream is refused.
std::unique_ptr<FrameSource> open_camera(VideoDevices& devices, const CameraDevice& camera, const PrintLine& print);

// The test camera n: odd ones 320x240, even ones 200x200, rows padded to a stride wider than
// 4 x width, 30 frames a second: the top-left quarter red, the bottom-left quarter blue, a frame
// counter elsewhere (its low byte in each channel).
std::unique_ptr<FrameSource> make_test_camera(int32_t number);

}  // namespace qel
