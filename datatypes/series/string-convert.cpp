// string-convert.cpp: text values to UTF-8 and UTF-16.
#include "datatypes/series/string-convert.h"

#include "datatypes/series/utf16.h"
#include "runtime/error-raise.h"
#include "runtime/quit.h"
#include "runtime/text/string-core.h"
#include "runtime/text/utf8-encode.h"

namespace qel {

std::string string_to_utf8(const Cell& value, int64_t limit, bool crlf) {
  return utf8_from_units(string_text_part(value, limit), crlf);
}

std::string string_to_well_formed_utf8(const Cell& value, int64_t limit) {
  return well_formed_utf8_from_units(string_text_part(value, limit));
}

std::string string_to_os_bytes(const Cell& value, int64_t limit) {
  UnitText text = string_text_part(value, limit);
  // Sized by utf8_size_bound so os_encode_units writes in place; the resize below trims it to the
  // bytes actually written.
  std::string bytes(utf8_size_bound(text), '\0');
  size_t written = os_encode_units(text, reinterpret_cast<uint8_t*>(bytes.data()));
  // kNoOsForm means a unit has no OS byte form; raising here, before the resize, returns no
  // partial bytes.
  if (written == kNoOsForm) raise_error(error_id("script", "invalid-arg"), value);
  bytes.resize(written);
  return bytes;
}

std::string string_to_os_name(const Cell& value) {
  std::string name = string_to_os_bytes(value);
  // An embedded NUL would end the name early at c_str(), so it is refused as well.
  if (name.find('\0') != std::string::npos) raise_error(error_id("script", "invalid-arg"), value);
  return name;  // std::string keeps its NUL terminator: c_str() is the OS form
}

size_t string_to_utf8_bounded(const Cell& value, uint8_t* out, size_t room, int64_t limit, bool nul) {
  // At room 0, room - 1 would wrap; room 8 leaves 7 bytes for text, and the 0 lands at
  // out[written], at most out[7].
  if (nul && room == 0) fatal_assertion();
  size_t written = utf8_encode_units_bounded(string_text_part(value, limit), out, nul ? room - 1 : room);
  if (nul) out[written] = 0;
  return written;
}

std::u16string string_to_utf16(const Cell& value, int64_t limit, bool crlf) {
  // Takes the same part as string_to_utf8, so limit counts code points here too; only the encoder
  // differs.
  return utf16_from_units(string_text_part(value, limit), crlf);
}

}  // namespace qel
