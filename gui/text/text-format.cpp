// text-format.cpp: font descriptions made from font objects and the system's font settings.
#include "gui/text/text-format.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "datatypes/scalars/handle.h"
#include "datatypes/scalars/integer.h"
#include "datatypes/series/block-core.h"
#include "evaluator/library-values.h"
#include "evaluator/object.h"
#include "gui/backend/gui-core.h"
#include "gui/draw/draw-words.h"
#include "gui/text/pango-library.h"
#include "runtime/extres.h"
#include "runtime/series.h"
#include "runtime/text/string-core.h"
#include "runtime/text/utf8-encode.h"

namespace qel {

namespace {

// A value counts as a font object only when it has all nine of these fields.
constexpr const char* kFontFields[] = {"name", "size", "style", "angle", "color", "anti-alias?", "shadow", "state", "parent"};
constexpr size_t kFamilyLimit = 31;
constexpr int32_t kDefaultPoints = 10;
// The family used when the system setting is not a string.
constexpr const char* kDefaultFamily = "DejaVu Sans";
// Sizes past this many points are drawn at it: a font's size must stay a pango unit count.
constexpr double kLargestPoints = 10000;

// What a description is made from.
struct FontSpec {
  std::string family;
  int size;  // pango units of an absolute size
  PangoWeight weight = PANGO_WEIGHT_NORMAL;
  PangoStyle style = PANGO_STYLE_NORMAL;
};

// The resolution that layout descriptions are sized at.
constexpr double kLayoutDpi = 96;

int absolute_size(int32_t points, double dpi) {
  // Points are converted to pixels at the given dpi, then to pango units. For example, 10 points
  // at 96 dpi gives 10*96/72 = 13.333 pixels, times PANGO_SCALE 1024 = 13653.33, rounded to 13653.
  return int(std::lround(std::min<double>(points, kLargestPoints) * dpi / 72 * PANGO_SCALE));
}

// The system's font settings: system/view/fonts/system and /size.
FontFields default_fields() {
  const Cell family = system_field({"view", "fonts", "system"});
  const Cell size = system_field({"view", "fonts", "size"});
  // The system size is used only when it is an integer of at least 1; otherwise it is 10.
  const int32_t points = cell_type(size) == Type::integer && integer_value(size) >= 1 ? integer_value(size) : kDefaultPoints;
  return {cell_type(family) == Type::string ? well_formed_utf8_from_units(string_text(family)) : kDefaultFamily, points};
}

void apply_style_word(const Cell& word, FontFields& fields) {
  // Words other than these four are ignored; repeating a word changes nothing.
  switch (draw_word_of(word)) {
    case DrawWord::bold: fields.bold = true; break;
    case DrawWord::italic: fields.italic = true; break;
    case DrawWord::underline: fields.underline = true; break;
    case DrawWord::strike: fields.strike = true; break;
    default: break;
  }
}

FontSpec spec_of(const FontFields& fields, double dpi = kLayoutDpi) {
  // Only bold and italic reach the description; underline and strike stay in the fields.
  return {fields.family, absolute_size(fields.points, dpi), fields.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL,
          fields.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL};
}

PangoFontDescription* make_description(const FontSpec& spec) {
  // Loads the text libraries first, so the pango table is filled before it is called.
  require_pango();
  PangoFontDescription* description = libpango.pango_font_description_new();
  libpango.pango_font_description_set_family(description, spec.family.c_str());
  libpango.pango_font_description_set_absolute_size(description, spec.size);
  libpango.pango_font_description_set_weight(description, spec.weight);
  libpango.pango_font_description_set_style(description, spec.style);
  return description;
}

bool describes(const PangoFontDescription* description, const FontSpec& spec) {
  const char* family = libpango.pango_font_description_get_family(description);
  // A description with no family never matches; the size must also be absolute.
  return family && spec.family == family && libpango.pango_font_description_get_size(description) == spec.size &&
         libpango.pango_font_description_get_size_is_absolute(description) &&
         libpango.pango_font_description_get_weight(description) == spec.weight &&
         libpango.pango_font_description_get_style(description) == spec.style;
}

// The state block of a font object, made [none none none] when it is no block, and at least three
// values long.
Cell font_state(const Cell& font) {
  Cell* state = object_field_cell(font, "state");
  if (cell_type(*state) != Type::block) {
    Cell block;
    block_make_at(block, 3);
    for (int k = 0; k < 3; ++k) *block_append_fresh_slot(block) = make_cell(Type::none);
    *object_field_cell(font, "state") = block;
    return block;
  }
  const Cell block = *state;
  while (block_length(block) < 3) *block_append_fresh_slot(block) = make_cell(Type::none);
  return block;
}

// The description a handle holds: a live resource of kind "font".
PangoFontDescription* held_description(const Cell& handle) {
  // The handle must be of class font, have a slot, and that slot must be of kind "font".
  if (cell_type(handle) != Type::handle || handle_class(handle) != HandleClass::font || handle.w3 == kNoResourceSlot ||
      extres_slot_kind(handle.w3) != font_resource_kind())
    return nullptr;
  return static_cast<PangoFontDescription*>(extres_slot_object(handle.w3));
}

// The description the state's value n (1-based) holds, made again in the same resource when it no
// longer describes the spec.
const PangoFontDescription* held_in_state(const Cell& font, int64_t n, const FontSpec& spec) {
  const Cell state = font_state(font);
  // `n` is 1-based, so value n lies at head + n - 1.
  Cell& held = *block_cell_at(state, state.w1 + n - 1);
  PangoFontDescription* description = held_description(held);
  // A description that still describes the spec is reused; otherwise a new one is made.
  if (description && describes(description, spec)) return description;
  PangoFontDescription* made = make_description(spec);
  if (description) {
    // A handle that already held a description gets the new one in its same slot.
    extres_slot_set(held.w3, made);
  } else {
    // Without a usable handle, a new slot of kind "font" is taken and a font handle to it is
    // written into the state.
    const uint32_t slot = extres_slot_acquire(made, font_resource_kind());
    handle_make_at(*block_cell_at(state, state.w1 + n - 1), slot, HandleClass::font);
    block_cell_at(state, state.w1 + n - 1)->w3 = slot;
  }
  return made;
}

}  // namespace

bool is_font_object(const Cell& value) {
  return cell_type(value) == Type::object &&
         std::all_of(std::begin(kFontFields), std::end(kFontFields), [&](const char* field) { return object_field_cell(value, field); });
}

FontFields font_fields(const Cell& font) {
  FontFields fields = default_fields();
  if (!is_font_object(font)) return fields;
  draw_words_ready();
  const Cell name = object_field(font, "name");
  // The name is cut to 31 units before it is converted to well-formed UTF-8.
  if (cell_type(name) == Type::string) fields.family = well_formed_utf8_from_units(string_text_part(name, kFamilyLimit));
  const Cell size = object_field(font, "size");
  if (cell_type(size) == Type::integer && integer_value(size) >= 1)
    fields.points = static_cast<int32_t>(std::min<int64_t>(integer_value(size), kLargestPoints));
  const Cell style = object_field(font, "style");
  // A style block applies each of its words; any other value is treated as a single style word.
  if (cell_type(style) == Type::block) {
    for (int64_t at = style.w1; at < block_total_cells(style); ++at) apply_style_word(*block_cell_at(style, at), fields);
  } else {
    apply_style_word(style, fields);
  }
  return fields;
}

const PangoFontDescription* font_description(const Cell& font) {
  if (!is_font_object(font)) return default_font_description();
  // State value 2 holds the layout description, sized at 96 dpi.
  return held_in_state(font, 2, spec_of(font_fields(font)));
}

const PangoFontDescription* native_font_description(const Cell& font, double dpi) {
  if (!is_font_object(font)) return default_font_description();
  const FontFields fields = font_fields(font);
  // Value 1 is kept sized at the caller's dpi, while the value answered is value 3, sized at the
  // layout dpi.
  held_in_state(font, 1, spec_of(fields, dpi));
  return held_in_state(font, 3, spec_of(fields));
}

const PangoFontDescription* default_font_description() {
  require_pango();
  static PangoFontDescription* description = nullptr;
  const FontSpec spec = spec_of(default_fields());
  // The static description is kept while the system settings still match; otherwise it is freed
  // and made again.
  if (description && describes(description, spec)) return description;
  if (description) libpango.pango_font_description_free(description);
  description = make_description(spec);
  return description;
}

}  // namespace qel
