// draw-context.h: the state of one drawing pass: the cairo context drawn on, the paints of the
// pen and the fill, the line style, the transform, and what `push` saves of them.
//
// A paint is off, a solid colour (set as cairo's source for each command, no pattern object),
// a gradient at fixed positions, a gradient fitted to each shape, or an image (a bitmap or a
// pattern drawn by a block). The transforms of the drawing and of the paints are kept here and
// are the authority: cairo sees a matrix only when it is usable (matrix.h); under one that is
// not, nothing is drawn, and cairo never enters an error state.
#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "gui/draw/cairo-library.h"
#include "gui/draw/colour.h"
#include "gui/draw/matrix.h"
#include "runtime/cell.h"

struct _PangoFontDescription;

namespace qel {

// A counted reference to a cairo pattern: copies share it.
class PatternRef {
 public:
  PatternRef() = default;
  explicit PatternRef(cairo_pattern_t* owned) : pattern_(owned) {}
  PatternRef(const PatternRef& other) : pattern_(other.pattern_ ? libcairo.cairo_pattern_reference(other.pattern_) : nullptr) {}
  PatternRef(PatternRef&& other) noexcept : pattern_(std::exchange(other.pattern_, nullptr)) {}
  PatternRef& operator=(PatternRef other) noexcept {
    std::swap(pattern_, other.pattern_);
    return *this;
  }
  ~PatternRef() {
    if (pattern_) libcairo.cairo_pattern_destroy(pattern_);
  }
  cairo_pattern_t* get() const { return pattern_; }

 private:
  cairo_pattern_t* pattern_ = nullptr;
};

enum class PaintKind : uint8_t { off, solid, fixed_gradient, fitted_gradient, image };
enum class GradientShape : uint8_t { none, linear, radial, diamond };

struct Paint {
  Paint() = default;
  explicit Paint(PaintKind paint_kind) : kind(paint_kind) {}

  PaintKind kind = PaintKind::off;
  GradientShape gradient = GradientShape::none;
  PackedColour colour = 0;  // of a solid paint
  // Gradients and images. A linear or radial gradient's pattern is drawn with; a diamond's is a
  // linear gradient that only holds its stops and spread, from which each shape's mesh is made;
  // an image paint without a pattern paints nothing.
  PatternRef pattern;
  Matrix transform;  // from the paint's own space to the drawing's ('pen and 'fill-pen transforms)
  // A fixed diamond's box, in the paint's own space.
  DrawPoint diamond_upper, diamond_lower;
};

struct LineStyle {
  double width = 1;
  cairo_line_join_t join = CAIRO_LINE_JOIN_MITER;  // miter and miter-bevel alike
  cairo_line_cap_t cap = CAIRO_LINE_CAP_BUTT;       // flat
  std::vector<double> dashes;  // in multiples of the width; empty: a solid line
};

// A shadow that boxes, circles, ellipses and full arcs cast: the shape's alpha grown by the
// spread on each side, moved by the offset, blurred and painted in the colour under the shape.
struct Shadow {
  DrawPoint offset;
  double blur = 0;
  double spread = 0;
  PackedColour colour = 0;
  bool inset = false;  // taken and kept; shadows are drawn outside alike
};

// What `push` saves and restores; a pass starts with these: a black pen of width 1, miter joins,
// flat caps, no fill, anti-aliasing on, no shadows, the default font.
struct DrawState {
  Paint pen{PaintKind::solid};
  Paint fill;
  PaintKind hidden_pen_kind = PaintKind::off;  // the pen's kind while the line width is 0
  PackedColour text_colour = 0;
  bool text_colour_locked = false;  // the colour comes from a font: pens leave it alone
  LineStyle line;
  bool anti_alias = true;
  Matrix matrix;
  bool matrix_usable = true;
  std::vector<Shadow> shadows;  // in the order they were given; none: shadows are off
  // The font of `text` with a string: a font object's description (which the object keeps);
  // null for the default font.
  const _PangoFontDescription* text_format = nullptr;
};

struct DrawContext {
  cairo_t* cr = nullptr;  // the surface drawn on: the target's, or a pattern's while it is drawn
  DrawState state;
  NodeId target_image = 0;  // the image record drawn on; 0 for a face's paint
  // The matrix a pass starts with and `reset-matrix` goes back to: logical units to the target's
  // pixels (a face's paint scales by DPI / 96; an image is drawn in its pixels).
  Matrix base;
};

}  // namespace qel
