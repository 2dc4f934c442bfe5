// text-search.h: finding one text in another, with or without case folding, in linear time, and
// the first member of a bitset in a text.
//
// Folding is the upper-case map of every case-insensitive operation. In a 1-byte text a folded
// search folds the text in chunks to one byte per case class and hands each chunk to the C
// library's linear substring search; other units go through a Knuth-Morris-Pratt scan of the
// folded code points.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/cell.h"
#include "runtime/text/string-unit.h"

namespace qel {

// The offset of the first occurrence of a non-empty needle in the text, or -1.
int64_t text_find_forward(UnitText text, UnitText needle, bool fold);

// Whether the needle stands at an offset of the text (which must hold it).
bool text_matches_at(UnitText text, size_t offset, UnitText needle, bool fold);

// A needle made ready for many searches of texts of one unit (every match of a replace or a
// split): each search costs the units it passes and allocates nothing. A 1-byte text and a needle
// of up to kScanNeedleUnits code points are scanned sixteen bytes at a time for the needle's
// first and last byte (folded when asked), the bytes between compared only there; other texts and
// needles go through text_find_forward, whose time stays linear for any needle. Every match of
// one byte, case kept (a split on a blank), is one sixteen-byte compare a step and no call.
inline constexpr size_t kScanNeedleUnits = 32;
class TextScan {
 public:
  // Like every UnitText, the needle's units must stay where they are (no write to their buffer,
  // no safe point) while the scan is used.
  TextScan(UnitText needle, unsigned text_unit, bool fold);
  // The offset of the first match at or after `from`, or -1. Finds the same matches as
  // text_find_forward of the text from `from`.
  int64_t next(UnitText text, size_t from) const;
  // Appends to `matches` the offset of every match, left to right, each search starting after
  // the last match (the matches of next from 0, then from each match's end), in one pass.
  void all(UnitText text, std::vector<size_t>& matches) const;
  // Writes `with` (as many units as the needle, in the text's unit) over every match that all
  // finds, as it finds it, in a text the caller may change. No list of matches is made: a change
  // of a long text touches no memory but its own.
  void overwrite_all(UnitText text, UnitText with) const;
  size_t length() const { return needle_.length; }

 private:
  // Hands every match that all finds to `take`, left to right, as it is found; `take` may
  // overwrite the match.
  template <class Take>
  void each(UnitText text, Take&& take) const;

  UnitText needle_;
  bool fold_;
  bool bytes_ = false;       // a 1-byte text and a short needle: the vector scan
  bool impossible_ = false;  // a code point no byte stands for: never found in 1-byte text
  uint8_t needle_bytes_[kScanNeedleUnits] = {};
};

// The offset of the first code point of the text that is a member of the bitset, or -1; case is
// never folded.
int64_t text_find_in_bitset(UnitText text, const Cell& bitset);

// The byte every byte of its case class folds to: the upper-case form when that is a byte, else
// the byte itself (U+00FF and U+00B5 upper-case beyond Latin-1, each alone in its class).
constexpr uint8_t fold_latin1(uint8_t b) {
  bool lower_ascii = static_cast<uint8_t>(b - 'a') < 26;
  bool lower_latin1 = static_cast<uint8_t>(b - 0xE0) < 31 && b != 0xF7;
  return static_cast<uint8_t>(b - ((lower_ascii | lower_latin1) << 5));
}

}  // namespace qel
