// camera-test.cpp: the camera's capture below the face, without a device: enumeration and
// streaming against a scripted V4L2 device, the hand-off of frames between the capture thread
// and the GUI thread, and the test camera through the same thread. Built a second time under
// ThreadSanitizer (camera-tsan).
#include <gtest/gtest.h>
#include <linux/videodev2.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <thread>

#include "gui/backend-gtk/camera/camera-stream.h"
#include "gui/backend-gtk/camera/frame-source.h"

namespace qel {
namespace {

// A scripted device folder: each node's capabilities, card and failures; its descriptors are
// pipes with a byte waiting, so a stream's poll always finds a frame.
class ScriptedDevices final : public VideoDevices {
 public:
  struct Node {
    uint32_t capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_STREAMING;
    std::string card = "Scripted";
    int open_errno = 0;
    bool streamon_fails = false;
    uint32_t width = 8, height = 4;
    uint32_t bytes_used = 0;  // what a dequeued buffer holds; 0: its whole length
  };
  std::map<std::string, Node> script;
  int listed = 0;
  std::vector<uint8_t> frame;  // the one mmap'd buffer's bytes

  bool nodes(std::vector<std::string>& paths) override {
    ++listed;
    for (const auto& [path, node] : script) paths.push_back(path);
    return true;
  }
  int open(const std::string& path) override {
    const Node& node = script.at(path);
    if (node.open_errno) {
      errno = node.open_errno;
      return -1;
    }
    int ends[2];
    if (::pipe(ends) != 0) return -1;
    [[maybe_unused]] const ssize_t written = ::write(ends[1], "x", 1);
    writers_[ends[0]] = ends[1];
    opened_[ends[0]] = &node;
    return ends[0];
  }
  void close(int fd) override {
    ::close(writers_[fd]);
    ::close(fd);
    opened_.erase(fd);
  }
  int ioctl(int fd, unsigned long request, void* argument) override {
    const Node& node = *opened_.at(fd);
    switch (request) {
      case VIDIOC_QUERYCAP: {
        auto* capability = static_cast<v4l2_capability*>(argument);
        capability->capabilities = node.capabilities;
        std::strncpy(reinterpret_cast<char*>(capability->card), node.card.c_str(), sizeof capability->card);
        return 0;
      }
      case VIDIOC_G_FMT:
      case VIDIOC_S_FMT: {
        auto& pix = static_cast<v4l2_format*>(argument)->fmt.pix;
        pix.width = node.width;
        pix.height = node.height;
        pix.bytesperline = 3 * node.width;
        return 0;
      }
      case VIDIOC_REQBUFS: static_cast<v4l2_requestbuffers*>(argument)->count = 1; return 0;
      case VIDIOC_QUERYBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        frame.assign(size_t(3) * node.width * node.height, 0);
        buffer->length = uint32_t(frame.size());
        return 0;
      }
      case VIDIOC_QBUF: return 0;
      case VIDIOC_DQBUF: {
        auto* buffer = static_cast<v4l2_buffer*>(argument);
        buffer->index = 0;
        buffer->bytesused = node.bytes_used ? node.bytes_used : uint32_t(frame.size());
        return 0;
      }
      case VIDIOC_STREAMON:
        if (!node.streamon_fails) return 0;
        errno = EIO;
        return -1;
      default: return 0;
    }
  }
  void* map(int, size_t, int64_t) override { return frame.data(); }
  void unmap(void*, size_t) override {}

 private:
  std::map<int, int> writers_;
  std::map<int, const Node*> opened_;
};

PrintLine collect(std::vector<std::string>& lines) {
  return [&lines](const std::string& line) { lines.push_back(line); };
}

// QEL_FAKE_CAMERA unset (or set) for one test.
class FakeCameraVariable {
 public:
  explicit FakeCameraVariable(const char* value) {
    if (const char* old = std::getenv("QEL_FAKE_CAMERA")) old_ = old;
    if (value) ::setenv("QEL_FAKE_CAMERA", value, 1);
    else ::unsetenv("QEL_FAKE_CAMERA");
  }
  ~FakeCameraVariable() {
    if (old_.empty()) ::unsetenv("QEL_FAKE_CAMERA");
    else ::setenv("QEL_FAKE_CAMERA", old_.c_str(), 1);
  }

