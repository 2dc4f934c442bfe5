// face-types.cpp: the tables of view face types and face flags.
#include "gui/backend/face-types.h"

#include <algorithm>
#include <iterator>

#include "datatypes/series/block-core.h"
#include "evaluator/object.h"
#include "runtime/contexts.h"
#include "runtime/error-raise.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// The types a native view exists for, matched by canonical symbol, so letter case does not matter.
constexpr const char* kViewFaceTypes[] = {
    "window", "base",      "rich-text", "panel",     "group-box", "tab-panel", "button",    "toggle",
    "check",  "radio",     "field",     "area",      "text",      "text-list", "drop-down", "drop-list",
    "progress", "slider",  "scroller",  "camera",    "calendar"};

// Pairs a flags-facet word with its bit from face-types.h.
struct FaceFlag {
  const char* word;
  uint32_t bit;
};
constexpr FaceFlag kFaceFlags[] = {
    {"all-over", kFaceAllOver},   {"focusable", kFaceFocusable},     {"tri-state", kFaceTriState},
    {"scrollable", kFaceScrollable}, {"password", kFacePassword},    {"no-sync", kFaceNoSync},
    {"fullscreen", kFaceFullscreen}, {"popup", kFacePopup},          {"modal", kFaceModal},
    {"resize", kFaceResize},      {"no-buttons", kFaceNoButtons},    {"no-max", kFaceNoMax},
    {"no-min", kFaceNoMin},       {"no-title", kFaceNoTitle},        {"no-border", kFaceNoBorder}};

// Compares canonical symbols, interning the name afresh at each call.
bool names(const Cell& word, const char* name) {
  return symbol_canonical(word.w2) == symbol_canonical(symbol_intern_cstring(name));
}

// Any word type is looked up; a value that is no word, or an unknown word, raises script
// invalid-arg naming it.
uint32_t flag_bit(const Cell& word) {
  if (is_any_word(cell_type(word)))
    for (const FaceFlag& flag : kFaceFlags)
      if (names(word, flag.word)) return flag.bit;
  raise_error(error_id("script", "invalid-arg"), word);
}

// Finds the table entry holding the bit, then compares its word: is_flag on the word popup with
// kFaceModal finds the modal entry and gives false.
bool is_flag(const Cell& word, uint32_t bit) {
  if (!is_any_word(cell_type(word))) return false;
  for (const FaceFlag& flag : kFaceFlags)
    if (flag.bit == bit) return names(word, flag.word);
  return false;
}

}  // namespace

bool is_view_face_type(const Cell& word) {
  // Only word and lit-word count here, while flag words may be of any word type.
  if (cell_type(word) != Type::word && cell_type(word) != Type::lit_word) return false;
  for (const char* type : kViewFaceTypes)
    if (names(word, type)) return true;
  return false;
}

bool face_is_type(const Cell& face, const char* type) {
  const Cell word = object_field(face, "type");
  // Only a plain word matches; a lit-word type facet does not.
  return cell_type(word) == Type::word && names(word, type);
}

bool raises_focus_events(const Cell& face) {
  constexpr const char* kTypes[] = {"field", "area", "drop-down", "drop-list", "text-list"};
  return std::any_of(std::begin(kTypes), std::end(kTypes), [&face](const char* type) { return face_is_type(face, type); });
}

// A block is read from its index w1; for example [popup modal] gives 0x01000000 | 0x02000000 =
// 0x03000000, and an unknown word raises partway.
uint32_t face_flag_bits(const Cell& facet) {
  if (cell_type(facet) == Type::none) return 0;
  if (cell_type(facet) != Type::block) return flag_bit(facet);
  uint32_t bits = 0;
  for (int64_t at = facet.w1; at < block_total_cells(facet); ++at) bits |= flag_bit(*block_cell_at(facet, at));
  return bits;
}

bool holds_face_flag(const Cell& facet, uint32_t bit) {
  // A single value is tested alone; none gives false, being no word.
  if (cell_type(facet) != Type::block) return is_flag(facet, bit);
  for (int64_t at = facet.w1; at < block_total_cells(facet); ++at)
    if (is_flag(*block_cell_at(facet, at), bit)) return true;
  return false;
}

}  // namespace qel
