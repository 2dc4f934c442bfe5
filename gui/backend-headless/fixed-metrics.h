// fixed-metrics.h: the headless back end's text measures: every character of a font of s points
// advances 7s/10 and every line takes 16s/10, so measures are exact and alike on every machine.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace qel {

// The size (point2D!) of a string in the face's font: the advance times the characters of its
// longest line (LF ends a line), the line height times its lines; "" is 0 wide, one line high.
Cell fixed_text_size(const Cell& face, const Cell& text);

// A query of a rich-text face's text, laid out in its size: it wraps every
// max(1, floor(width / advance)) characters unless its para says `wrap?` false. Queries: 0 the
// caret's top-left at a position (1-based, clamped), 6 its lower end, 1 the caret nearest a
// point, 5 the character under a point, 2 the line height (float!), 3 the text's size, 4 its
// line count. A query of another number or an argument of the wrong kind is script invalid-arg.
Cell fixed_text_box_metrics(const Cell& face, const Cell& text, const Cell& argument, int32_t query);

}  // namespace qel
