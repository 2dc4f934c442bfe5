// style-runs.h: the last step of the rich-text dialect: the style runs it gathered, one entry per
// range, sorted.
#pragma once

#include "runtime/cell.h"

namespace qel {

// The runs block (entries of a pair start x length and the style values after it) rewritten in
// place: each entry in turn takes the style values of the later entries of its range (a colour
// right after its pair, other values at its end); then the entries are ordered by start, the
// longer first among equal starts, keeping their order otherwise (the insertion sort of the
// dialect), each pair on a new line.
void optimize_style_runs(const Cell& runs);

}  // namespace qel
