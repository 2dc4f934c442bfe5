// file-read.cpp: the refinements checked and mapped onto a byte range, the bytes read, then
// made into the value asked for.
#include "loader/file-read.h"

#include <optional>

#include "datatypes/series/binary.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/text-from-bytes.h"
#include "datatypes/series/url.h"
#include "loader/dir-listing.h"
#include "loader/refinement-integers.h"
#include "runtime/error-raise.h"
#include "runtime/gc-root.h"

namespace qel {

namespace {

ByteRange read_range(const ReadRefinements& refinements) {
  std::optional<int32_t> length = refinement_integer(refinements.part, "part");
  std::optional<int32_t> offset = refinement_offset(refinements.seek);
  ByteRange range{static_cast<uint64_t>(offset.value_or(0)), std::nullopt};
  if (length && *length >= 0) range.length = static_cast<uint64_t>(*length);
  return range;
}

// Reads the file's bytes in range into the sink, or raises why they cannot be had.
void read_or_raise(const Cell& file, ByteRange range, ByteSink& sink) {
  switch (read_file_bytes(file_to_os_path(file).c_str(), range, file_read_cap, sink)) {
    case ReadStatus::ok: return;
    case ReadStatus::cannot_open: raise_error(error_id("access", "cannot-open"), file);
    case ReadStatus::too_large: raise_error(error_id("internal", "limit-hit"), file);
  }
}

// The bytes read into the binary! given back, with no second copy.
Cell read_binary(const Cell& file, ByteRange range) {
  GcRoot<Cell> binary;
  binary_make_at(*binary, 0);
  SeriesTailBytes sink(binary->w2);
  read_or_raise(file, range, sink);
  return *binary;
}

// The lines, split as the bytes come: the file is never held whole beside its lines.
Cell read_lines(const Cell& file, ByteRange range) {
  GcRoot<Cell> lines;
  block_make_at(*lines, 0);
  LineSplitter splitter(*lines);
  DrainedBytes sink([&splitter](std::span<const uint8_t> piece) { splitter.feed(piece); });
  read_or_raise(file, range, sink);
  sink.finish();
  splitter.finish();
  return *lines;
}

Cell read_text(const Cell& file, ByteRange range) {
  HeldBytes sink;
  read_or_raise(file, range, sink);
  return string_from_utf8_bytes(sink.bytes());
}

}  // namespace

Cell file_read_dispatch(const Cell& file, const ReadRefinements& refinements) {
  if (dir_name(file)) return os_read_dir(file);
  ByteRange range = read_range(refinements);
  if (refinements.binary) return read_binary(file, range);
  return refinements.lines ? read_lines(file, range) : read_text(file, range);
}

}  // namespace qel
