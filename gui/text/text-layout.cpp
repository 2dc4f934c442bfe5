// text-layout.cpp: pango layouts of texts, their character map and their place in the box.
#include "gui/text/text-layout.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <string>

#include "gui/draw/cairo-library.h"
#include "gui/text/pango-library.h"
#include "runtime/text/utf8.h"

namespace qel {

namespace {

// Box sides and distances past this many pixels are taken as this many: they must stay pango
// unit counts.
constexpr double kLargestExtent = 1e6;

bool is_control(uint32_t c) { return c < 0x20 ? c != '\t' && c != '\n' : c >= 0x7F && c <= 0x9F; }

int units_of(double pixels) { return int(std::lround(std::min(pixels, kLargestExtent) * PANGO_SCALE)); }

// The box's side as the layout takes it: snapped to a whole pixel, and half a pixel more.
double box_side(double side) { return side > 0 ? std::floor(side + 0.5) + 0.5 : 0; }

// The fraction of the room left that moves a text, by the flags for the two ends.
double alignment_fraction(uint32_t flags, uint32_t middle, uint32_t far) {
  return flags & middle ? 0.5 : flags & far ? 1.0 : 0.0;
}

// A new layout on the shared context (which loads pango first, before its functions are read).
PangoLayout* new_layout() {
  PangoContext* context = text_context();
  return libpango.pango_layout_new(context);
}

// The height of one line of "I" in the font: what a uniform line spacing cannot go below. It is
// measured once a font: every layout with a line spacing asks for it, and a layout to measure
// costs as much as the text's own.
double natural_line_height(const PangoFontDescription* font) {
  static PangoLayout* measure = new_layout();
  static PangoFontDescription* measured = nullptr;
  static double height = 0;
  if (measured && libpango.pango_font_description_equal(measured, font)) return height;
  libpango.pango_layout_set_font_description(measure, font);
  libpango.pango_layout_set_text(measure, "I", 1);
  PangoRectangle logical;
  libpango.pango_layout_get_extents(measure, nullptr, &logical);
  if (measured) libpango.pango_font_description_free(measured);
  measured = libpango.pango_font_description_copy(font);
  height = pixels(logical.height);
  return height;
}

void set_tabs(PangoLayout* layout, const std::optional<double>& width) {
  if (!width || !(*width > 0)) return libpango.pango_layout_set_tabs(layout, nullptr);
  // Stops at N and 2N: pango repeats the last interval.
  PangoTabArray* tabs = libpango.pango_tab_array_new(2, FALSE);
  libpango.pango_tab_array_set_tab(tabs, 0, PANGO_TAB_LEFT, units_of(*width));
  libpango.pango_tab_array_set_tab(tabs, 1, PANGO_TAB_LEFT, units_of(2 * *width));
  libpango.pango_layout_set_tabs(layout, tabs);
  libpango.pango_tab_array_free(tabs);
}

void set_line_spacing(PangoLayout* layout, const PangoFontDescription* font, const std::optional<double>& spacing) {
  const double extra = spacing && std::isfinite(*spacing) ? std::max(0.0, *spacing - natural_line_height(font)) : 0;
  libpango.pango_layout_set_spacing(layout, units_of(extra));
}

}  // namespace

PangoContext* text_context() {
  require_pango();
  static PangoContext* context = [] {
    cairo_surface_t* surface = libcairo.cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = libcairo.cairo_create(surface);
    PangoContext* made = libpangocairo.pango_cairo_create_context(cr);
    libpangocairo.pango_cairo_context_set_resolution(made, 96);
    cairo_font_options_t* options = libcairo.cairo_font_options_create();
    libcairo.cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    libcairo.cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    libcairo.cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    libpangocairo.pango_cairo_context_set_font_options(made, options);
    libcairo.cairo_font_options_destroy(options);
    return made;
  }();
  return context;
}

TextLayout::TextLayout() : layout_(new_layout()) {}

TextLayout::~TextLayout() { libgobject.g_object_unref(layout_); }

void release_text_layout(void* layout) { delete static_cast<TextLayout*>(layout); }

void TextLayout::lay_out(UnitText text, const PangoFontDescription* font, const TextBox& box) {
  // The text as UTF-8 (a NUL, which would end it for pango, as U+0001: both lay out empty), the
  // byte offset of each character once one takes more than a byte, and the control characters.
  std::string utf8;
  utf8.reserve(text.length);
  bytes_.clear();
  controls_.clear();
  visit_units(text, [&](auto units) {
    for (size_t k = 0; k < units.size(); ++k) {
      const uint32_t c = units[k];
      const uint32_t at = uint32_t(utf8.size());
      uint8_t encoded[4];
      const size_t size = c == 0 ? (encoded[0] = 1, 1) : utf8_encode(c, encoded);
      if (size > 1 && bytes_.empty())
        for (uint32_t earlier = 0; earlier < k; ++earlier) bytes_.push_back(earlier);
      if (!bytes_.empty()) bytes_.push_back(at);
      if (is_control(c)) controls_.emplace_back(at, at + uint32_t(size));
      utf8.append(reinterpret_cast<const char*>(encoded), size);
    }
  });
  if (!bytes_.empty()) bytes_.push_back(uint32_t(utf8.size()));
  characters_ = int64_t(text.length);
  box_ = box;
  offset_.reset();
  backdrops_.clear();
  if (!controls_.empty()) {
    PangoFontMetrics* metrics = libpango.pango_context_get_metrics(text_context(), font, nullptr);
    control_ascent_ = libpango.pango_font_metrics_get_ascent(metrics);
    control_descent_ = libpango.pango_font_metrics_get_descent(metrics);
    libpango.pango_font_metrics_unref(metrics);
  }
  libpango.pango_layout_set_text(layout_, utf8.data(), int(std::min<size_t>(utf8.size(), INT_MAX)));
  libpango.pango_layout_set_font_description(layout_, font);
  const bool wraps = (box.flags & kAlignWrap) && box.width > 0;
  libpango.pango_layout_set_width(layout_, wraps ? units_of(box_side(box.width)) : -1);
  libpango.pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
  libpango.pango_layout_set_alignment(layout_, box.flags & kAlignCentre  ? PANGO_ALIGN_CENTER
                                               : box.flags & kAlignRight ? PANGO_ALIGN_RIGHT
                                                                         : PANGO_ALIGN_LEFT);
  set_tabs(layout_, box.tab_width);
  set_line_spacing(layout_, font, box.line_spacing);
  apply_styles(base_attributes());
}

// A word broken across lines keeps its own characters: pango's hyphen at the break is turned off
// (it is no character of the text, and nothing would account for its width). Each control
// character is a shape of no width and no ink, as tall as the font's line, so a caret there
// stands where it stands beside the letters.
PangoAttrList* TextLayout::base_attributes() const {
  PangoAttrList* list = libpango.pango_attr_list_new();
  libpango.pango_attr_list_insert(list, libpango.pango_attr_insert_hyphens_new(FALSE));
  const PangoRectangle ink{0, 0, 0, 0}, logical{0, -control_ascent_, 0, control_ascent_ + control_descent_};
  for (const auto& [start, end] : controls_) {
    PangoAttribute* shape = libpango.pango_attr_shape_new(&ink, &logical);
    shape->start_index = start;
    shape->end_index = end;
    libpango.pango_attr_list_insert(list, shape);
  }
  return list;
}

void TextLayout::apply_styles(PangoAttrList* styles) {
  libpango.pango_layout_set_attributes(layout_, styles);
  libpango.pango_attr_list_unref(styles);
  offset_.reset();
}

uint32_t TextLayout::byte_of(int64_t character) const {
  character = std::clamp<int64_t>(character, 0, characters_);
  return bytes_.empty() ? uint32_t(character) : bytes_[size_t(character)];
}

int64_t TextLayout::character_of(uint32_t byte) const {
  if (bytes_.empty()) return std::min<int64_t>(byte, characters_);
  return std::upper_bound(bytes_.begin(), bytes_.end(), byte) - bytes_.begin() - 1;
}

DrawPoint TextLayout::offset() {
  if (offset_) return *offset_;
  PangoRectangle logical;
  libpango.pango_layout_get_extents(layout_, nullptr, &logical);
  DrawPoint offset;
  const bool wraps = (box_.flags & kAlignWrap) && box_.width > 0;
  if (!wraps && box_.width > 0)
    offset.x = (box_side(box_.width) - pixels(logical.width)) * alignment_fraction(box_.flags, kAlignCentre, kAlignRight);
  if (box_.height > 0)
    offset.y = (box_side(box_.height) - pixels(logical.height)) * alignment_fraction(box_.flags, kAlignMiddle, kAlignBottom);
  offset_ = offset;
  return offset;
}

}  // namespace qel
