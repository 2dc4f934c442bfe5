// file-open.cpp: a FIFO is opened without blocking and its other end awaited beside the interrupt
// pipe; anything else is one open(2), as it always was.
#include "loader/file-open.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>

#include <cerrno>

#include "runtime/interrupt.h"

namespace qel {

namespace {

// How often a writer asks again whether a reader has come: no event tells it.
constexpr int kReaderPollMilliseconds = 50;

bool is_fifo(const char* path) {
  struct stat info {};
  return ::stat(path, &info) == 0 && S_ISFIFO(info.st_mode);
}

// Opened with O_NONBLOCK, a reader's open does not wait; a writer's fails with ENXIO until a
// reader has the FIFO open, and is tried again until then.
FileDescriptor open_fifo_end(const char* path, int flags, mode_t mode) {
  for (;;) {
    FileDescriptor fifo(::open(path, flags | O_NONBLOCK, mode));
    if (fifo.is_open() || errno != ENXIO || (flags & O_ACCMODE) != O_WRONLY) return fifo;
    wait_ready_or_halt(-1, 0, kReaderPollMilliseconds);
  }
}

// Awaits the FIFO's other end and makes the descriptor block again: a reader waits for a
// writer's bytes or its going (poll reports neither while no writer has come); a writer's open
// already found a reader.
bool await_peer(const FileDescriptor& fifo, int flags) {
  if ((flags & O_ACCMODE) == O_RDONLY) wait_ready_or_halt(fifo.get(), POLLIN);
  const int status = ::fcntl(fifo.get(), F_GETFL);
  return status >= 0 && ::fcntl(fifo.get(), F_SETFL, status & ~O_NONBLOCK) == 0;
}

}  // namespace

FileDescriptor open_file(const char* path, int flags, mode_t mode) {
  if (!is_fifo(path)) return FileDescriptor(::open(path, flags, mode));
  FileDescriptor fifo = open_fifo_end(path, flags, mode);
  if (fifo.is_open() && !await_peer(fifo, flags)) fifo.close();
  return fifo;
}

}  // namespace qel
