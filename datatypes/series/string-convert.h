// string-convert.h: the text of a value as UTF-8 or UTF-16, for the OS, file, GUI and codec
// layers.
//
// Each converts the value's text from its index, at most `limit` code points (a negative limit:
// to the tail); with crlf every LF is written as CR LF. A code point above U+10FFFF raises
// script invalid-char. Results are returned or written to the caller's memory: nothing is kept
// in the value.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "runtime/cell.h"

namespace qel {

std::string string_to_utf8(const Cell& value, int64_t limit = -1, bool crlf = false);

// The well-formed UTF-8 of a text for a reader that takes nothing else (the clipboard): each
// lone surrogate as U+FFFD, as printed text shows one; of `limit` code points at most (-1: all).
std::string string_to_well_formed_utf8(const Cell& value, int64_t limit = -1);

// The bytes the OS is given for a text (a file's contents, a pipe, a request): its UTF-8, each
// name byte U+DC80-U+DCFF as the byte it stands for, so text made from OS names writes back as
// they were. Any other surrogate has no such form: script invalid-arg naming the value.
std::string string_to_os_bytes(const Cell& value, int64_t limit = -1);

// The same for a name the OS takes NUL-terminated (a path, a command line): U+0000 is refused
// as well.
std::string string_to_os_name(const Cell& value);

// Writes at most `room` bytes of the UTF-8 at out, the sequence that meets the end of the room
// cut; with nul a 0 byte follows the text inside the room (room must then be at least 1).
// Answers the bytes of text written.
size_t string_to_utf8_bounded(const Cell& value, uint8_t* out, size_t room, int64_t limit, bool nul);

std::u16string string_to_utf16(const Cell& value, int64_t limit = -1, bool crlf = false);

}  // namespace qel