 private:
  std::string old_;
};

TEST(CameraDevices, OnlyNodesThatCaptureVideoAreCameras) {
  FakeCameraVariable unset(nullptr);
  ScriptedDevices devices;
  devices.script["/dev/video0"].card = "Front";
  devices.script["/dev/video1"].capabilities = V4L2_CAP_META_CAPTURE | V4L2_CAP_STREAMING;
  devices.script["/dev/video2"].capabilities = V4L2_CAP_VIDEO_CAPTURE | V4L2_CAP_DEVICE_CAPS;  // device_caps 0
  devices.script["/dev/video3"].open_errno = EACCES;
  devices.script["/dev/video4"].card = "Back";
  std::vector<CameraDevice> found;
  std::vector<std::string> lines;
  ASSERT_TRUE(enumerate_cameras(devices, found, collect(lines)));
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[0].name, "Front");
  EXPECT_EQ(found[1].node, "/dev/video4");
  EXPECT_TRUE(lines.empty());

  ScriptedDevices none;
  found.clear();
  EXPECT_FALSE(enumerate_cameras(none, found, collect(lines)));
  EXPECT_EQ(lines, std::vector<std::string>{"No video capture hardware"});
}

TEST(CameraDevices, TestCamerasLookAtNoNode) {
  ScriptedDevices devices;
  devices.script["/dev/video0"];
  std::vector<CameraDevice> found;
  std::vector<std::string> lines;
  {
    FakeCameraVariable two("2");
    ASSERT_TRUE(enumerate_cameras(devices, found, collect(lines)));
  }
  ASSERT_EQ(found.size(), 2u);
  EXPECT_EQ(found[1].name, "Qel Test Camera 2");
  EXPECT_EQ(devices.listed, 0);
  FakeCameraVariable zero("0");
  found.clear();
  EXPECT_FALSE(enumerate_cameras(devices, found, collect(lines)));
  EXPECT_EQ(lines, std::vector<std::string>{"No video capture hardware"});
}

TEST(CameraDevices, DevicesThatCannotPreview) {
  ScriptedDevices devices;
  devices.script["/dev/video0"].streamon_fails = true;
  devices.script["/dev/video1"].open_errno = EBUSY;
  std::vector<std::string> lines;
  EXPECT_EQ(open_camera(devices, {"A", "/dev/video0", 0}, collect(lines)), nullptr);
  EXPECT_EQ(open_camera(devices, {"B", "/dev/video1", 0}, collect(lines)), nullptr);
  EXPECT_EQ(lines, (std::vector<std::string>{"This device cannot preview!",
                                             "Error " + std::to_string(EBUSY) + ": Cannot add videocap to filtergraph"}));
}

// A frame larger than the buffer fills the buffer and nothing past it; a shorter one only its
// whole rows.
TEST(CameraHandoff, RowsAtTheirStrideAndNoMoreThanTheBuffer) {
  const int32_t width = 2, height = 2, stride = 8;
  std::vector<uint8_t> frame(stride * 3, 0);  // a third row the buffer has no room for
  frame[0] = 1, frame[1] = 2, frame[2] = 3;              // row 0, pixel 0: b g r
  frame[stride + 3] = 9, frame[stride + 5] = 7;          // row 1, pixel 1
  std::vector<uint32_t> into(width * height + 1, 0xDEADBEEF);
  EXPECT_EQ(widen_rows(frame, width, height, stride, into.data()), 2);
  EXPECT_EQ(into[0], 0xFF030201u);
  EXPECT_EQ(into[3], 0xFF070009u);
  EXPECT_EQ(into[4], 0xDEADBEEFu);
  EXPECT_EQ(widen_rows(std::span(frame).first(stride + 5), width, height, stride, into.data()), 1);
}

// The last pixel of a row ends the frame: nothing past it is read (the sanitizer build checks).
TEST(CameraHandoff, TheLastPixelOfTheFrameIsWidenedAlone) {
  const std::vector<uint8_t> frame{1, 2, 3, 4, 5, 6, 7, 8, 9};
  std::vector<uint32_t> into(3);
  EXPECT_EQ(widen_rows(frame, 3, 1, 9, into.data()), 1);
  EXPECT_EQ(into, (std::vector<uint32_t>{0xFF030201u, 0xFF060504u, 0xFF090807u}));
}

