// ip-literal.h: the brackets of an IP-literal host ("[" address "]"): the one rule that url!
// values, the URL functions and the HTTP request follow.
//
// A url! holds them escaped, "%5B" and "%5D" (no url token holds them bare), while the host among
// a url's parts (decode-url, encode-url) and the url a request names hold them bare. Each reader
// takes either form, an escape's hex digit in either case, so what one of them writes the others
// read.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/text/string-unit.h"

namespace qel {

struct IpLiteral {
  size_t opening = 0;  // units of its opening bracket as the text holds it: 1 bare, 3 escaped
  size_t closing = 0;  // the same of its closing bracket
  size_t length = 0;   // of the literal, both brackets included; 0 when the text starts with none
};

// The IP literal the text starts with: an opening bracket, then everything up to its first
// closing one.
IpLiteral ip_literal_at(UnitText text);

// One bracket of a literal put in a form: `replaced` units at `offset` (from the literal's start)
// become `bracket`.
struct BracketChange {
  size_t offset;
  size_t replaced;
  std::string_view bracket;
};

// The changes that put the brackets of a literal found (length above 0) bare or escaped: the
// closing one first, so that each offset still holds when they are made in this order.
std::array<BracketChange, 2> ip_literal_bracket_changes(const IpLiteral& literal, bool escaped);

// Bytes (ASCII or UTF-8) as a text of 1-byte units.
inline UnitText byte_units(std::string_view bytes) {
  return UnitText{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), 1};
}

}  // namespace qel
