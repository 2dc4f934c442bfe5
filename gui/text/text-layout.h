// text-layout.h: a text laid out by pango: the layout itself, the map between the text's
// characters and pango's byte offsets, the offsets that place it in its box, and the backdrops
// of its styles.
//
// Every layout comes from one process-wide pango context on a 1x1 image surface, working at 96
// dots an inch with grey anti-aliasing and no hinting of outlines or metrics, so measures do not
// depend on a display. Control characters other than tab and line feed lay out with no width
// and paint nothing, keeping their places in the text.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include <pango/pango-layout.h>

#include "gui/draw/colour.h"
#include "gui/draw/matrix.h"
#include "runtime/text/string-unit.h"

namespace qel {

// The alignment flags of a text box: bit 0 centre, bit 1 right, bit 2 middle, bit 3 bottom,
// bit 4 wrap.
inline constexpr uint32_t kAlignCentre = 1, kAlignRight = 2, kAlignMiddle = 4, kAlignBottom = 8, kAlignWrap = 16;

// The box a text is laid out in, and what shapes its lines.
struct TextBox {
  double width = 0, height = 0;  // 0: unbounded
  uint32_t flags = 0;
  std::optional<double> tab_width;     // pixels between tab stops; none: pango's default
  std::optional<double> line_spacing;  // the least distance from a line to the next
};

// A range of characters painted behind their glyphs (`backdrop`), in bytes.
struct Backdrop {
  uint32_t start, end;
  PackedColour colour;
};

class TextLayout {
 public:
  TextLayout();
  ~TextLayout();
  TextLayout(const TextLayout&) = delete;
  TextLayout& operator=(const TextLayout&) = delete;

  // Lays the text out anew in the font and box; its attributes hold only what keeps control
  // characters empty until apply_styles, and it has no backdrops.
  void lay_out(UnitText text, const PangoFontDescription* font, const TextBox& box);
  // Sets the attributes (added to after the control characters') and takes them over.
  void apply_styles(PangoAttrList* styles);
  // The attributes every style list starts with: no hyphen where a word breaks across lines, the
  // control characters' empty shapes.
  PangoAttrList* base_attributes() const;

  PangoLayout* layout() const { return layout_; }
  int64_t characters() const { return characters_; }
  // The byte offset of a character position (0 to characters()), and the character of a byte
  // offset (a character's own bytes all answer it).
  uint32_t byte_of(int64_t character) const;
  int64_t character_of(uint32_t byte) const;

  // Where the layout's origin stands in its box: the offsets of alignments pango does not make
  // (horizontal without wrapping, vertical always).
  DrawPoint offset();

  std::vector<Backdrop>& backdrops() { return backdrops_; }

 private:
  PangoLayout* layout_;
  int64_t characters_ = 0;
  std::vector<uint32_t> bytes_;  // each character's byte offset and the total; empty when they are equal
  std::vector<std::pair<uint32_t, uint32_t>> controls_;  // byte ranges of the control characters
  int control_ascent_ = 0, control_descent_ = 0;         // the font's, which their empty boxes keep
  TextBox box_;
  std::optional<DrawPoint> offset_;
  std::vector<Backdrop> backdrops_;
};

// Loads pango when it is not yet (internal not-here without it) and makes the process-wide
// context on first need.
PangoContext* text_context();

// Releases a TextLayout: the release of the resource kind "layout".
void release_text_layout(void* layout);

// Pango units as pixels.
inline double pixels(int units) { return double(units) / PANGO_SCALE; }

}  // namespace qel
