// file-write.cpp: the bytes are made whole first (a mold that raises opens nothing), then
// written with one loop over short counts and EINTR; a failure after the open says why.
#include "loader/file-write.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <optional>

#include "datatypes/series/binary.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/string-convert.h"
#include "datatypes/series/url.h"
#include "evaluator/output-failure.h"
#include "loader/file-open.h"
#include "loader/refinement-integers.h"
#include "runtime/action-entries.h"
#include "runtime/error-raise.h"
#include "runtime/gc-root.h"
#include "runtime/os.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

constexpr char kLineEnd = '\n';

// The mold of a value, made on the value stack and dropped again.
std::string molded_bytes(const Cell& value) {
  Cell* top = value_stack.top;
  std::string bytes = string_to_utf8(call_action(Act::Mold, std::array{value}));
  value_stack.top = top;
  return bytes;
}

// The bytes of the whole write.
std::string write_bytes(const Cell& data, const WriteRefinements& refinements, int64_t limit) {
  if (!refinements.lines) return value_to_bytes(data, limit);
  if (cell_type(data) != Type::block) return value_to_bytes(data, limit) + kLineEnd;
  std::string bytes;
  for (int64_t i = 0; i < block_length(data); ++i) (bytes += value_to_bytes(*block_cell_at(data, i), -1)) += kLineEnd;
  return bytes;
}

// How a write ended: `reason` 0, or the OS's reason for the failure and whether it was the open
// that failed.
struct WriteOutcome {
  int reason = 0;
  bool at_open = false;
};

// The length of the regular file behind the descriptor; none for anything else (a device or a
// pipe has no length to put back).
std::optional<off_t> regular_length(int fd) {
  struct stat status {};
  if (::fstat(fd, &status) != 0 || !S_ISREG(status.st_mode)) return std::nullopt;
  return status.st_size;
}

// Writes to the file, opened as the refinements ask. An append that fails cuts the file back to
// its length before it, so no part of it stays; a close that reports a failure (a file system
// that writes late) fails the write too.
WriteOutcome write_file(const Cell& file, std::string_view bytes, const WriteRefinements& refinements,
                        std::optional<int32_t> offset) {
  std::string path = file_to_os_path(file);
  int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
  if (refinements.append) flags |= O_APPEND;
  else if (!offset) flags |= O_TRUNC;
  FileDescriptor out = open_file(path.c_str(), flags, 0666);
  if (!out.is_open()) return {errno, true};
  std::optional<off_t> length_before = refinements.append ? regular_length(out.get()) : std::nullopt;
  int reason = offset && !refinements.append && ::lseek(out.get(), *offset, SEEK_SET) < 0
                   ? errno
                   : os_write_all(out.get(), bytes.data(), bytes.size());
  if (reason && length_before) (void)::ftruncate(out.get(), *length_before);
  int closed = out.close();
  return {reason ? reason : closed, false};
}

// Raises the error of a failed write: access cannot-open when the destination could not be
// opened, else access cannot-write with the OS's reason.
[[noreturn]] void raise_write_failure(const Cell& destination, const WriteOutcome& outcome) {
  if (outcome.at_open) raise_error(error_id("access", "cannot-open"), destination);
  raise_cannot_write(destination, outcome.reason);
}

}  // namespace

std::string value_to_bytes(const Cell& value, int64_t limit) {
  if (cell_type(value) == Type::string) return string_to_os_bytes(value, limit);
  if (cell_type(value) != Type::binary) return molded_bytes(value);
  const uint8_t* head = binary_head_address(value);
  int64_t length = binary_length(value);
  if (limit > 0 && limit < length) length = limit;
  return {reinterpret_cast<const char*>(head), static_cast<size_t>(length)};
}

void file_write_dispatch(const Cell& file, const Cell& data, const WriteRefinements& refinements) {
  std::optional<int32_t> length = refinement_integer(refinements.part, "part");
  std::optional<int32_t> offset = refinement_offset(refinements.seek);
  if (length && *length < 0) return;
  std::string bytes = write_bytes(data, refinements, length.value_or(-1));
  WriteOutcome outcome;
  if (cell_type(file) == Type::none) {
    flush_output_or_raise();  // what print staged goes out before these bytes
    outcome.reason = os_write_all(STDOUT_FILENO, bytes.data(), bytes.size());
  } else {
    outcome = write_file(file, bytes, refinements, offset);
  }
  if (outcome.reason) raise_write_failure(file, outcome);
}

}  // namespace qel
