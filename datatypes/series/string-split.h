// string-split.h: a text cut into the pieces between the matches of a delimiter, the core of
// the library's split.
#pragma once

#include "runtime/cell.h"

namespace qel {

// A block! of new string!s: the text from its index cut at every match of the delimiter, left to
// right, each search starting after the last match, as parse/case finds them. The delimiter is a
// char!, a string! (non-empty from its index) or a bitset! (a member code point, unfolded); it
// matches with its letter case. A match at the end gives a last empty piece, an empty text one
// empty piece. Nothing here reaches a safe point.
Cell string_split(const Cell& text, const Cell& delimiter);

}  // namespace qel
