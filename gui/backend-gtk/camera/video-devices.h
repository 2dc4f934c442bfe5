// video-devices.h: the calls of V4L2 the camera makes, behind a small interface: the system's
// (through libv4l2, which converts what a driver sends into the format asked for), or a scripted
// fake in tests, so everything above runs without a device.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace qel {

class VideoDevices {
 public:
  virtual ~VideoDevices() = default;
  // The video nodes (/dev/video0 ...) in the order of their numbers; false when the device folder
  // cannot be read.
  virtual bool nodes(std::vector<std::string>& paths) = 0;
  // A descriptor, or -1 with errno set.
  virtual int open(const std::string& path) = 0;
  virtual void close(int fd) = 0;
  // -1 with errno set on failure.
  virtual int ioctl(int fd, unsigned long request, void* argument) = 0;
  // The buffer's mapping; null on failure.
  virtual void* map(int fd, size_t length, int64_t offset) = 0;
  virtual void unmap(void* start, size_t length) = 0;
};

// The system's devices. libv4l2 is loaded when a device is first opened: listing the nodes needs
// no library; without libv4l2 a node does not open (ENOENT).
VideoDevices& system_video_devices();

}  // namespace qel
