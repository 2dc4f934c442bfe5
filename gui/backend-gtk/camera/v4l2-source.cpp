// v4l2-source.cpp: finding the video capture devices, and a device streaming BGR24 frames
// through mmap'd buffers (frame-source.h).
#include <linux/videodev2.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "gui/backend-gtk/camera/frame-source.h"

namespace qel {

namespace {

// Asked for, not promised: the driver answers with its own count, which `map_buffers` uses.
constexpr uint32_t kBufferCount = 4;

// What the device can do: the node's own capabilities when it reports them apart.
uint32_t node_capabilities(const v4l2_capability& capability) {
  // With `V4L2_CAP_DEVICE_CAPS` set, `device_caps` describes this node alone. Otherwise
  // `capabilities` is all there is.
  return capability.capabilities & V4L2_CAP_DEVICE_CAPS ? capability.device_caps : capability.capabilities;
}

class V4l2Source final : public FrameSource {
 public:
  V4l2Source(VideoDevices& devices, int fd) : devices_(devices), fd_(fd) {}

  // Only what `start()` got to is undone. The stream is turned off only if it was turned on, every
  // buffer that was mapped is unmapped, and a pipe end is closed only if the pipe was made (-1
  // otherwise).
  ~V4l2Source() override {
    if (streaming_) {
      v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      devices_.ioctl(fd_, VIDIOC_STREAMOFF, &type);
    }
    for (const Mapped& buffer : buffers_) devices_.unmap(buffer.start, buffer.length);
    devices_.close(fd_);
    if (wake_[0] >= 0) ::close(wake_[0]);
    if (wake_[1] >= 0) ::close(wake_[1]);
  }

  // The format asked for (BGR24, the driver's size), the buffers mapped and queued, the stream on.
  bool start() {
    v4l2_format format{};
    format.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    // Reading the current format first keeps the driver's size. Only the pixel format and field
    // are changed before setting it back.
    if (devices_.ioctl(fd_, VIDIOC_G_FMT, &format) < 0) return false;
    format.fmt.pix.pixelformat = V4L2_PIX_FMT_BGR24;
    format.fmt.pix.field = V4L2_FIELD_NONE;
    // The driver may answer with another pixel format than asked; that counts as refused.
    if (devices_.ioctl(fd_, VIDIOC_S_FMT, &format) < 0 || format.fmt.pix.pixelformat != V4L2_PIX_FMT_BGR24) return false;
    format_.width = int32_t(format.fmt.pix.width);
    format_.height = int32_t(format.fmt.pix.height);
    // A reported stride below a packed row, 0 included, becomes 3 x width: width 640 with 0
    // reported gives 1920.
    format_.bytes_per_line = int32_t(std::max(format.fmt.pix.bytesperline, 3 * format.fmt.pix.width));
    if (format_.width <= 0 || format_.height <= 0 || !map_buffers()) return false;
    v4l2_buf_type type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    if (devices_.ioctl(fd_, VIDIOC_STREAMON, &type) < 0) return false;
    streaming_ = true;
    // The wake pipe is made only after streaming is on. If it fails, `start` answers false and the
    // destructor still turns the stream off.
    return ::pipe(wake_) == 0;
  }

