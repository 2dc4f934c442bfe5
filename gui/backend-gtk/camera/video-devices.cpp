// video-devices.cpp: the system's video devices through libv4l2 (video-devices.h).
#include "gui/backend-gtk/camera/video-devices.h"

#include <dirent.h>
#include <fcntl.h>
#include <libv4l2.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "runtime/shared-library.h"

namespace qel {

namespace {

// Pointers with the signatures of libv4l2's own functions. The table below names them in the order
// of these fields.
struct V4l2Functions {
  decltype(&::v4l2_open) v4l2_open;
  decltype(&::v4l2_close) v4l2_close;
  decltype(&::v4l2_ioctl) v4l2_ioctl;
  decltype(&::v4l2_mmap) v4l2_mmap;
  decltype(&::v4l2_munmap) v4l2_munmap;
};
V4l2Functions libv4l2;
SharedLibraryTable<V4l2Functions> v4l2_library("libv4l2.so.0", libv4l2,
                                              {"v4l2_open", "v4l2_close", "v4l2_ioctl", "v4l2_mmap", "v4l2_munmap"});

// The number of a node's name ("video12" is 12), or -1 for a name that is no video node.
int node_number(const char* name) {
  // Needs "video" followed by something: "video" alone gives -1.
  if (std::strncmp(name, "video", 5) != 0 || name[5] == '\0') return -1;
  char* end = nullptr;
  const long number = std::strtol(name + 5, &end, 10);
  // Trailing characters or a sign fail it: "video1a" and "video-1" both give -1.
  return *end == '\0' && number >= 0 ? int(number) : -1;
}

class SystemVideoDevices final : public VideoDevices {
 public:
  bool nodes(std::vector<std::string>& paths) override {
    DIR* folder = ::opendir("/dev");
    if (!folder) return false;
    std::vector<std::pair<int, std::string>> found;
    while (const dirent* entry = ::readdir(folder))
      if (const int number = node_number(entry->d_name); number >= 0) found.emplace_back(number, std::string("/dev/") + entry->d_name);
    ::closedir(folder);
    // Sorting pairs by number puts video2 before video10, which sorting by name would not.
    std::sort(found.begin(), found.end());
    for (auto& [number, path] : found) paths.push_back(std::move(path));
    return true;
  }

  int open(const std::string& path) override {
    // Without the library, `open` fails as a missing node would, with `errno` set for the caller's
    // message.
    if (!v4l2_library.loaded()) {
      errno = ENOENT;
      return -1;
    }
    // `O_NONBLOCK` is why dequeuing a buffer can answer `EAGAIN`.
    return libv4l2.v4l2_open(path.c_str(), O_RDWR | O_NONBLOCK);
  }

  void close(int fd) override { libv4l2.v4l2_close(fd); }

  int ioctl(int fd, unsigned long request, void* argument) override {
    int result;
    // An ioctl interrupted by a signal is retried until it completes or fails otherwise.
    do result = libv4l2.v4l2_ioctl(fd, request, argument);
    while (result == -1 && errno == EINTR);
    return result;
  }

  void* map(int fd, size_t length, int64_t offset) override {
    void* start = libv4l2.v4l2_mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    return start == MAP_FAILED ? nullptr : start;
  }

  void unmap(void* start, size_t length) override { libv4l2.v4l2_munmap(start, length); }
};

}  // namespace

VideoDevices& system_video_devices() {
  // A function-local static, built on the first call and shared by every caller.
  static SystemVideoDevices devices;
  return devices;
}

}  // namespace qel
