// text-metrics.cpp: caret, hit, line and size queries on pango layouts.
#include "gui/text/text-metrics.h"

#include <algorithm>
#include <cmath>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/float.h"
#include "datatypes/scalars/integer.h"
#include "evaluator/object.h"
#include "gui/draw/draw-values.h"
#include "gui/text/pango-library.h"
#include "gui/text/text-box-layout.h"
#include "gui/text/text-format.h"
#include "runtime/error-raise.h"
#include "runtime/contexts.h"
#include "runtime/text/string-core.h"

namespace qel {

namespace {

// text_size multiplies a self-drawn face's measured width by this share: a text 200 pixels wide
// answers 196.
constexpr double kSelfDrawnWidthShare = 0.98;
// Faces whose type word is one of these are measured by text_size in the face's own font and size,
// not in a widget's font.
constexpr const char* kSelfDrawnTypes[] = {"base", "rich-text", "window", "panel"};

// Null until set_widget_font; while null, text_size uses the face's own font for every face.
WidgetFont widget_font = nullptr;

Cell point_cell(double x, double y) {
  Cell result;
  return *point2D_make_at(result, float(x), float(y));
}

// Raises script invalid-arg with the offending value and never returns, so code after a call may
// take the argument as checked.
[[noreturn]] void refuse(const Cell& argument) { raise_error(error_id("script", "invalid-arg"), argument); }

// A 1-based position argument as a 0-based character, clamped to the text.
int64_t character_at(const TextLayout& layout, const Cell& argument) {
  // Only integer! is taken. The clamp keeps 0 and negative positions at the start and lets a
  // position past the end stand just after the last character: with 5 characters, 9 gives 5.
  if (cell_type(argument) != Type::integer) refuse(argument);
  return std::clamp<int64_t>(int64_t(integer_value(argument)) - 1, 0, layout.characters());
}

// The caret's box at a position, placed in the text's box.
PangoRectangle caret_box(TextLayout& layout, const Cell& argument) {
  PangoRectangle box;
  // Pango wants byte offsets, so the character goes through byte_of; with multi-byte characters
  // the two differ.
  libpango.pango_layout_index_to_pos(layout.layout(), int(layout.byte_of(character_at(layout, argument))), &box);
  return box;
}

Cell caret_offset(TextLayout& layout, const Cell& argument, bool lower) {
  const PangoRectangle box = caret_box(layout, argument);
  const DrawPoint offset = layout.offset();
  // Only the top is kept at 0 or more, e.g. when a taller text is aligned up past its box; the
  // lower corner is then that clamped top plus the box's height.
  const double x = pixels(box.x) + offset.x, y = std::max(pixels(box.y) + offset.y, 0.0);
  return lower ? point_cell(x + pixels(box.width), y + pixels(box.height)) : point_cell(x, y);
}

// The caret nearest a point, or with `under` the character the point is on (1-based).
Cell caret_at_point(TextLayout& layout, const Cell& argument, bool under) {
  if (!is_point(argument)) refuse(argument);
  const DrawPoint at = point_of(argument), offset = layout.offset();
  // The point is taken into the layout's own place and scaled to pango units, then clamped to
  // int's range so the conversion is defined. A NaN passes through std::clamp unchanged, hence the
  // isnan checks below.
  const double x = std::clamp((at.x - offset.x) * PANGO_SCALE, double(INT32_MIN), double(INT32_MAX));
  const double y = std::clamp((at.y - offset.y) * PANGO_SCALE, double(INT32_MIN), double(INT32_MAX));
  int index = 0, trailing = 0;
  libpango.pango_layout_xy_to_index(layout.layout(), std::isnan(x) ? 0 : int(x), std::isnan(y) ? 0 : int(y), &index, &trailing);
  Cell result;
  // Pango's trailing counts the characters to the grapheme's far edge when the point is past its
  // middle. Adding it moves the caret past that character; `under` ignores it. For a point on the
  // right half of the third character: 2+1+1 = 4 as caret, 3 under.
  return *integer_make_at(result, int32_t(layout.character_of(uint32_t(index)) + (under ? 0 : trailing) + 1));
}

// The height of the line holding a position, with the spacing that follows it.
Cell line_height(TextLayout& layout, const Cell& argument) {
  int line = 0, x = 0;
  libpango.pango_layout_index_to_line_x(layout.layout(), int(layout.byte_of(character_at(layout, argument))), FALSE, &line, &x);
  PangoRectangle logical;
  libpango.pango_layout_line_get_extents(libpango.pango_layout_get_line_readonly(layout.layout(), line), nullptr, &logical);
  Cell result;
  // The layout's spacing is added for every line, the last one included.
  return *float_make_at(result, pixels(logical.height + libpango.pango_layout_get_spacing(layout.layout())));
}

// Whether the UTF-8 sequence ending at `end` is white space: ASCII's, or the no-break and
// ideographic spaces.
size_t trailing_space_size(const char* text, size_t end) {
  // Answers the byte count of that white space (1, 2 or 3), or 0. Tab to carriage return covers \t
  // \n \v \f \r; C2 A0 is U+00A0 and E3 80 80 is U+3000.
  const unsigned char last = static_cast<unsigned char>(text[end - 1]);
  if (last == ' ' || (last >= '\t' && last <= '\r')) return 1;
  if (end >= 2 && static_cast<unsigned char>(text[end - 2]) == 0xC2 && last == 0xA0) return 2;
  if (end >= 3 && static_cast<unsigned char>(text[end - 3]) == 0xE3 && static_cast<unsigned char>(text[end - 2]) == 0x80 &&
      last == 0x80)
    return 3;
  return 0;
}

// A line's width without the white space it ends with.
double line_width(const PangoLayoutLine* line, const char* text) {
  // Offsets into the layout's UTF-8 text; the loop strips white space from the line's end back
  // towards its start.
  size_t end = size_t(line->start_index + line->length);
  const size_t start = size_t(line->start_index);
  bool trimmed = false;
  while (end > start) {
    const size_t size = trailing_space_size(text, end);
    if (size == 0) break;
    end -= size;
    trimmed = true;
  }
  // With nothing stripped, the line's logical width is answered as it stands.
  if (!trimmed) {
    PangoRectangle logical;
    libpango.pango_layout_line_get_extents(const_cast<PangoLayoutLine*>(line), nullptr, &logical);
    return pixels(logical.width);
  }
  int x = 0;
  // The leading edge of the first stripped byte is the width of what remains. A line of white
  // space only gives the x of its own start.
  libpango.pango_layout_line_index_to_x(const_cast<PangoLayoutLine*>(line), int(end), FALSE, &x);
  return std::max(pixels(x), 0.0);
}

Cell text_extent(TextLayout& layout) {
  PangoRectangle logical;
  libpango.pango_layout_get_extents(layout.layout(), nullptr, &logical);
  const char* text = libpango.pango_layout_get_text(layout.layout());
  // The widest trimmed line gives the width, while the whole layout's height is kept, so blank
  // lines and trailing spaces still add height but never width.
  double width = 0;
  for (const GSList* lines = libpango.pango_layout_get_lines_readonly(layout.layout()); lines; lines = lines->next)
    width = std::max(width, line_width(static_cast<const PangoLayoutLine*>(lines->data), text));
  return point_cell(width, pixels(logical.height));
}

bool self_drawn(const Cell& face) {
  const Cell type = object_field(face, "type");
  return std::any_of(std::begin(kSelfDrawnTypes), std::end(kSelfDrawnTypes),
                     [&](const char* name) { return is_word_spelled(type, name); });
}

}  // namespace

Cell text_box_metrics(const Cell& face, const Cell& argument, int32_t query) {
  SpareLayout spare;
  TextLayout& layout = current_text_box(face, spare);
  // Any other query number is refused with that number as the offending value.
  switch (query) {
    case 0: return caret_offset(layout, argument, false);
    case 6: return caret_offset(layout, argument, true);
    case 1: return caret_at_point(layout, argument, false);
    case 5: return caret_at_point(layout, argument, true);
    case 2: return line_height(layout, argument);
    case 3: return text_extent(layout);
    case 4: {
      Cell result;
      return *integer_make_at(result, libpango.pango_layout_get_line_count(layout.layout()));
    }
    default: {
      Cell number;
      refuse(*integer_make_at(number, query));
    }
  }
}

int32_t text_line_count(const Cell& face, const Cell& text) {
  // One layout, kept for the whole process and laid out anew on each call, so the face's own
  // layout is never touched.
  static TextLayout* measure = new TextLayout();
  lay_out_face_text(face, string_text(text), *measure, false);
  return libpango.pango_layout_get_line_count(measure->layout());
}

Cell text_size(const Cell& face, const Cell& text) {
  // A layout separate from text_line_count's, since each lays its text out differently.
  static TextLayout* measure = new TextLayout();
  TextBox box;
  const PangoFontDescription* font;
  double width_share = 1;
  if (self_drawn(face)) {
    font = font_description(object_field(face, "font"));
    // Only the wrap flag is kept: alignment moves a text but does not change its size.
    box.flags = text_box_flags(face) & kAlignWrap;
    const Cell size = object_field(face, "size");
    // Without a point size the width stays 0, and lay_out then wraps nothing even when the flag is
    // set.
    if (is_point(size)) box.width = point_of(size).x;
    width_share = kSelfDrawnWidthShare;
  } else {
    font = widget_font ? widget_font(face) : font_description(object_field(face, "font"));
  }
  measure->lay_out(string_text(text), font, box);
  PangoRectangle logical;
  libpango.pango_layout_get_extents(measure->layout(), nullptr, &logical);
  // Unlike query 3, these are the layout's logical extents, trailing white space included.
  return point_cell(pixels(logical.width) * width_share, pixels(logical.height));
}

// Passing null returns every face to its own font.
void set_widget_font(WidgetFont font) { widget_font = font; }

}  // namespace qel
