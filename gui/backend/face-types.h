// face-types.h: the face types a native view exists for, and the face flags: the words the
// back ends accept in a face's `type` and `flags` facets.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace qel {

// Whether the word names a face type that has a native view (window, button, field ...).
bool is_view_face_type(const Cell& word);

// The bits of a flags facet: a word or a block of words (none and an empty block give 0); an
// unknown word is script invalid-arg naming it.
uint32_t face_flag_bits(const Cell& facet);

}  // namespace qel