  bool next(std::span<const uint8_t>& frame) override {
    // The previous frame's buffer goes back to the driver only now, because the span handed out
    // pointed into it until this call.
    if (queued_back_ >= 0) requeue(queued_back_);
    queued_back_ = -1;
    while (true) {
      pollfd waits[2] = {{fd_, POLLIN, 0}, {wake_[0], POLLIN, 0}};
      // `poll` waits without a timeout. An interrupted `poll` leaves both `revents` zero, so the
      // loop comes round again.
      if (::poll(waits, 2, -1) < 0 && errno != EINTR) return false;
      // The byte `stop()` wrote is never read, so every later call also sees it and answers false.
      if (waits[1].revents) return false;
      if (!(waits[0].revents & POLLIN)) {
        if (waits[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
        continue;
      }
      v4l2_buffer buffer{};
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      if (devices_.ioctl(fd_, VIDIOC_DQBUF, &buffer) < 0) {
        // The node is opened non-blocking, so `EAGAIN` only means no buffer is filled yet: wait
        // again.
        if (errno == EAGAIN) continue;
        return false;
      }
      if (buffer.index >= buffers_.size()) return false;
      queued_back_ = int32_t(buffer.index);
      const Mapped& mapped = buffers_[buffer.index];
      // The frame's length is the bytes the driver filled, cut to the mapping's length.
      frame = {static_cast<const uint8_t*>(mapped.start), std::min<size_t>(buffer.bytesused, mapped.length)};
      return true;
    }
  }

  void stop() override {
    const char wake = 1;
    // The result of the write is ignored; with no pipe made yet, nothing is written.
    if (wake_[1] >= 0) [[maybe_unused]] const ssize_t written = ::write(wake_[1], &wake, 1);
  }

 private:
  struct Mapped {
    void* start;
    size_t length;
  };

  bool map_buffers() {
    v4l2_requestbuffers request{};
    request.count = kBufferCount;
    request.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    request.memory = V4L2_MEMORY_MMAP;
    // The count read back is what the driver granted; zero buffers cannot stream.
    if (devices_.ioctl(fd_, VIDIOC_REQBUFS, &request) < 0 || request.count == 0) return false;
    for (uint32_t index = 0; index < request.count; ++index) {
      v4l2_buffer buffer{};
      buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
      buffer.memory = V4L2_MEMORY_MMAP;
      buffer.index = index;
      if (devices_.ioctl(fd_, VIDIOC_QUERYBUF, &buffer) < 0) return false;
      void* start = devices_.map(fd_, buffer.length, buffer.m.offset);
      if (!start) return false;
      buffers_.push_back({start, buffer.length});
      // Each buffer is queued as soon as it is mapped. On a failure partway, those already in
      // `buffers_` are unmapped by the destructor.
      if (!requeue(index)) return false;
    }
    return true;
  }

  bool requeue(uint32_t index) {
    v4l2_buffer buffer{};
    buffer.type = V4L2_BUF_TYPE_VIDEO_CAPTURE;
    buffer.memory = V4L2_MEMORY_MMAP;
    buffer.index = index;
    return devices_.ioctl(fd_, VIDIOC_QBUF, &buffer) == 0;
  }

  VideoDevices& devices_;
  int fd_;
  int wake_[2] = {-1, -1};  // stop() writes to it, a waiting next() sees it
  std::vector<Mapped> buffers_;
  int32_t queued_back_ = -1;  // the buffer handed out last, queued again at the next call
  bool streaming_ = false;
};

}  // namespace

bool enumerate_cameras(VideoDevices& devices, std::vector<CameraDevice>& found, const PrintLine& print) {
  // A value that is no number, or 0, gives no test cameras, and so the "No video capture hardware"
  // line below.
  if (const char* fake = std::getenv("QEL_FAKE_CAMERA")) {
    const int count = std::atoi(fake);
    for (int number = 1; number <= count; ++number) found.push_back({"Qel Test Camera " + std::to_string(number), {}, number});
  } else {
    std::vector<std::string> nodes;
    if (!devices.nodes(nodes)) {
      print("Error Creating Device Enumerator");
      return false;
    }
    for (const std::string& node : nodes) {
      const int fd = devices.open(node);
      // A node that will not open is skipped without a line printed.
      if (fd < 0) continue;
      v4l2_capability capability{};
      // `card` is a fixed array that need not end in a NUL, so its length is bounded by `strnlen`.
      if (devices.ioctl(fd, VIDIOC_QUERYCAP, &capability) == 0 && (node_capabilities(capability) & V4L2_CAP_VIDEO_CAPTURE))
        found.push_back({std::string(reinterpret_cast<const char*>(capability.card), strnlen(reinterpret_cast<const char*>(capability.card), sizeof capability.card)), node, 0});
      devices.close(fd);
    }
  }
  // `found` is only appended to, never cleared, so cameras already in it count here too.
  if (!found.empty()) return true;
  print("No video capture hardware");
  return false;
}

std::unique_ptr<FrameSource> open_camera(VideoDevices& devices, const CameraDevice& camera, const PrintLine& print) {
  // An empty node marks a test camera, which needs no device at all.
  if (camera.node.empty()) return make_test_camera(camera.test_number);
  const int fd = devices.open(camera.node);
  if (fd < 0) {
    // `errno` is still the one the failed open set.
    print("Error " + std::to_string(errno) + ": Cannot add videocap to filtergraph");
    return nullptr;
  }
  auto source = std::make_unique<V4l2Source>(devices, fd);
  // When `start` fails, the source is destroyed here, and its destructor closes the descriptor.
  if (source->start()) return source;
  print("This device cannot preview!");
  return nullptr;
}

}  // namespace qel
