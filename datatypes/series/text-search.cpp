// text-search.cpp: substring search over text units.
#include "datatypes/series/text-search.h"

#include <string.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "datatypes/scalars/bitset.h"
#include "runtime/action-lookup.h"
#include "runtime/text/byte-vectors.h"
#include "runtime/text/case-map.h"
#include "runtime/text/string-compare.h"

namespace qel {

namespace {

// Folded bytes are searched in chunks: the first small, so that a match near the start (each
// step of a replace over a long text) costs little more than the bytes up to it, then each twice
// the last, up to this many bytes (more for long needles).
constexpr size_t kFirstChunkBytes = 256;
constexpr size_t kChunkBytes = 64 * 1024;

// The byte a code point matches in a 1-byte text: itself when case matters, else the folded
// byte of its case class; none when no byte is in its class.
std::optional<uint8_t> byte_of(uint32_t c, bool fold) {
  if (!fold) return c <= 0xFF ? std::optional<uint8_t>(static_cast<uint8_t>(c)) : std::nullopt;
  uint32_t upper = unicode_case_map(c, Case::upper);
  if (upper <= 0xFF) return fold_latin1(static_cast<uint8_t>(upper));
  for (uint32_t b : {0xB5u, 0xFFu})  // the bytes whose upper case lies beyond Latin-1
    if (unicode_case_map(b, Case::upper) == upper) return static_cast<uint8_t>(b);
  return std::nullopt;
}

// Writes the bytes the needle matches in a 1-byte text to `out`; false when no byte text holds it.
bool needle_into_bytes(UnitText needle, bool fold, uint8_t* out) {
  return visit_units(needle, [&](auto units) {
    for (size_t i = 0; i < units.size(); ++i) {
      std::optional<uint8_t> b = byte_of(units[i], fold);
      if (!b) return false;
      out[i] = *b;
    }
    return true;
  });
}

// The needle as the bytes it matches in a 1-byte text, or none when no byte text holds it.
std::optional<std::vector<uint8_t>> needle_bytes(UnitText needle, bool fold) {
  std::vector<uint8_t> bytes(needle.length);
  if (!needle_into_bytes(needle, fold, bytes.data())) return std::nullopt;
  return bytes;
}

int64_t offset_in(const void* found, const uint8_t* base) {
  return found ? static_cast<const uint8_t*>(found) - base : -1;
}

// Folds n bytes into `out`, sixteen at a time where it can (the same rule as fold_latin1).
void fold_bytes(const uint8_t* in, size_t n, uint8_t* out) {
  size_t i = 0;
  for (; i + 16 <= n; i += 16) {
    const Bytes16 b = load_bytes16(in + i);
    auto lower_ascii = static_cast<Bytes16>(b - 'a') < 26;
    auto lower_latin1 = (static_cast<Bytes16>(b - 0xE0) < 31) & (b != 0xF7);
    Bytes16 folded = b - (reinterpret_cast<Bytes16>(lower_ascii | lower_latin1) & 0x20);
    std::memcpy(out + i, &folded, 16);
  }
  for (; i < n; ++i) out[i] = fold_latin1(in[i]);
}

// A folded search of a 1-byte text: each chunk (overlapping the last by the needle's length
// less one) folded into scratch, then searched. Scratch grows with the chunks and is never
// larger than the text, so a search costs in proportion to the bytes it looks at.
int64_t find_folded_bytes(const uint8_t* text, size_t length, const std::vector<uint8_t>& needle) {
  const size_t most = std::max(kChunkBytes, 4 * needle.size());
  size_t chunk = std::max(kFirstChunkBytes, 4 * needle.size());
  std::vector<uint8_t> folded;
  for (size_t start = 0; start + needle.size() <= length; chunk = std::min(2 * chunk, most)) {
    const size_t n = std::min(chunk, length - start);
    if (folded.size() < n) folded.resize(n);
    fold_bytes(text + start, n, folded.data());
    int64_t at = offset_in(memmem(folded.data(), n, needle.data(), needle.size()), folded.data());
    if (at >= 0) return static_cast<int64_t>(start) + at;
    if (start + n == length) break;
    start += n - needle.size() + 1;
  }
  return -1;
}

// The key a code point is compared by.
inline uint32_t key_of(uint32_t c, bool fold) { return fold ? unicode_case_map(c, Case::upper) : c; }

// Knuth-Morris-Pratt over the keys of the code points.
template <class T, class N>
int64_t find_keys(std::span<const T> text, std::span<const N> needle_units, bool fold) {
  size_t m = needle_units.size();
  std::vector<uint32_t> needle(m);
  for (size_t i = 0; i < m; ++i) needle[i] = key_of(needle_units[i], fold);
  std::vector<size_t> border(m + 1, 0);  // border[i]: the longest proper border of needle[0, i)
  for (size_t i = 1, k = 0; i < m; ++i) {
    while (k > 0 && needle[i] != needle[k]) k = border[k];
    if (needle[i] == needle[k]) ++k;
    border[i + 1] = k;
  }
  for (size_t i = 0, k = 0; i < text.size(); ++i) {
    uint32_t key = key_of(text[i], fold);
    while (k > 0 && key != needle[k]) k = border[k];
    if (key == needle[k] && ++k == m) return static_cast<int64_t>(i + 1 - m);
  }
  return -1;
}

// The two bytes that fold to a folded byte (the same one twice when it is alone in its class).
std::pair<uint8_t, uint8_t> class_of_folded(uint8_t folded) {
  const uint8_t lower = static_cast<uint8_t>(folded + 0x20);
  return {folded, lower > folded && fold_latin1(lower) == folded ? lower : folded};
}

// fold_latin1 of every byte, for the byte compares between a needle's first and last byte.
constexpr auto kFoldedBytes = [] {
  std::array<uint8_t, 256> table{};
  for (unsigned b = 0; b < 256; ++b) table[b] = fold_latin1(static_cast<uint8_t>(b));
  return table;
}();

// The vector scan of a 1-byte text for a needle of bytes (folded already when Fold): starts
// whose first and last bytes are in the classes of the needle's first and last are found
// sixteen at a time, and the bytes between compared only there, so a needle of m bytes costs at
// most m compares a start.
struct ByteScan {
  const uint8_t* needle;
  size_t m;
  Bytes16 first_a, first_b, last_a, last_b;  // the members of the first and the last byte's class

