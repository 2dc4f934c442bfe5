// text-from-bytes.cpp: both loads go through the checked UTF-8 loader, so a cut-short tail is
// an error and never silently dropped.
#include "datatypes/series/text-from-bytes.h"

#include <algorithm>
#include <string>

#include "datatypes/series/binary.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/string-load.h"
#include "datatypes/series/utf8-load.h"
#include "runtime/console-input.h"
#include "runtime/gc-root.h"
#include "runtime/memory.h"
#include "runtime/text/byte-vectors.h"
#include "runtime/text/string-core.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

constexpr uint8_t kLineFeed = 0x0A;
constexpr uint8_t kReturn = 0x0D;

bool is_line_end_byte(uint8_t byte) { return byte == kLineFeed || byte == kReturn; }

// The first LF or CR of the bytes, or their end: sixteen bytes a step.
std::span<const uint8_t>::iterator line_end_in(std::span<const uint8_t> bytes) {
  const Bytes16 feed = splat_bytes16(kLineFeed), ret = splat_bytes16(kReturn);
  const uint8_t* end = bytes.data() + bytes.size();
  const uint8_t* found = find_byte_if(
      bytes.data(), end, [&](Bytes16 b) { return equal_mask(b, feed) | equal_mask(b, ret); }, is_line_end_byte);
  return bytes.begin() + (found - bytes.data());
}

Cell load_text(std::span<const uint8_t> bytes, bool fold_line_ends, bool keep_bom) {
  size_t remainder = 0;
  NodeId node = string_load_utf8(bytes, 0, &remainder, fold_line_ends, keep_bom);
  if (remainder) raise_invalid_utf8(bytes.last(remainder));
  return string_value(node);
}

}  // namespace

Cell string_from_utf8_bytes(std::span<const uint8_t> bytes) { return load_text(bytes, true, false); }

void LineSplitter::take_line(std::span<const uint8_t> line) {
  // Only the first line starts the input: a byte-order mark starting a later one is its text.
  GcRoot<Cell> text(load_text(line, false, taken_first_));
  taken_first_ = true;
  block_append_copy(block_, *text);
}

void LineSplitter::carry(std::span<const uint8_t> bytes) {
  no_memory_on_bad_alloc([&] { carried_.insert(carried_.end(), bytes.begin(), bytes.end()); });
}

void LineSplitter::feed(std::span<const uint8_t> bytes) {
  if (after_return_ && !bytes.empty()) {
    after_return_ = false;
    if (bytes.front() == kLineFeed) bytes = bytes.subspan(1);
  }
  for (;;) {
    auto end = line_end_in(bytes);
    if (end == bytes.end()) break;
    std::span<const uint8_t> line = bytes.first(static_cast<size_t>(end - bytes.begin()));
    const uint8_t ending = *end;
    if (carried_.empty()) {
      take_line(line);
    } else {
      carry(line);
      take_line(carried_);
      carried_.clear();
    }
    // The end taken is CR LF, LF or a lone CR, as the text read folds each of them to one LF.
    bytes = bytes.subspan(line.size() + 1);
    if (ending == kReturn) {
      if (bytes.empty()) {
        after_return_ = true;
        return;
      }
      if (bytes.front() == kLineFeed) bytes = bytes.subspan(1);
    }
  }
  carry(bytes);
}

void LineSplitter::finish() {
  // The bytes past the last line end form a last line, unless they are the input's byte-order
  // mark alone: that is no text, and the input holds no line, as an empty one holds none.
  const bool mark_alone = !taken_first_ && carried_.size() == 3 && starts_with_byte_order_mark(carried_);
  if (!carried_.empty() && !mark_alone) take_line(carried_);
  carried_.clear();
}

Cell bytes_to_lines(std::span<const uint8_t> bytes) {
  GcRoot<Cell> block;
  block_make_at(*block, static_cast<int64_t>(std::count_if(bytes.begin(), bytes.end(), is_line_end_byte)) + 1);
  LineSplitter lines(*block);
  lines.feed(bytes);
  lines.finish();
  return *block;
}

Cell value_from_bytes(std::span<const uint8_t> bytes, bool binary, bool lines) {
  if (binary) {
    Cell value = *binary_push_bytes(bytes);
    stack_drop(1);
    return value;
  }
  return lines ? bytes_to_lines(bytes) : string_from_utf8_bytes(bytes);
}

Cell string_from_os_text(std::string_view text) {
  std::string valid = utf8_sanitized({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  GcRoot<Cell> string(string_value(new_text_series(static_cast<int64_t>(valid.size()), 1)));
  string_append_utf8(string->w2, valid);
  return *string;
}

}  // namespace qel
