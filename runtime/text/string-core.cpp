// string-core.cpp: making text values, reading and writing their code points and text.
#include "runtime/text/string-core.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/cycle-guard.h"
#include "runtime/memory.h"
#include "runtime/quit.h"
#include "runtime/series.h"
#include "runtime/text/case-map.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

// Ends the process (98) unless `ok`: a position outside the text is a fault of the caller.
void require(bool ok) {
  if (!ok) fatal_assertion();
}

// The unit the append rule wants for a code point: a code point from U+0080 on never goes into
// a 1-byte buffer by appending.
constexpr unsigned append_unit(uint32_t c) { return c < 0x80 ? 1 : c < 0x10000 ? 2 : 4; }

// Sets the unit bits of a buffer's flags.
void set_unit(SeriesBuffer* buffer, unsigned unit) { buffer->flags = (buffer->flags & ~kSeriesUnitMask) | unit; }

}  // namespace

// --- Making ---------------------------------------------------------------------------------------

void string_make_at(Cell& cell, int64_t capacity) { string_make_at_sized(cell, capacity, 1); }

// new_text_series ends the process for a unit other than 1, 2 or 4 and gives room for at least one
// unit; the cell is overwritten with a string! at index 0 on the new node.
void string_make_at_sized(Cell& cell, int64_t capacity, unsigned unit) {
  cell = string_value(new_text_series(capacity, unit));
}

Cell* string_push(const Cell& value) { return stack_push_value(value); }

// --- Positions and reading -------------------------------------------------------------------------

std::vector<uint32_t> text_code_points(UnitText text) {
  // Each unit already holds a whole code point (no surrogate pairs, no multibyte sequences), so
  // copying the span's elements widens them to 32 bits one for one.
  return visit_units(text, [](auto units) { return std::vector<uint32_t>(units.begin(), units.end()); });
}

uint8_t* string_position(Cell& value) {
  // The clipped index is written back so the value and the address agree afterwards: an index of
  // 10 on a 6-unit text becomes 6, and the address answered is that of the tail.
  value.w1 = string_index(value);
  return const_cast<uint8_t*>(string_text(value).data);
}

// string_index clips the index to the tail, so the length from it is 0 both at the tail and past
// it.
bool string_at_tail(const Cell& value) { return string_length(value) == 0; }

uint32_t string_char_at(const Cell& value, int64_t offset) {
  UnitText text = string_text(value);
  // The offset counts from the index, since string_text starts there: with index 2 and offset 3
  // the unit read is unit 5 of the buffer, and at least 4 units must follow the index.
  require(offset >= 0 && static_cast<uint64_t>(offset) < text.length);
  return code_point_read(text.data + (static_cast<size_t>(offset) << unit_shift(text.unit)), text.unit);
}

int64_t string_find_char(const Cell& value, uint32_t c) {
  return visit_units(string_text(value), [&](auto units) -> int64_t {
    if constexpr (sizeof(units[0]) == 1) {
      // No 1-byte unit can equal a code point above U+00FF, and memchr compares only the low byte
      // of its argument (U+0141 would match 0x41), so such code points answer -1 before the
      // search.
      if (c > 0xFF) return -1;
      const void* found = std::memchr(units.data(), static_cast<int>(c), units.size());
      return found ? static_cast<const uint8_t*>(found) - units.data() : -1;
    } else {
      auto found = std::find(units.begin(), units.end(), c);
      return found == units.end() ? -1 : found - units.begin();
    }
  });
}

bool string_contains_char(const Cell& value, uint32_t c, int64_t skip, bool case_sensitive) {
  require(skip >= 1);
  // The wanted code point is mapped once here; each unit is mapped as it is visited.
  uint32_t wanted = case_sensitive ? c : unicode_case_map(c, Case::upper);
  return visit_units(string_text(value), [&](auto units) {
    for (size_t i = 0; i < units.size(); i += static_cast<size_t>(skip)) {
      uint32_t unit = units[i];
      if ((case_sensitive ? unit : unicode_case_map(unit, Case::upper)) == wanted) return true;
      // Stops when no further stride fits: with 5 units and skip 2, i takes 0, 2 and 4 and stops
      // after 4 since 5 - 4 <= 2. This also keeps i + skip below the size, so the step cannot wrap
      // for a large skip.
      if (units.size() - i <= static_cast<size_t>(skip)) break;
    }
    return false;
  });
}

