// string-compare.cpp: comparing and matching text, in any pair of units.
#include "runtime/text/string-compare.h"

#include <bit>
#include <cstring>
#include <optional>

#include "runtime/action-lookup.h"
#include "runtime/symbols.h"
#include "runtime/text/case-map.h"
#include "runtime/text/string-core.h"

namespace qel {

namespace {

constexpr bool is_equality_code(int32_t op) {
  return op == kCompareEqual || op == kCompareNotEqual || op == kCompareStrictEqual || op == kCompareFind;
}

// Where two runs of n units first differ: the index and the two code points there (as compared),
// or n when they agree.
struct Difference {
  size_t at;
  uint32_t a;
  uint32_t b;
};

// Where the blocks of type Word at offset `at` of two runs first differ: the offset of the
// differing byte (the lowest set bit of the blocks' difference marks it), or none.
template <class Word>
std::optional<size_t> block_difference(const uint8_t* a, const uint8_t* b, size_t at) {
  static_assert(std::endian::native == std::endian::little, "the first byte of a block is its lowest");
  Word x, y;
  std::memcpy(&x, a + at, sizeof x);
  std::memcpy(&y, b + at, sizeof y);
  if (x == y) return std::nullopt;
  return at + static_cast<size_t>(std::countr_zero(static_cast<Word>(x ^ y))) / 8;
}

// The index of the first byte where two runs of n bytes differ, or n: eight bytes at a time,
// then a last block of four that may overlap the one before it, so only runs under four bytes
// take a byte loop.
size_t first_different_byte(const uint8_t* a, const uint8_t* b, size_t n) {
  size_t i = 0;
  for (; i + 8 <= n; i += 8)
    if (auto at = block_difference<uint64_t>(a, b, i)) return *at;
  if (n - i >= 4) {
    if (auto at = block_difference<uint32_t>(a, b, i)) return *at;
    return block_difference<uint32_t>(a, b, n - 4).value_or(n);
  }
  while (i < n && a[i] == b[i]) ++i;
  return i;
}

// Texts of 1-byte units: equal bytes are equal with or without case, so only the bytes that
// differ go through the case map.
Difference first_narrow_difference(const uint8_t* a, const uint8_t* b, size_t n, bool keep_case) {
  for (size_t i = 0;; ++i) {
    i += first_different_byte(a + i, b + i, n - i);
    if (i == n) return {n, 0, 0};
    uint32_t x = a[i];
    uint32_t y = b[i];
    if (!keep_case) {
      x = unicode_case_map(x, Case::upper);
      y = unicode_case_map(y, Case::upper);
    }
    if (x != y) return {i, x, y};
  }
}

template <class A, class B>
Difference first_difference(const A* a, const B* b, size_t n, bool keep_case) {
  if constexpr (sizeof(A) == 1 && sizeof(B) == 1) return first_narrow_difference(a, b, n, keep_case);
  for (size_t i = 0; i < n; ++i) {
    uint32_t x = a[i];
    uint32_t y = b[i];
    if (x == y) continue;
    if (!keep_case) {
      x = unicode_case_map(x, Case::upper);
      y = unicode_case_map(y, Case::upper);
      if (x == y) continue;
    }
    return {i, x, y};
  }
  return {n, 0, 0};
}

constexpr int32_t sign_of(int64_t v) { return v < 0 ? -1 : v > 0 ? 1 : 0; }

}  // namespace

int32_t compare_text(UnitText a, UnitText b, int32_t op, bool match) {
  size_t n = a.length;
  if (match) {
    if (b.length == 0) return op == kCompareFind ? 1 : 0;
    if (a.length < b.length) return 1;
    n = b.length;
  } else {
    if (a.length != b.length && is_equality_code(op)) return 1;
    if (a.length == 0 && b.length == 0) return 0;
    if (b.length == 0) return 1;
    n = std::min(a.length, b.length);
  }
  bool keep_case = compare_code_keeps_case(op);
  Difference found = visit_units(a, [&](auto units_a) {
    return visit_units(b, [&](auto units_b) { return first_difference(units_a.data(), units_b.data(), n, keep_case); });
  });
  if (found.at < n) return found.a > found.b ? 1 : -1;
  return match ? 0 : sign_of(static_cast<int64_t>(a.length) - static_cast<int64_t>(b.length));
}

UnitText text_of_value(const Cell& value) {
  if (is_word_type(cell_type(value))) return symbol_text(value.w2);
  return string_text(value);
}

int32_t string_compare_core(const Cell& value1, const Cell& value2, int32_t op, bool match) {
  bool words = is_word_type(cell_type(value1)) || is_word_type(cell_type(value2));
  bool same_place = !words && value1.w2 == value2.w2 && string_index(value1) == string_index(value2);
  if (op == kCompareSame) return same_place ? 0 : -1;
  if (same_place && is_equality_code(op)) return 0;
  if (words) return compare_text(text_of_value(value1), text_of_value(value2), op, match);
  const UnitText a = string_text(value1);
  const UnitText b = string_text(value2);
  if (!match && is_equality_code(op)) {
    if (const int32_t known = narrow_texts_equality(a, b); known >= 0) return known;
  }
  return compare_text(a, b, op, match);
}

bool string_tag_shaped(const Cell& value, const Cell& tag) {
  int64_t length = string_length(tag);
  if (static_cast<int64_t>(string_length(value)) < length + 2) return false;
  return string_char_at(value, 0) == '<' && string_char_at(value, length + 1) == '>';
}

bool string_match_at(const Cell& value, const Cell& pattern, int32_t op) {
  Type type = cell_type(pattern);
  if (type == Type::tag) {
    if (!string_tag_shaped(value, pattern)) return false;
    Cell inside = make_cell(cell_type(value), string_index(value) + 1, value.w2);
    return string_compare_core(inside, pattern, op, true) == 0;
  }
  if (is_text_type(type)) return string_compare_core(value, pattern, op, true) == 0;
  if (type != Type::char_ || string_at_tail(value)) return false;
  uint32_t here = string_char_at(value, 0);
  uint32_t wanted = pattern.w2;
  if (op == kCompareStrictEqual) return here == wanted;
  return unicode_case_map(here, Case::upper) == unicode_case_map(wanted, Case::upper);
}

}  // namespace qel
