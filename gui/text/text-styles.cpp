// text-styles.cpp: the rich-text style interpreter.
#include "gui/text/text-styles.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/tuple.h"
#include "gui/draw/draw-walk.h"
#include "gui/text/pango-library.h"
#include "runtime/text/string-core.h"
#include "runtime/text/utf8-encode.h"

namespace qel {

namespace {

// Sizes past this many points are taken as this many: they must stay pango unit counts.
constexpr double kLargestPoints = 10000;

// Pango's channels are 16-bit; times 257 maps 0..255 onto 0..65535, e.g. 0x80 gives 32896.
uint16_t channel(PackedColour colour, int shift) { return uint16_t((colour >> shift & 0xFF) * 257); }

// Any tuple is a colour: its first three bytes and its fourth, a transparency, when present.
PackedColour tuple_colour(const Cell& tuple) {
  const uint8_t* bytes = tuple_bytes(tuple);
  // Packed low byte first: red, green, blue, then transparency. Without a fourth byte the
  // transparency is 0.
  const uint32_t transparency = tuple_length(tuple) >= 4 ? bytes[3] : 0;
  return bytes[0] | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | transparency << 24;
}

// After underline, strike and border: an optional colour tuple, then an optional line style.
int64_t line_options(const DrawCursor& walk, int64_t at) {
  // Answers the index of the first value not taken; callers subtract 1 because the walking loop
  // adds it back.
  if (walk.type_at(at, Type::tuple)) ++at;
  if (walk.type_at(at, Type::lit_word)) ++at;
  return at;
}

}  // namespace

void TextStyles::select(int64_t first, int64_t last) {
  // select(0, 9) on a text of 4 characters covers characters 1 to 4, bytes byte_of(0) to
  // byte_of(4). An empty result leaves start and end at 0, which every style method skips.
  first = std::max<int64_t>(first, 1);
  last = std::min(last, layout_.characters());
  if (last < first) {
    start_ = end_ = 0;
    return;
  }
  start_ = layout_.byte_of(first - 1);
  end_ = layout_.byte_of(last);
}

void TextStyles::add(PangoAttribute* attribute) {
  attribute->start_index = start_;
  attribute->end_index = end_;
  // Pango's change replaces attributes of the same kind over that byte range and takes ownership
  // of the attribute, which is why a later style wins.
  libpango.pango_attr_list_change(attributes_, attribute);
}

void TextStyles::colour(PackedColour colour) {
  if (start_ == end_) return;
  add(libpango.pango_attr_foreground_new(channel(colour, 0), channel(colour, 8), channel(colour, 16)));
  // Pango's alpha is opacity, so transparency 0 gives 65535 (opaque) and 255 gives 0.
  add(libpango.pango_attr_foreground_alpha_new(uint16_t((255 - (colour >> 24)) * 257)));
}

void TextStyles::backdrop(PackedColour colour) {
  // Backdrops are no pango attributes; they are kept on the layout, in bytes, for whatever paints
  // behind the glyphs.
  if (start_ != end_) layout_.backdrops().push_back({start_, end_, colour});
}

void TextStyles::bold() {
  if (start_ != end_) add(libpango.pango_attr_weight_new(PANGO_WEIGHT_BOLD));
}

void TextStyles::italic() {
  if (start_ != end_) add(libpango.pango_attr_style_new(PANGO_STYLE_ITALIC));
}

void TextStyles::underline() {
  if (start_ != end_) add(libpango.pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
}

void TextStyles::strike() {
  if (start_ != end_) add(libpango.pango_attr_strikethrough_new(TRUE));
}

void TextStyles::family(const Cell& name) {
  if (start_ == end_) return;
  const std::string utf8 = well_formed_utf8_from_units(string_text(name));
  add(libpango.pango_attr_family_new(utf8.c_str()));
}

void TextStyles::size(double points) {
  // The negated test also drops NaN sizes.
  if (start_ == end_ || !(points > 0)) return;
  // Points become pixels at 96 dots an inch, then pango units: 12 points is 16 pixels, 16384
  // units.
  add(libpango.pango_attr_size_new_absolute(int(std::lround(std::min(points, kLargestPoints) * 96 / 72 * PANGO_SCALE))));
}

void interpret_text_styles(TextStyles& styles, const Cell& block) {
  const DrawCursor walk(block);
  for (int64_t at = block.w1; at < walk.tail(); ++at) {
    const Cell& value = walk.cell(at);
    switch (cell_type(value)) {
      case Type::pair: {
        // x is the first character and y the length: 3x4 selects characters 3 to 6, and a length
        // of 0 makes an empty range.
        const int64_t first = pair_x(value);
        styles.select(first, first + int64_t(pair_y(value)) - 1);
        continue;
      }
      case Type::tuple:
        styles.colour(tuple_colour(value));
        continue;
      case Type::string:
        styles.family(value);
        continue;
      case Type::integer:
      case Type::float_:
        styles.size(number_of(value));
        continue;
      case Type::word:
        // Only words reach the second switch; the other accepted types have already been handled.
        break;
      default:
        walk.fail(at);
    }
    switch (walk.word_at(at)) {
      case DrawWord::backdrop:
        styles.backdrop(walk.colour(at + 1));
        // The colour after backdrop is taken here, so the loop skips it.
        ++at;
        break;
      case DrawWord::bold:
        styles.bold();
        break;
      case DrawWord::italic:
        styles.italic();
        break;
      case DrawWord::underline:
        styles.underline();
        at = line_options(walk, at + 1) - 1;
        break;
      case DrawWord::strike:
        styles.strike();
        at = line_options(walk, at + 1) - 1;
        break;
      case DrawWord::border:
        // Border's options are read past, but no style is added.
        at = line_options(walk, at + 1) - 1;
        break;
      default:
        walk.fail(at);
    }
  }
}

}  // namespace qel
