// colour.h: the dialect's colours: tuples of 3 or 4 bytes whose fourth byte is a transparency
// (0 opaque), packed into one word and turned into the four fractions a drawing takes.
#pragma once

#include <cstdint>

#include "datatypes/scalars/tuple.h"
#include "runtime/cell.h"

namespace qel {

// A packed colour: the first byte in bits 0-7, the second in 8-15, the third in 16-23 and the
// transparency in 24-31.
using PackedColour = uint32_t;

struct Rgba {
  double r, g, b, a;
};

inline bool is_colour_tuple(const Cell& value) {
  return cell_type(value) == Type::tuple && (tuple_length(value) == 3 || tuple_length(value) == 4);
}

// The packed colour of a colour tuple (is_colour_tuple).
inline PackedColour packed_colour(const Cell& tuple) {
  const uint8_t* bytes = tuple_bytes(tuple);
  const uint32_t transparency = tuple_length(tuple) == 4 ? bytes[3] : 0;
  return bytes[0] | uint32_t{bytes[1]} << 8 | uint32_t{bytes[2]} << 16 | transparency << 24;
}

// Each component / 255, and the alpha (255 - transparency) / 255.
inline Rgba rgba_of(PackedColour colour) {
  return {(colour & 0xFF) / 255.0, (colour >> 8 & 0xFF) / 255.0, (colour >> 16 & 0xFF) / 255.0, (255 - (colour >> 24)) / 255.0};
}

}  // namespace qel
