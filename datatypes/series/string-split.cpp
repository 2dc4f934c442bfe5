// string-split.cpp: the pieces of a text between the matches of a delimiter, made in one pass.
#include "datatypes/series/string-split.h"

#include <vector>

#include "datatypes/series/block-core.h"
#include "datatypes/series/text-search.h"
#include "runtime/scratch-offsets.h"
#include "runtime/series.h"
#include "runtime/text/string-core.h"

namespace qel {

namespace {

// The units of the text from `from`, `count` of them.
UnitText slice(UnitText text, size_t from, size_t count) {
  return {text.data + (from << unit_shift(text.unit)), count, text.unit};
}

// Every code point that is a member of the bitset.
void members(UnitText text, const Cell& bitset, std::vector<size_t>& matches) {
  for (size_t from = 0;;) {
    const int64_t at = text_find_in_bitset(slice(text, from, text.length - from), bitset);
    if (at < 0) return;
    matches.push_back(from + static_cast<size_t>(at));
    from = matches.back() + 1;
  }
}

// Writes the pieces around the matches (their offsets, each `width` units long) from `piece` on.
// Unit, when not 0, is the text's unit, known here so that a 1-byte text's pieces (nearly every
// split) are made with no unit dispatch, each in line.
template <unsigned Unit>
[[gnu::flatten]] void write_pieces(Cell* piece, UnitText text, size_t width, const std::vector<size_t>& matches) {
  if constexpr (Unit != 0) text.unit = Unit;
  size_t from = 0;
  for (size_t at : matches) {
    *piece++ = string_from_text(slice(text, from, at - from));
    from = at + width;
  }
  *piece = string_from_text(slice(text, from, text.length - from));
}

// The pieces around the matches: the block made at its size and filled in place. No buffer moves
// while the pieces are made: the text's units are read where they lie.
Cell pieces_between(UnitText text, size_t width, const std::vector<size_t>& matches) {
  Cell block;
  block_make_at(block, static_cast<int64_t>(matches.size() + 1));
  Cell* piece = reinterpret_cast<Cell*>(
      series_reserve_tail_bytes(block.w2, static_cast<int64_t>((matches.size() + 1) * sizeof(Cell))));
  if (text.unit == 1)
    write_pieces<1>(piece, text, width, matches);
  else
    write_pieces<0>(piece, text, width, matches);
  return block;
}

}  // namespace

Cell string_split(const Cell& text, const Cell& delimiter) {
  ScratchOffsets matches;
  const UnitText units = string_text(text);
  if (cell_type(delimiter) == Type::bitset) {
    members(units, delimiter, matches.list());
    return pieces_between(units, 1, matches.list());
  }
  const uint32_t code_point = delimiter.w2;
  const UnitText needle = cell_type(delimiter) == Type::char_
                              ? UnitText{reinterpret_cast<const uint8_t*>(&code_point), 1, 4}
                              : string_text(delimiter);
  TextScan(needle, units.unit, false).all(units, matches.list());
  return pieces_between(units, needle.length, matches.list());
}

}  // namespace qel
