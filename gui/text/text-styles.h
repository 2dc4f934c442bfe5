// text-styles.h: the styles of rich text (a face's `data`: ranges and the styles that follow
// each) turned into pango attributes and backdrops of its layout.
#pragma once

#include <pango/pango-attributes.h>

#include "gui/draw/colour.h"
#include "gui/text/text-layout.h"
#include "runtime/cell.h"

namespace qel {

// Styles of one range of a layout's characters at a time, as pango attributes in its bytes.
// Later styles win over earlier ones where their ranges overlap.
class TextStyles {
 public:
  TextStyles(TextLayout& layout, PangoAttrList* attributes) : layout_(layout), attributes_(attributes) {}

  // The range styles apply to from now: characters first to last (1-based, both included), cut
  // to the text; a first before 1 becomes 1, keeping the last. An empty range takes nothing.
  void select(int64_t first, int64_t last);
  void select_all() { select(1, layout_.characters()); }

  void colour(PackedColour colour);
  void backdrop(PackedColour colour);
  void bold();
  void italic();
  void underline();
  void strike();
  void family(const Cell& name);
  void size(double points);

 private:
  void add(PangoAttribute* attribute);

  TextLayout& layout_;
  PangoAttrList* attributes_;
  uint32_t start_ = 0, end_ = 0;  // bytes
};

// Walks the styles block from its index to its tail: a pair picks the range (start x length), a
// tuple colours it, a string names its font, a number sizes it (points), `backdrop` and a colour
// paints behind it, `bold`, `italic`, `underline` and `strike` style it (the last two, and
// `border`, which does nothing, take an optional colour and line-style lit-word, unused).
// Anything else is refused with draw-invalid at the value (quietly ending the drawing with
// system/view/silent?), what came before applied.
void interpret_text_styles(TextStyles& styles, const Cell& block);

}  // namespace qel
