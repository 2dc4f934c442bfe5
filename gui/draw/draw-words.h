// draw-words.h: the words of the draw dialect: its commands and the words its arguments take.
//
// A word is one of them when its symbol's canonical id (letter case ignored) is the word's;
// the symbols are interned at the first drawing of each runtime.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <utility>

#include "runtime/cell.h"

namespace qel {

enum class DrawWord : uint8_t {
  none_,  // no word of the dialect
  // Commands, in the order the dialect tests them.
  pen, fill_pen, box, line, line_width, line_join, line_cap, line_pattern, triangle, polygon, circle, ellipse,
  anti_alias, font, text, arc, curve, spline, image, shadow, clip, shape, rotate, scale, translate, skew,
  transform, push, matrix, reset_matrix, invert_matrix,
  // Words arguments take.
  off, closed, border, crop, inset, replace, intersect, union_, xor_, exclude, miter, miter_bevel, round, bevel,
  square, flat, linear, radial, diamond, pattern, bitmap, pad, repeat, reflect, tile, flip_x, flip_y, flip_xy, clamp,
  // The shape sub-dialect's commands besides line, arc and curve, and the flags of its arcs.
  move, hline, vline, curv, qcurve, qcurv, close, sweep, large,
  // The styles of rich text besides colours, fonts and border.
  bold, italic, underline, strike, backdrop,
};
inline constexpr size_t kDrawWordCount = static_cast<size_t>(DrawWord::backdrop) + 1;
inline constexpr size_t kDrawCommandCount = static_cast<size_t>(DrawWord::off);

// Interns the words' symbols the first time in a runtime; a compare afterwards. Every entry to
// the renderer calls it before it walks a block.
void draw_words_ready();

// The dialect's word a symbol spells, or DrawWord::none_.
DrawWord draw_word_of_symbol(uint32_t symbol);

// The dialect's word a word! value is, or DrawWord::none_ (any other value is none).
inline DrawWord draw_word_of(const Cell& value) {
  return cell_type(value) == Type::word ? draw_word_of_symbol(value.w2) : DrawWord::none_;
}

// What a word means in a table of the words an argument takes; none for other words.
template <class Meaning>
std::optional<Meaning> word_meaning(DrawWord word, std::span<const std::pair<DrawWord, Meaning>> table) {
  for (const auto& [spelling, meaning] : table)
    if (spelling == word) return meaning;
  return std::nullopt;
}

}  // namespace qel
