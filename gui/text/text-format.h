// text-format.h: text formats: the pango font description a font object stands for, kept in the
// object's state, and that of the default font (system/view/fonts).
//
// A font of s points is s x 96 / 72 pixels, whatever the display: the layouts' context works at
// 96 dots an inch. The family is the font's name cut to 31 characters, else the system font's;
// the size the font's when it is an integer of at least 1, else the system size; the style words
// bold and italic give weight 700 and the italic style (underline and strike are the widgets').
#pragma once

#include <pango/pango-font.h>

#include "gui/text/font-fields.h"
#include "runtime/cell.h"

namespace qel {

// Whether the value is an object with every field of font!.
bool is_font_object(const Cell& value);

// The fields of a font object (is_font_object); the default font's for any other value.
FontFields font_fields(const Cell& font);

// The description of a font object (is_font_object), kept in its state block's second value as
// a handle! to a resource of kind "font" and made again when the font's fields changed since;
// for any other value the default font's. Valid until the font object is collected or changed.
const PangoFontDescription* font_description(const Cell& font);

// The descriptions a native widget's font keeps in the font object's state: the first value at the
// display's resolution, the third at 96 dots an inch (the layouts'), which is answered. Any other
// value gives the default font's.
const PangoFontDescription* native_font_description(const Cell& font, double dpi);

// The description of the default font, made again when the system's font settings change.
const PangoFontDescription* default_font_description();

}  // namespace qel
