// face-types.cpp: the tables of view face types and face flags.
#include "gui/backend/face-types.h"

#include "datatypes/series/block-core.h"
#include "runtime/contexts.h"
#include "runtime/error-raise.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

constexpr const char* kViewFaceTypes[] = {
    "window", "base",      "rich-text", "panel",     "group-box", "tab-panel", "button",    "toggle",
    "check",  "radio",     "field",     "area",      "text",      "text-list", "drop-down", "drop-list",
    "progress", "slider",  "scroller",  "camera",    "calendar"};

struct FaceFlag {
  const char* word;
  uint32_t bit;
};
constexpr FaceFlag kFaceFlags[] = {
    {"all-over", 0x00000001},   {"focusable", 0x00000002},  {"tri-state", 0x00020000}, {"scrollable", 0x00040000},
    {"password", 0x00080000},   {"no-sync", 0x00100000},    {"fullscreen", 0x00200000}, {"popup", 0x01000000},
    {"modal", 0x02000000},      {"resize", 0x04000000},     {"no-buttons", 0x08000000}, {"no-max", 0x10000000},
    {"no-min", 0x20000000},     {"no-title", 0x40000000},   {"no-border", 0x80000000}};

bool names(const Cell& word, const char* name) {
  return symbol_canonical(word.w2) == symbol_canonical(symbol_intern_cstring(name));
}

uint32_t flag_bit(const Cell& word) {
  if (is_any_word(cell_type(word)))
    for (const FaceFlag& flag : kFaceFlags)
      if (names(word, flag.word)) return flag.bit;
  raise_error(error_id("script", "invalid-arg"), word);
}

}  // namespace

bool is_view_face_type(const Cell& word) {
  if (cell_type(word) != Type::word && cell_type(word) != Type::lit_word) return false;
  for (const char* type : kViewFaceTypes)
    if (names(word, type)) return true;
  return false;
}

uint32_t face_flag_bits(const Cell& facet) {
  if (cell_type(facet) == Type::none) return 0;
  if (cell_type(facet) != Type::block) return flag_bit(facet);
  uint32_t bits = 0;
  for (int64_t at = facet.w1; at < block_total_cells(facet); ++at) bits |= flag_bit(*block_cell_at(facet, at));
  return bits;
}

}  // namespace qel
