// camera-face.h: the camera face on GTK: the cameras found in its `data`, the one `selected`
// streaming on a capture thread of its own, its latest frame painted letterboxed in the face's
// container, the first frame into its `image`, and to-image's grab of the next frame.
//
// Frames reach the GUI thread as posts carrying the view and the stream's generation: a post
// for a stream that has gone (closed, another device selected) finds another generation or no
// camera, and is dropped. A stream is stopped and its thread joined before it is freed.
#pragma once

#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "gui/backend-gtk/camera/camera-stream.h"
#include "runtime/cell.h"

namespace qel {

struct GtkState;
struct FaceView;

struct Camera {
  std::vector<CameraDevice> devices;
  std::unique_ptr<CameraStream> stream;
  int64_t selected = 0;     // the device streaming, 1-based; 0: none
  uint32_t generation = 0;  // of the stream, which posts carry
  bool grabbing = false;    // a grab waits for the next frame: deliveries leave it alone
  std::vector<uint32_t> preview;  // the latest frame painted
  bool has_preview = false;
};

class Cameras {
 public:
  Camera* find(uint32_t view);
  Camera& make(uint32_t view);
  // Stops the camera's stream (its thread ends) and frees it.
  void close(uint32_t view);
  void close_all();

 private:
  std::unordered_map<uint32_t, std::unique_ptr<Camera>> cameras_;
};

// At the face's creation, before its facets are applied: the cameras into `data`.
void open_camera_face(GtkState& state, const FaceView& view, const Cell& face);

// The face's `selected` now: another device started (access cannot-open for an integer past the
// list), or, for anything but an integer, none streaming.
void select_camera(GtkState& state, const FaceView& view, const Cell& face);

// The GUI thread's side of a post: the preview painted again, and a ready frame into `image`
// when that is none.
void camera_frame_posted(GtkState& state, uint32_t view, uint32_t generation);

// The preview, letterboxed in the container's pixels.
void paint_camera(GtkState& state, uint32_t view, void* cairo, int32_t width, int32_t height);

// to-image of a camera face: its next frame (passes of the event loop run while it waits, at most
// 3 seconds); none without a stream, after the wait, or when the camera closed meanwhile.
Cell grab_camera_frame(GtkState& state, const Cell& face);

}  // namespace qel
