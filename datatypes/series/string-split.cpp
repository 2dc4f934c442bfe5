// string-split.cpp: the pieces of a text between the matches of a delimiter, made in one pass.
#include "datatypes/series/string-split.h"

#include <vector>

#include "datatypes/series/block-core.h"
#include "datatypes/series/string-core.h"
#include "datatypes/series/text-search.h"
#include "runtime/series.h"

namespace qel {

namespace {

// The units of the text from `from`, `count` of them.
UnitText slice(UnitText text, size_t from, size_t count) {
  return {text.data + (from << unit_shift(text.unit)), count, text.unit};
}

// The pieces around the matches `next(from)` finds (their offsets, or -1), each `width` units
// long: the matches found first, so that the block is made at its size and filled in place. No
// buffer moves while the pieces are made: the text's units are read where they lie.
template <class Next>
Cell pieces_between(UnitText text, size_t width, Next next) {
  // the offsets of the last split, kept for the next one (only the language thread splits)
  static std::vector<size_t> matches;
  matches.clear();
  for (int64_t at = 0; (at = next(static_cast<size_t>(at))) >= 0; at += static_cast<int64_t>(width))
    matches.push_back(static_cast<size_t>(at));
  Cell block;
  block_make_at(block, static_cast<int64_t>(matches.size() + 1));
  Cell* piece = reinterpret_cast<Cell*>(
      series_reserve_tail_bytes(block.w2, static_cast<int64_t>((matches.size() + 1) * sizeof(Cell))));
  size_t from = 0;
  for (size_t at : matches) {
    *piece++ = string_from_text(slice(text, from, at - from));
    from = at + width;
  }
  *piece = string_from_text(slice(text, from, text.length - from));
  return block;
}

}  // namespace

Cell string_split(const Cell& text, const Cell& delimiter) {
  const UnitText units = string_text(text);
  if (cell_type(delimiter) == Type::bitset) {
    return pieces_between(units, 1, [&](size_t from) {
      const int64_t at = text_find_in_bitset(slice(units, from, units.length - from), delimiter);
      return at < 0 ? at : at + static_cast<int64_t>(from);
    });
  }
  const uint32_t code_point = delimiter.w2;
  const UnitText needle = cell_type(delimiter) == Type::char_
                              ? UnitText{reinterpret_cast<const uint8_t*>(&code_point), 1, 4}
                              : string_text(delimiter);
  const TextScan scan(needle, units.unit, false);
  return pieces_between(units, needle.length, [&](size_t from) { return scan.next(units, from); });
}

}  // namespace qel
