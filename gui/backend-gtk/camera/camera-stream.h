// camera-stream.h: one open camera's capture: its frame source, the thread that reads it (one
// per open camera), the hand-off of wanted frames and the latest frame for the preview.
//
// The capture thread touches nothing but the source, the hand-off, the preview's back buffer
// and `told` (which posts to the GUI thread); never a language value, never the toolkit. The
// stream stops its source and joins its thread before anything of it is freed.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "gui/backend-gtk/camera/frame-handoff.h"
#include "gui/backend-gtk/camera/frame-source.h"

namespace qel {

class CameraStream {
 public:
  // Called on the capture thread after each frame: whether a wanted frame was handed over.
  using Told = std::function<void(bool handed)>;

  CameraStream(std::unique_ptr<FrameSource> source, Told told);
  ~CameraStream();
  CameraStream(const CameraStream&) = delete;
  CameraStream& operator=(const CameraStream&) = delete;

  const FrameFormat& format() const { return format_; }
  FrameHandoff& handoff() { return handoff_; }

  // GUI thread: the latest frame's pixel words (width x height), when a newer one came since
  // the last call; false otherwise.
  bool latest(std::vector<uint32_t>& pixels);

 private:
  void capture();

  std::unique_ptr<FrameSource> source_;
  FrameFormat format_;
  FrameHandoff handoff_;
  Told told_;
  std::mutex preview_mutex_;
  std::vector<uint32_t> back_, fresh_;  // written by the capture thread; fresh_ swapped out under the mutex
  bool fresh_new_ = false;
  std::thread thread_;
};

}  // namespace qel
