// xvfb-server.h: an X server of a test's or a benchmark's own: Xvfb on a display it picks itself,
// 1280x800 at 24 bits, no TCP; it goes when its owner goes, however the owner ends.
#pragma once

#include <sys/types.h>

#include <string>

namespace qel::cases {

class XvfbServer {
 public:
  XvfbServer() = default;
  ~XvfbServer();
  XvfbServer(const XvfbServer&) = delete;
  XvfbServer& operator=(const XvfbServer&) = delete;
  // Starts the server; false when it did not come up within a minute (a loaded machine may take
  // many seconds).
  bool start();
  void stop();
  // ":N" once started.
  const std::string& display() const { return display_; }

 private:
  pid_t pid_ = -1;
  std::string display_;
};

}  // namespace qel::cases