  ByteScan(const uint8_t* needle_bytes, size_t length, bool fold) : needle(needle_bytes), m(length) {
    auto [fa, fb] = fold ? class_of_folded(needle[0]) : std::pair{needle[0], needle[0]};
    auto [la, lb] = fold ? class_of_folded(needle[m - 1]) : std::pair{needle[m - 1], needle[m - 1]};
    first_a = Bytes16{} + fa, first_b = Bytes16{} + fb, last_a = Bytes16{} + la, last_b = Bytes16{} + lb;
  }

  template <bool Fold>
  static uint8_t key(uint8_t b) {
    return Fold ? kFoldedBytes[b] : b;
  }

  template <bool Fold>
  bool between_match(const uint8_t* start) const {
    for (size_t j = 1; j + 1 < m; ++j)
      if (key<Fold>(start[j]) != needle[j]) return false;
    return true;
  }

  // The mask of the starts among the sixteen from `at` whose first and last bytes are in class.
  unsigned candidates(const uint8_t* bytes, size_t at) const {
    const Bytes16 head = load_bytes16(bytes + at), tail = load_bytes16(bytes + at + m - 1);
    return (equal_mask(head, first_a) | equal_mask(head, first_b)) & (equal_mask(tail, last_a) | equal_mask(tail, last_b));
  }

  // The first match at or after `from`, or -1.
  template <bool Fold>
  int64_t next(UnitText text, size_t from) const {
    if (from + m > text.length) return -1;
    const uint8_t* bytes = text.data;
    const size_t last_start = text.length - m;
    size_t at = from;
    for (; at + 15 <= last_start; at += 16) {
      for (unsigned mask = candidates(bytes, at); mask != 0; mask &= mask - 1) {
        const size_t start = at + static_cast<size_t>(__builtin_ctz(mask));
        if (between_match<Fold>(bytes + start)) return static_cast<int64_t>(start);
      }
    }
    for (; at <= last_start; ++at)
      if (key<Fold>(bytes[at]) == needle[0] && key<Fold>(bytes[at + m - 1]) == needle[m - 1] &&
          between_match<Fold>(bytes + at))
        return static_cast<int64_t>(at);
    return -1;
  }

