// text-fixture.h: the draw fixture with the text layout's measures as natives, and pango driven
// directly with the renderer's settings for oracles.
#pragma once

#include <pango/pangocairo.h>

#include <cmath>
#include <string>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/float.h"
#include "datatypes/scalars/integer.h"
#include "gui/text/text-metrics.h"
#include "tests/gui/draw-fixture.h"

namespace qel::testing {

// pango as the renderer sets it up: a context on a 1x1 surface at 96 dots an inch, grey
// anti-aliasing, no hinting.
class PangoOracle {
 public:
  PangoOracle() : surface_(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1)), cr_(cairo_create(surface_)) {
    context_ = pango_cairo_create_context(cr_);
    pango_cairo_context_set_resolution(context_, 96);
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context_, options);
    cairo_font_options_destroy(options);
  }
  ~PangoOracle() {
    g_object_unref(context_);
    cairo_destroy(cr_);
    cairo_surface_destroy(surface_);
  }
  PangoOracle(const PangoOracle&) = delete;
  PangoOracle& operator=(const PangoOracle&) = delete;

  // A new layout of the UTF-8 text in the family at the size in points (unbounded); the caller
  // unrefs it.
  PangoLayout* layout(const std::string& text, const char* family = "DejaVu Sans", double points = 10) const {
    PangoLayout* made = pango_layout_new(context_);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, family);
    pango_font_description_set_absolute_size(font, points * 96 / 72 * PANGO_SCALE);
    pango_layout_set_font_description(made, font);
    pango_font_description_free(font);
    pango_layout_set_text(made, text.data(), int(text.size()));
    return made;
  }
  static PangoRectangle logical(PangoLayout* layout) {
    PangoRectangle rect;
    pango_layout_get_extents(layout, nullptr, &rect);
    return rect;
  }

 private:
  cairo_surface_t* surface_;
  cairo_t* cr_;
  PangoContext* context_;
};

inline double pixels_of(int units) { return double(units) / PANGO_SCALE; }

// The draw fixture with `text-metrics face arg query` and `text-size face text`: the text layout's
// answers to the back ends' routines, whatever back end runs.
class TextTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    define("text-metrics", test_native(
                               [](const int32_t*) -> Status {
                                 *value_stack.base = text_box_metrics(value_stack.base[0], value_stack.base[1],
                                                                      integer_value(value_stack.base[2]));
                                 return {};
                               },
                               "face [object!] arg query [integer!]"));
    define("text-size", test_native(
                            [](const int32_t*) -> Status {
                              *value_stack.base = text_size(value_stack.base[0], value_stack.base[1]);
                              return {};
                            },
                            "face [object!] text [string!]"));
  }

  // The number Qel source answers (an integer! or float!), or NaN on an error.
  static double number(std::string_view source) {
    const Outcome outcome = qel(source);
    if (outcome.code != 0) return NAN;
    return cell_type(outcome.value) == Type::integer ? integer_value(outcome.value) : float_value(outcome.value);
  }
  // A coordinate of the point2D! Qel source answers (0: x, 1: y).
  static double coordinate(std::string_view source, int axis) {
    const Outcome outcome = qel(source);
    EXPECT_EQ(cell_type(outcome.value), Type::point2d) << source;
    return cell_type(outcome.value) == Type::point2d ? point_coordinate(outcome.value, axis) : NAN;
  }
};

}  // namespace qel::testing