bool string_starts_with(const Cell& value, std::string_view bytes) {
  UnitText text = string_text(value);
  // Each byte stands for one code point, so a text with fewer units than there are bytes cannot
  // start with them; bytes from 0x80 compare as Latin-1 code points through the uint8_t cast.
  if (text.length < bytes.size()) return false;
  for (size_t i = 0; i < bytes.size(); ++i)
    if (code_point_read(text.data + (i << unit_shift(text.unit)), text.unit) != static_cast<uint8_t>(bytes[i]))
      return false;
  return true;
}

// --- Writing code points -------------------------------------------------------------------------

void string_append_char(NodeId node, uint32_t c) {
  // The ceiling check counts the length after one more code point; the unit answered may be wider
  // than the append rule asks when the buffer already is, and the code point is written in that
  // unit.
  unsigned unit = string_widen_for(node, append_unit(c), int64_t{string_total_length(node)} + 1);
  code_point_write(series_reserve_tail_bytes(node, unit), unit, c);
}

void string_put_char(NodeId node, uint32_t offset, uint32_t c) {
  uint32_t length = string_total_length(node);
  // Only a position that already holds a code point may be stored to, so the length handed to
  // string_widen_for does not grow.
  require(offset < length);
  unsigned unit = string_widen_for(node, unit_for_code_point(c), length);
  // The buffer is read again after widening, which may have moved it, and the offset is scaled by
  // the possibly wider unit.
  code_point_write(series_buffer(node)->head_address() + (size_t{offset} << unit_shift(unit)), unit, c);
}

void string_poke_char(NodeId node, uint32_t offset, uint32_t c) {
  // Poking at or past the tail makes the text offset + 1 units long, so the ceiling check takes
  // the larger of that and the present length.
  unsigned unit = string_widen_for(node, unit_for_code_point(c), std::max<int64_t>(int64_t{offset} + 1, string_total_length(node)));
  int64_t end = (int64_t{offset} + 1) << unit_shift(unit);
  SeriesBuffer* buffer = text_reserve(node, end);
  uint8_t* at = buffer->head_address() + (size_t{offset} << unit_shift(unit));
  if (buffer->head + end > buffer->tail) {
    // The bytes from the old tail up to the code point are zeroed so the gap reads as U+0000: a
    // 1-byte text of 3 units poked at offset 5 zeroes units 3 and 4, writes unit 5 and ends with
    // the tail after 6 units.
    std::memset(buffer->tail_address(), 0, static_cast<size_t>(at - buffer->tail_address()));
    buffer->tail = static_cast<uint32_t>(buffer->head + end);
  }
  code_point_write(at, unit, c);
}

void string_insert_char(NodeId node, uint32_t offset, uint32_t c) {
  uint32_t length = string_total_length(node);
  require(offset <= length);
  unsigned unit = string_widen_for(node, unit_for_code_point(c), int64_t{length} + 1);
  unsigned shift = unit_shift(unit);
  // Widening comes before the reservation, so the room and the move below use the final unit's
  // shift.
  SeriesBuffer* buffer = text_reserve(node, (int64_t{length} + 1) << shift);
  uint8_t* at = buffer->head_address() + (size_t{offset} << shift);
  // The source and the destination overlap, hence memmove; inserting at the tail moves no bytes.
  std::memmove(at + unit, at, size_t{length - offset} << shift);
  code_point_write(at, unit, c);
  // A unit's size in bytes equals the unit, so the tail moves by one unit.
  buffer->tail += unit;
}

void string_remove_units(NodeId node, uint32_t offset, uint32_t n) {
  unsigned shift = unit_shift(text_unit(node));
  // The sum is taken in 64 bits so that a large offset plus n cannot wrap past the check.
  require(uint64_t{offset} + n <= string_total_length(node));
  series_buffer_remove_bytes(node, offset << shift, n << shift);
}

