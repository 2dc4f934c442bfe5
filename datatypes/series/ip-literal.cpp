// ip-literal.cpp: finding an IP-literal host's brackets in either form and putting them in one.
#include "datatypes/series/ip-literal.h"

#include <span>

namespace qel {

namespace {

// Each bracket bare and escaped: [escaped][closing].
constexpr std::string_view kBrackets[2][2] = {{"[", "]"}, {"%5B", "%5D"}};

// The units of the bracket that stands at `at` in either form, or 0 when none does.
template <class U>
size_t bracket_at(std::span<const U> units, size_t at, bool closing) {
  const std::string_view bare = kBrackets[0][closing], escaped = kBrackets[1][closing];
  if (at < units.size() && units[at] == static_cast<U>(bare[0])) return bare.size();
  const bool hex_matches = at + escaped.size() <= units.size() && units[at] == static_cast<U>(escaped[0]) &&
                           units[at + 1] == static_cast<U>(escaped[1]) &&
                           (units[at + 2] | 0x20) == static_cast<U>(escaped[2] | 0x20);
  return hex_matches ? escaped.size() : 0;
}

template <class U>
IpLiteral literal_in(std::span<const U> units) {
  const size_t opening = bracket_at(units, 0, false);
  if (opening == 0) return {};
  for (size_t at = opening; at < units.size(); ++at)
    if (const size_t closing = bracket_at(units, at, true)) return {opening, closing, at + closing};
  return {};
}

}  // namespace

IpLiteral ip_literal_at(UnitText text) {
  return visit_units(text, [](auto units) { return literal_in(units); });
}

std::array<BracketChange, 2> ip_literal_bracket_changes(const IpLiteral& literal, bool escaped) {
  return {BracketChange{literal.length - literal.closing, literal.closing, kBrackets[escaped][1]},
          BracketChange{0, literal.opening, kBrackets[escaped][0]}};
}

}  // namespace qel
