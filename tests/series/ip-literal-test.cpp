// The brackets of an IP-literal host: found in either form, put in either form.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "datatypes/series/ip-literal.h"

namespace qel {
namespace {

// The text with the brackets of the literal it starts with put in the form, as the request does.
std::string in_form(std::string text, bool escaped) {
  const IpLiteral literal = ip_literal_at(byte_units(text));
  if (literal.length == 0) return text;
  for (const BracketChange& change : ip_literal_bracket_changes(literal, escaped))
    text.replace(change.offset, change.replaced, change.bracket);
  return text;
}

TEST(IpLiteral, EitherFormIsFoundAndPutInEither) {
  struct Row {
    std::string_view text;
    size_t length;  // of the literal found; 0: none
    std::string_view bare;
    std::string_view escaped;
  } rows[] = {
      {"[::1]", 5, "[::1]", "%5B::1%5D"},
      {"%5B::1%5D:8080", 9, "[::1]:8080", "%5B::1%5D:8080"},
      {"%5bfe80::1%25en0%5d", 19, "[fe80::1%25en0]", "%5Bfe80::1%25en0%5D"},
      {"[::1%5D]", 7, "[::1]]", "%5B::1%5D]"},  // up to the first closing bracket
      {"[::1", 0, "[::1", "[::1"},
      {"%5B::1", 0, "%5B::1", "%5B::1"},
      {"h[::1]", 0, "h[::1]", "h[::1]"},
      {"%5::1]", 0, "%5::1]", "%5::1]"},
      {"", 0, "", ""},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.text);
    EXPECT_EQ(ip_literal_at(byte_units(row.text)).length, row.length);
    EXPECT_EQ(in_form(std::string(row.text), false), row.bare);
    EXPECT_EQ(in_form(std::string(row.text), true), row.escaped);
  }
}

TEST(IpLiteral, WideTextIsReadAsNarrow) {
  const std::u16string wide = u"%5B::\u00E91%5D/";
  const UnitText text{reinterpret_cast<const uint8_t*>(wide.data()), wide.size(), 2};
  const IpLiteral literal = ip_literal_at(text);
  EXPECT_EQ(literal.opening, 3u);
  EXPECT_EQ(literal.closing, 3u);
  EXPECT_EQ(literal.length, 10u);
}

}  // namespace
}  // namespace qel
