// font-fields.h: what a font object says of its face, read once by the rules every user of fonts
// keeps (text layout, the native widgets, the font dialog): plain data, no toolkit type.
#pragma once

#include <cstdint>
#include <string>

namespace qel {

struct FontFields {
  std::string family;  // the font's name cut to 31 characters, else the system font's
  int32_t points = 0;  // the font's size when an integer of at least 1, else the system size
  bool bold = false, italic = false, underline = false, strike = false;  // its style words
};

}  // namespace qel
