// face-types.h: the face types a native view exists for, and the face flags: the words the
// back ends accept in a face's `type` and `flags` facets.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace qel {

// The face flag bits (gui/get-flags): what a face's `flags` facet words stand for.
inline constexpr uint32_t kFaceAllOver = 0x00000001;
inline constexpr uint32_t kFaceFocusable = 0x00000002;
inline constexpr uint32_t kFaceTriState = 0x00020000;
inline constexpr uint32_t kFaceScrollable = 0x00040000;
inline constexpr uint32_t kFacePassword = 0x00080000;
inline constexpr uint32_t kFaceNoSync = 0x00100000;
inline constexpr uint32_t kFaceFullscreen = 0x00200000;
inline constexpr uint32_t kFacePopup = 0x01000000;
inline constexpr uint32_t kFaceModal = 0x02000000;
inline constexpr uint32_t kFaceResize = 0x04000000;
inline constexpr uint32_t kFaceNoButtons = 0x08000000;
inline constexpr uint32_t kFaceNoMax = 0x10000000;
inline constexpr uint32_t kFaceNoMin = 0x20000000;
inline constexpr uint32_t kFaceNoTitle = 0x40000000;
inline constexpr uint32_t kFaceNoBorder = 0x80000000;

// Whether the word names a face type that has a native view (window, button, field ...).
bool is_view_face_type(const Cell& word);

// Whether the face's type is the word named (compared as words are, letter case aside).
bool face_is_type(const Cell& face, const char* type);

// Whether the face raises `focus` and `unfocus` as it gains and loses the keyboard focus: a field,
// an area, a drop-down, a drop-list or a text-list.
bool raises_focus_events(const Cell& face);

// The bits of a flags facet: a word or a block of words (none and an empty block give 0); an
// unknown word is script invalid-arg naming it.
uint32_t face_flag_bits(const Cell& facet);

// Whether a flags facet holds the flag (a bit of the table above); words it does not know are
// passed over, not refused.
bool holds_face_flag(const Cell& facet, uint32_t bit);

}  // namespace qel
