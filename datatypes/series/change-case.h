// change-case.h: changing the case of a char! or a text value in place, the core of uppercase
// and lowercase.
#pragma once

#include "runtime/cell.h"
#include "runtime/text/case-map.h"

namespace qel {

// Maps a char!'s code point, or the code points of a text value from its index (clipped to the
// tail and written back) to the tail, or the range the /part argument selects as copy/part
// selects it (an integer!, or a value of the same type on the same buffer; a negative count
// selects the units before the index, where the value then stands; anything else raises script
// invalid-refine-arg). A code point whose mapping does not fit the buffer's unit widens it
// (U+00FF uppercases to U+0178). The series' owner is told with case_change_word once the case
// changed. Answers the value.
Cell& change_case_value(Cell& value, Cell* part, Case which);

// The word an owner hears a change of case with: `uppercase` or `lowercase`.
const char* case_change_word(Case which);

}  // namespace qel
