// file-open.h: opening a file by its path as open(2) does, except that the wait for a FIFO's
// other end is one Ctrl+C ends.
#pragma once

#include <sys/types.h>

#include "loader/file-descriptor.h"

namespace qel {

// Opens the path with the flags (O_CLOEXEC is the caller's to give) and the mode for a file it
// makes. A FIFO waits for its other end as open(2) would, a reader for a writer that comes (its
// first bytes, or its going) and a writer for a reader, but Ctrl+C's halt ends the wait by
// unwinding to the console's catch. The descriptor blocks as open(2)'s would; not open on
// failure, errno saying why.
FileDescriptor open_file(const char* path, int flags, mode_t mode = 0);

}  // namespace qel
