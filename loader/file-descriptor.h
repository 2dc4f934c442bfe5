// file-descriptor.h: the one owner of an open file descriptor: it closes on every way out.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <utility>

namespace qel {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { close(); }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }

  int get() const { return fd_; }
  bool is_open() const { return fd_ >= 0; }
  // Closes; answers 0, or the OS's reason when the close reports a failure (a file system that
  // writes late reports a failed write here). An interrupted close has closed on Linux.
  int close() {
    int reason = fd_ >= 0 && ::close(fd_) != 0 && errno != EINTR ? errno : 0;
    fd_ = -1;
    return reason;
  }

 private:
  int fd_;
};

}  // namespace qel