  // Every match, each search starting after the last, handed to `take` as it is found: next's
  // vector loop carried on through the text, the candidates before the end of a match passed
  // over. `take` may overwrite the match (and nothing after it).
  template <bool Fold, class Take>
  void all(UnitText text, Take&& take) const {
    if (m > text.length) return;
    const uint8_t* bytes = text.data;
    const size_t last_start = text.length - m;
    size_t at = 0, free_from = 0;  // no match may start before free_from
    for (; at + 15 <= last_start; at += 16) {
      for (unsigned mask = candidates(bytes, at); mask != 0; mask &= mask - 1) {
        const size_t start = at + static_cast<size_t>(__builtin_ctz(mask));
        if (start < free_from || !between_match<Fold>(bytes + start)) continue;
        take(start);
        free_from = start + m;
      }
    }
    for (int64_t found; (found = next<Fold>(text, std::max(at, free_from))) >= 0;) {
      take(static_cast<size_t>(found));
      free_from = static_cast<size_t>(found) + m;
    }
  }
};

// Every offset of one byte in a 1-byte text, sixteen bytes a step. The last step overlaps the one
// before it, the offsets that one saw shifted out of its mask, so a text of sixteen bytes or more
// takes no byte loop: a split of short lines on a blank is mostly that last step.
template <class Take>
void all_of_byte(const uint8_t* bytes, size_t length, uint8_t byte, Take&& take) {
  const Bytes16 wanted = splat_bytes16(byte);
  auto take_mask = [&](size_t at, unsigned mask) {
    for (; mask != 0; mask &= mask - 1) take(at + static_cast<size_t>(__builtin_ctz(mask)));
  };
  if (length < 16) {
    for (size_t at = 0; at < length; ++at)
      if (bytes[at] == byte) take(at);
    return;
  }
  size_t at = 0;
  for (; at + 16 <= length; at += 16) take_mask(at, equal_mask(load_bytes16(bytes + at), wanted));
  if (at == length) return;
  const size_t last = length - 16, seen = at - last;
  take_mask(last, equal_mask(load_bytes16(bytes + last), wanted) >> seen << seen);
}

}  // namespace

int64_t text_find_forward(UnitText text, UnitText needle, bool fold) {
  if (needle.length == 0 || needle.length > text.length) return -1;
  if (text.unit == 1) {
    std::optional<std::vector<uint8_t>> bytes = needle_bytes(needle, fold);
    if (!bytes) return -1;
    if (!fold) return offset_in(memmem(text.data, text.length, bytes->data(), bytes->size()), text.data);
    return find_folded_bytes(text.data, text.length, *bytes);
  }
  return visit_units(text, [&](auto units) {
    return visit_units(needle, [&](auto needle_units) { return find_keys(units, needle_units, fold); });
  });
}

bool text_matches_at(UnitText text, size_t offset, UnitText needle, bool fold) {
  UnitText here{text.data + (offset << unit_shift(text.unit)), needle.length, text.unit};
  return compare_text(here, needle, fold ? kCompareFind : kCompareStrictEqual, true) == 0;
}

TextScan::TextScan(UnitText needle, unsigned text_unit, bool fold) : needle_(needle), fold_(fold) {
  if (text_unit != 1 || needle.length == 0 || needle.length > kScanNeedleUnits) return;
  bytes_ = true;
  impossible_ = !needle_into_bytes(needle, fold, needle_bytes_);
}

int64_t TextScan::next(UnitText text, size_t from) const {
  if (from > text.length) return -1;
  if (bytes_ && text.unit == 1) {
    if (impossible_) return -1;
    const ByteScan scan(needle_bytes_, needle_.length, fold_);
    if (fold_) return scan.next<true>(text, from);
    if (needle_.length > 1) return scan.next<false>(text, from);
    return offset_in(std::memchr(text.data + from, needle_bytes_[0], text.length - from), text.data);
  }
  const UnitText rest{text.data + (from << unit_shift(text.unit)), text.length - from, text.unit};
  const int64_t at = text_find_forward(rest, needle_, fold_);
  return at < 0 ? -1 : at + static_cast<int64_t>(from);
}

template <class Take>
void TextScan::each(UnitText text, Take&& take) const {
  if (bytes_ && text.unit == 1 && !impossible_) {
    if (needle_.length == 1 && !fold_) return all_of_byte(text.data, text.length, needle_bytes_[0], take);
    const ByteScan scan(needle_bytes_, needle_.length, fold_);
    return fold_ ? scan.all<true>(text, take) : scan.all<false>(text, take);
  }
  for (int64_t at = 0; needle_.length > 0 && (at = next(text, static_cast<size_t>(at))) >= 0;
       at += static_cast<int64_t>(needle_.length))
    take(static_cast<size_t>(at));
}

void TextScan::all(UnitText text, std::vector<size_t>& matches) const {
  each(text, [&](size_t at) { matches.push_back(at); });
}

void TextScan::overwrite_all(UnitText text, UnitText with) const {
  const size_t bytes = with.length << unit_shift(text.unit);
  uint8_t* units = const_cast<uint8_t*>(text.data);
  each(text, [&](size_t at) { std::memcpy(units + (at << unit_shift(text.unit)), with.data, bytes); });
}

int64_t text_find_in_bitset(UnitText text, const Cell& bitset) {
  const BitsetBits set(bitset);
  return visit_units(text, [&](auto units) {
    for (size_t n = 0; n < units.size(); ++n)
      if (set.has(units[n])) return static_cast<int64_t>(n);
    return int64_t{-1};
  });
}

}  // namespace qel