void series_buffer_truncate(NodeId node, uint32_t n) {
  SeriesBuffer* buffer = series_buffer(node);
  // Taken in 64 bits; a tail already at or before the computed end is left alone, so this only
  // ever shortens.
  uint64_t end = buffer->head + (uint64_t{n} << unit_shift(buffer->unit()));
  if (end < buffer->tail) buffer->tail = static_cast<uint32_t>(end);
}

void string_reset(Cell& value) {
  SeriesBuffer* buffer = series_buffer(value.w2);
  buffer->tail = buffer->head;
  // No units remain, so going back to 1-byte units loses no code point.
  set_unit(buffer, 1);
  value.w1 = 0;
}

// --- Units -------------------------------------------------------------------------------------------

void string_widen_to(NodeId node, unsigned unit) {
  SeriesBuffer* buffer = series_buffer(node);
  unsigned from = buffer->unit();
  // Comparing shifts orders the units 1, 2, 4; an equal or narrower unit returns with nothing
  // changed, so a buffer only ever widens.
  if (unit_shift(unit) <= unit_shift(from)) return;
  size_t used = buffer->tail - buffer->head;
  // widened_size adds one widened unit of room; text_reserve may move the buffer, which is why its
  // answer replaces the pointer before the units are rewritten.
  buffer = text_reserve(node, static_cast<int64_t>(widened_size(used, from, unit)));
  size_t count = used >> unit_shift(from);
  widen_units_in_place(buffer->head_address(), count, from, unit);
  set_unit(buffer, unit);
  // The tail is recomputed from the unit count: 10 units widened to 2 bytes end 20 bytes after the
  // head.
  buffer->tail = static_cast<uint32_t>(buffer->head + (count << unit_shift(unit)));
}

unsigned string_widen_for(NodeId node, unsigned unit, int64_t units) {
  unsigned wider = std::max(unit, text_unit(node));
  // The ceiling is checked in the unit the buffer will have: with 4-byte units at most (2^31 - 1)
  // >> 2 = 536870911 units pass. A negative count also raises, before anything changes.
  if (units < 0 || units > static_cast<int64_t>(kSeriesMaxBytes >> unit_shift(wider))) raise_no_memory();
  // Passing the requested unit is enough: a narrower one changes nothing, so the buffer ends in
  // `wider`.
  string_widen_to(node, unit);
  return wider;
}

void copy_units(const uint8_t* from, unsigned from_unit, uint8_t* to, unsigned to_unit, size_t count) {
  if (from_unit == to_unit) {
    // Same units need no conversion, so one move copies them all and overlapping areas are
    // allowed.
    std::memmove(to, from, count << unit_shift(from_unit));
    return;
  }
  // Narrowing could lose code points and ends the process.
  require(unit_shift(from_unit) < unit_shift(to_unit));
  with_unit_type(from_unit, [&](auto from_type) {
    with_unit_type(to_unit, [&](auto to_type) {
      using From = decltype(from_type);
      using To = decltype(to_type);
      // The loop runs forward from the first unit, so when widening the two areas must not
      // overlap.
      for (size_t i = 0; i < count; ++i) store_unit<To>(to + i * sizeof(To), load_unit<From>(from + i * sizeof(From)));
    });
  });
}

SeriesBuffer* text_reserve(NodeId node, int64_t bytes) {
  SeriesBuffer* buffer = series_buffer(node);
  // The size is counted from the head, so the head's offset is added before comparing with the
  // ceiling; the check comes before any growth.
  if (bytes < 0 || bytes + buffer->head > static_cast<int64_t>(kSeriesMaxBytes)) raise_no_memory();
  if (buffer->head + bytes <= buffer->capacity) return buffer;
  // Doubling is capped at the ceiling rounded down to a multiple of 16, and the buffer grows to
  // the larger of that and the request: capacity 100 asked for 120 grows to 200, asked for 300
  // grows to 300.
  int64_t doubled = std::min<int64_t>(2 * int64_t{buffer->capacity}, kSeriesMaxBytes & ~int64_t{15});
  return grow_series_copy(node, std::max(bytes, doubled));
}

