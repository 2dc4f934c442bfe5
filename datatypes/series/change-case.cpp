// change-case.cpp: uppercase and lowercase of char! and text values.
#include "datatypes/series/change-case.h"

#include "datatypes/series/series.h"
#include "runtime/contexts.h"
#include "runtime/ownership.h"
#include "runtime/text/string-core.h"

namespace qel {

namespace {

// Maps units [at, end) of the buffer, widening it where a mapping needs a wider unit.
void map_span(NodeId node, uint32_t at, uint32_t end, Case which) {
  // Each pass fetches the buffer and its unit again, because the string_put_char call below may
  // widen the buffer and change its unit; case_map_units_in_place maps units in place and answers
  // how many it mapped before one whose mapping does not fit.
  while (at < end) {
    SeriesBuffer* buffer = series_buffer(node);
    unsigned unit = buffer->unit();
    uint8_t* from = buffer->head_address() + (size_t{at} << unit_shift(unit));
    size_t done = case_map_units_in_place(from, end - at, unit, which);
    at += static_cast<uint32_t>(done);
    if (at == end) return;
    // The unit it stopped at is read back, mapped and written by string_put_char, which widens the
    // buffer first; mapping then resumes past it in the wider unit.
    uint32_t c = code_point_read(from + (done << unit_shift(unit)), unit);
    string_put_char(node, at, unicode_case_map(c, which));  // widens
    ++at;
  }
}

}  // namespace

const char* case_change_word(Case which) { return which == Case::upper ? "uppercase" : "lowercase"; }

Cell& change_case_value(Cell& value, Cell* part, Case which) {
  if (cell_type(value) == Type::char_) {
    value.w2 = unicode_case_map(value.w2, which);
    return value;
  }
  // The index is written back first, so a value whose index lay past the tail stands at the tail
  // before the range is taken.
  value.w1 = string_index(value);
  const SeriesRange range = part ? series_part_range(value, *part) : SeriesRange{value.w1, string_length(value)};
  // The value moves to the range's start, which a negative /part count places before the old
  // index.
  value.w1 = static_cast<uint32_t>(range.start);
  const int64_t count = range.count;
  map_span(value.w2, value.w1, value.w1 + static_cast<uint32_t>(count), which);
  Cell word = word_from_c_string(case_change_word(which));
  // The owner is told only after every unit is mapped, with the range's start and count.
  notify_owner_change(value, word, make_cell(Type::none), static_cast<int32_t>(value.w1), static_cast<int32_t>(count));
  return value;
}

}  // namespace qel
