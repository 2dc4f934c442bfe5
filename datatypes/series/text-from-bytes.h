// text-from-bytes.h: a file's (or a body's) bytes as text: one string, or a block of lines.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "runtime/cell.h"

namespace qel {

// string-from-utf8-bytes: a new string! of UTF-8 bytes, a leading byte-order mark skipped, CR LF
// and a lone CR read as LF. Bytes ill-formed, or a sequence cut short by the end, raise access
// invalid-utf8 with those bytes.
Cell string_from_utf8_bytes(std::span<const uint8_t> bytes);

// bytes-to-lines: a new block! of the lines as strings, split where string_from_utf8_bytes puts a
// LF: at each CR LF, LF or lone CR; bytes after the last line end form a last line (a leading
// byte-order mark alone forms none); ending with a line end adds no empty line. Each line's UTF-8 is checked as string_from_utf8_bytes does; a
// byte-order mark is skipped only where it starts the bytes, as the text read skips it.
Cell bytes_to_lines(std::span<const uint8_t> bytes);

// The lines of bytes that come in pieces (a file read a step at a time), split as bytes_to_lines
// splits them whole: a line cut by the end of a piece is carried into the next, a CR ending one
// piece pairs with a LF starting the next. The block is the caller's (rooted) and takes each
// line as it ends; finish takes the last line when the bytes do not end with a line end.
class LineSplitter {
 public:
  explicit LineSplitter(Cell& block) : block_(block) {}
  void feed(std::span<const uint8_t> bytes);
  void finish();

 private:
  void take_line(std::span<const uint8_t> line);
  // Adds to the line carried; a line longer than memory allows raises no-memory.
  void carry(std::span<const uint8_t> bytes);
  Cell& block_;
  std::vector<uint8_t> carried_;  // the start of a line a later piece ends
  bool after_return_ = false;     // the last line ended with CR: a LF next is part of that end
  bool taken_first_ = false;      // a line was taken: the input's leading byte-order mark is past
};

// What a read answers for bytes: a binary! of them, else with `lines` their lines, else their
// text (binary wins over lines).
Cell value_from_bytes(std::span<const uint8_t> bytes, bool binary, bool lines);

// A new string! of text the OS hands out (arguments, system names) where nothing must fail:
// bytes that are no UTF-8 become U+FFFD.
Cell string_from_os_text(std::string_view text);

}  // namespace qel