// --- Writing text -----------------------------------------------------------------------------------

uint32_t string_splice(NodeId node, uint32_t offset, uint32_t replaced, UnitText text, int64_t copies) {
  SeriesBuffer* buffer = series_buffer(node);
  std::vector<uint8_t> held;
  // A text lying inside this buffer could be moved or overwritten by the growth and the move
  // below, so its bytes are copied aside first and the text points at the copy.
  if (text.data >= buffer->data() && text.data < buffer->data() + buffer->capacity) {
    held.assign(text.data, text.data + (text.length << unit_shift(text.unit)));
    text.data = held.data();
  }
  uint32_t length = string_total_length(node);
  // offset + replaced is summed in 64 bits so the check cannot wrap.
  require(copies >= 0 && uint64_t{offset} + replaced <= length);
  // Both factors of `added` are bounded here, so their product stays far within 64 bits.
  if (text.length > kSeriesMaxBytes || copies > static_cast<int64_t>(kSeriesMaxBytes)) raise_no_memory();
  if (offset == length && copies == 1 && text.unit == buffer->unit() && text.length != 0) {
    // One copy appended in the buffer's own width, the commonest splice: no widening, no move.
    // (An empty text may hold no bytes at all, a null `data` that memcpy may not be handed.)
    const int64_t bytes = int64_t{buffer->tail - buffer->head} + static_cast<int64_t>(text.length << unit_shift(text.unit));
    buffer = text_reserve(node, bytes);
    std::memcpy(buffer->tail_address(), text.data, text.length << unit_shift(text.unit));
    // The tail is set from the head plus the whole new byte count computed before the reservation.
    buffer->tail = static_cast<uint32_t>(buffer->head + bytes);
    return static_cast<uint32_t>(length + text.length);
  }
  int64_t added = static_cast<int64_t>(text.length) * copies;
  int64_t new_length = int64_t{length} - replaced + added;
  // A new length past the ceiling raises here, before anything is moved.
  unsigned unit = string_widen_for(node, text.unit, new_length);
  unsigned shift = unit_shift(unit);
  buffer = text_reserve(node, new_length << shift);
  uint8_t* at = buffer->head_address() + (size_t{offset} << shift);
  // The units after the replaced span move to follow the copies: length 10, offset 2, replaced 3
  // and two copies of a 4-unit text give added 8; units 5 to 9 move to 10 to 14, the new length is
  // 15 and the answer is 10.
  std::memmove(at + (added << shift), at + (size_t{replaced} << shift), size_t{length - offset - replaced} << shift);
  if (added > 0) {
    copy_units(text.data, text.unit, at, unit, text.length);
    // The first copy is converted to the buffer's unit; repeat_bytes_fill is given its bytes and
    // the number of copies.
    repeat_bytes_fill(at, text.length << shift, static_cast<size_t>(copies));
  }
  buffer->tail = static_cast<uint32_t>(buffer->head + (new_length << shift));
  return static_cast<uint32_t>(offset + added);
}

uint32_t string_write_text(NodeId node, uint32_t offset, UnitText text, TextMode mode) {
  uint32_t length = string_total_length(node);
  if (mode == TextMode::append) offset = length;
  require(offset <= length);
  // Overwriting replaces only the units that exist up to the tail: a 5-unit text at offset 8 of a
  // 10-unit buffer replaces 2 units and lengthens the text by 3. Inserting and appending replace
  // none.
  size_t overwritten = mode == TextMode::overwrite ? std::min<size_t>(text.length, length - offset) : 0;
  return string_splice(node, offset, static_cast<uint32_t>(overwritten), text, 1);
}

void swap_adjacent_spans(uint8_t* first, size_t length_a, size_t length_b, size_t gap) {
  // Rotating brings B to the front and A after the gap: with A = "ab", B = "cde" and gap "f", the
  // bytes abcdef become cdefab.
  std::rotate(first, first + length_a, first + length_a + length_b + gap);
}

}  // namespace qel