// Buffers are reused with an earlier frame's words in them: the rows a short frame lacks are
// still transparent black.
TEST(CameraHandoff, AShortFrameInAReusedBufferLeavesItsMissingRowsBlack) {
  const int32_t width = 128, height = 128, stride = 3 * width;  // words enough to be reused
  FrameHandoff handoff(width, height);
  const std::vector<uint8_t> full(size_t(stride) * height, 255);
  auto deliver = [&](std::span<const uint8_t> frame) {
    handoff.want();
    EXPECT_TRUE(handoff.offer(frame, stride));
    EXPECT_TRUE(handoff.withdraw());
    return handoff.take();
  };
  { const PixelWords white = deliver(full); }  // its words are free for the next buffer
  deliver(full);
  const PixelWords short_frame = deliver(std::span(full).first(stride));
  ASSERT_EQ(short_frame.size(), size_t(width) * height);
  EXPECT_EQ(short_frame[0], 0xFFFFFFFFu);
  EXPECT_EQ(short_frame[width], 0u);
  EXPECT_EQ(short_frame[short_frame.size() - 1], 0u);
}

TEST(CameraHandoff, FramesGoOnlyWhenWanted) {
  FrameHandoff handoff(2, 1);
  const std::vector<uint8_t> frame{255, 0, 0, 0, 0, 255};
  EXPECT_FALSE(handoff.offer(frame, 6));
  EXPECT_EQ(handoff.state(), kFrameIdle);
  handoff.want();
  EXPECT_TRUE(handoff.offer(frame, 6));
  EXPECT_EQ(handoff.state(), kFrameReady);
  EXPECT_FALSE(handoff.offer(frame, 6));  // one frame per wish
  EXPECT_TRUE(handoff.withdraw());
  const PixelWords words = handoff.take();
  ASSERT_EQ(words.size(), 2u);
  EXPECT_EQ(words[0], 0xFF0000FFu);
  EXPECT_EQ(words[1], 0xFFFF0000u);
  EXPECT_EQ(handoff.state(), kFrameIdle);
  handoff.want();
  EXPECT_FALSE(handoff.withdraw());
  EXPECT_EQ(handoff.state(), kFrameIdle);
}

// The scripted device streams through the capture thread: its frames, larger than the buffer,
// reach the GUI side as width x height words.
TEST(CameraStreams, ADeviceStreamsThroughTheThread) {
  ScriptedDevices devices;
  ScriptedDevices::Node& node = devices.script["/dev/video0"];
  node.bytes_used = 3 * 8 * 4 + 100;  // more than the buffer holds (clamped to its length)
  std::vector<std::string> lines;
  std::unique_ptr<FrameSource> source = open_camera(devices, {"A", "/dev/video0", 0}, collect(lines));
  ASSERT_NE(source, nullptr);
  devices.frame[0] = 200;  // blue of the top-left pixel
  std::atomic<int> handed{0};
  CameraStream stream(std::move(source), [&](bool given) { handed += given; });
  stream.handoff().want();
  for (int k = 0; k < 500 && stream.handoff().state() != kFrameReady; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(2));
  ASSERT_TRUE(stream.handoff().withdraw());
  const PixelWords words = stream.handoff().take();
  EXPECT_EQ(words.size(), 8u * 4u);
  EXPECT_EQ(words[0], 0xFF0000C8u);
}

// The test camera's quarters through the thread and the hand-off: red top-left, blue
// bottom-left, whatever the stride.
TEST(CameraStreams, TheTestCamerasQuartersKeepTheirPlaces) {
  for (int32_t number : {1, 2}) {
    CameraStream stream(make_test_camera(number), [](bool) {});
    const FrameFormat format = stream.format();
    EXPECT_EQ(format.width, number == 1 ? 320 : 200);
    EXPECT_GT(format.bytes_per_line, 4 * format.width);
    stream.handoff().want();
    for (int k = 0; k < 300 && stream.handoff().state() != kFrameReady; ++k) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_TRUE(stream.handoff().withdraw());
    const PixelWords words = stream.handoff().take();
    EXPECT_EQ(words[0], 0xFFFF0000u);
    EXPECT_EQ(words[size_t(format.height - 1) * format.width], 0xFF0000FFu);
  }
}

// Streams opened and closed while frames are wanted, taken and withdrawn: every stop waits out
// its thread (ThreadSanitizer sees the hand-off's ordering).
TEST(CameraStreams, ManyReselectsWhileStreaming) {
  std::atomic<int> told{0};
  for (int k = 0; k < 200; ++k) {
    CameraStream stream(make_test_camera(1 + k % 2), [&](bool) { ++told; });
    stream.handoff().want();
    if (k % 10 == 0) {
      while (stream.handoff().state() != kFrameReady) std::this_thread::sleep_for(std::chrono::milliseconds(1));
      stream.handoff().take();
    } else if (stream.handoff().withdraw()) {
      stream.handoff().take();
    }
    std::vector<uint32_t> preview;
    stream.latest(preview);
  }
  EXPECT_GE(told.load(), 20);
}

}  // namespace
}  // namespace qel
