// qelbin-symbols.cpp: reading an image's symbol table and interning its names.
#include "loader/qelbin/qelbin-symbols.h"

#include <cstring>
#include <string_view>

#include "runtime/symbols.h"
#include "runtime/text/utf8-decode.h"

namespace qel {

// Answers the interned id of the table's index-th name, interning it on first use and keeping it
// in ids_, where 0 means not yet interned. The offset is read with memcpy, so no alignment of the
// offsets area is assumed. An index outside the table, an offset past the names area, no NUL
// before the area's end, an empty name or ill-formed UTF-8 each fail at `at`.
uint32_t QelbinSymbols::symbol(int64_t index, const QelbinInput& input, const uint8_t* at) {
  if (index < 0 || static_cast<uint64_t>(index) >= ids_.size()) input.fail_at(at);
  uint32_t& id = ids_[static_cast<size_t>(index)];
  if (id != 0) return id;
  int32_t offset;
  std::memcpy(&offset, offsets_ + 4 * index, 4);
  if (offset < 0 || static_cast<uint32_t>(offset) >= names_size_) input.fail_at(at);
  const uint8_t* name = names_ + offset;
  const uint8_t* nul = static_cast<const uint8_t*>(std::memchr(name, 0, names_size_ - static_cast<uint32_t>(offset)));
  if (!nul || nul == name || utf8_first_ill_formed(name, nul) != nul) input.fail_at(at);
  id = symbol_intern_bytes(std::string_view(reinterpret_cast<const char*>(name), static_cast<size_t>(nul - name)));
  return id;
}

// Takes count 4-byte offsets and then names_size bytes of names, each checked to fit in what is
// left before it is taken. A non-empty names area must end in a NUL, so every name that symbol
// reads ends inside the area.
QelbinSymbols QelbinSymbols::read_areas(QelbinInput& input, int64_t count, int64_t names_size) {
  input.require(count >= 0 && names_size >= 0 && static_cast<uint64_t>(count) * 4 <= input.left());
  const uint8_t* offsets = input.take(static_cast<uint64_t>(count) * 4);
  input.require(static_cast<uint64_t>(names_size) <= input.left());
  const uint8_t* names = input.take(static_cast<uint64_t>(names_size));
  if (names_size > 0 && names[names_size - 1] != 0) input.fail_at(names + names_size - 1);
  return {offsets, static_cast<uint32_t>(count), names, static_cast<uint32_t>(names_size)};
}

// The compact layout gives both counts as varints.
QelbinSymbols QelbinSymbols::read_compact(QelbinInput& input) {
  const int32_t count = input.varint();
  const int32_t names_size = input.varint();
  return read_areas(input, count, names_size);
}

QelbinSymbols QelbinSymbols::read_words(QelbinInput& input) {
  // The raw words are read as signed, so a value of 0x80000000 or more arrives negative and
  // read_areas refuses it.
  const int32_t count = static_cast<int32_t>(input.raw32());
  const int32_t names_size = static_cast<int32_t>(input.raw32());
  return read_areas(input, count, names_size);
}

}  // namespace qel
