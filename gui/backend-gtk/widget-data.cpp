// widget-data.cpp: facets as widget values, and the read-back (widget-data.h).
#include "gui/backend-gtk/widget-data.h"

#include <algorithm>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/float.h"
#include "datatypes/scalars/integer.h"
#include "datatypes/scalars/logic.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/string-convert.h"
#include "evaluator/object.h"
#include "evaluator/system-values.h"
#include "runtime/contexts.h"
#include "runtime/gc-root.h"
#include "runtime/ownership.h"
#include "runtime/symbols.h"

namespace qel {

// Walks the series from the cell's own index (w1) up to its total cells, so items before the index
// are left out. Items that are not string-like are skipped without a placeholder: a block of "a",
// 1 and "b" gives two items. Anything that is not list data gives an empty vector.
std::vector<std::string> list_items(const Cell& data) {
  std::vector<std::string> items;
  if (!is_list_data(data)) return items;
  for (int64_t at = data.w1; at < block_total_cells(data); ++at)
    if (const Cell& item = *block_cell_at(data, at); is_string_like(item)) items.push_back(string_to_well_formed_utf8(item));
  return items;
}

std::string facet_text(const Cell& text) { return is_string_like(text) ? string_to_well_formed_utf8(text) : std::string(); }

// Works on a copy of the cell with its index moved to `from`, so reading starts there while the
// face's own cell stays unchanged. The count limits the characters converted.
std::string facet_text_part(const Cell& text, int64_t from, int64_t count) {
  if (!is_string_like(text)) return {};
  Cell part = text;
  part.w1 = static_cast<uint32_t>(from);
  return string_to_well_formed_utf8(part, count);
}

std::optional<double> fraction_of(const Cell& data) {
  double value;
  switch (cell_type(data)) {
    case Type::integer: value = integer_value(data); break;
    case Type::float_:
    case Type::percent: value = float_value(data); break;
    default: return std::nullopt;
  }
  // Only NaN compares unequal to itself, and clamp would pass NaN through. Otherwise an integer 5
  // becomes 1.0 and -3 becomes 0.0.
  if (value != value) return std::nullopt;  // NaN
  return std::clamp(value, 0.0, 1.0);
}

// A logic value wins whatever tri_state is. None reads as mixed only for a tri-state check, and
// any other value is off.
CheckState check_of(const Cell& data, bool tri_state) {
  if (cell_type(data) == Type::logic) return logic_value(data) ? CheckState::on : CheckState::off;
  return tri_state && cell_type(data) == Type::none ? CheckState::mixed : CheckState::off;
}

// A selected of 3 gives item 2. A selected of 0, a negative number or a non-integer gives -1.
int32_t selected_item(const Cell& selected) {
  return cell_type(selected) == Type::integer && integer_value(selected) >= 1 ? integer_value(selected) - 1 : -1;
}

// Start 2 and end 5 give the pair 3x5. When end is not past start, as with a caret alone, the
// result stays none.
Cell selection_value(int32_t start, int32_t end) {
  Cell selected = make_cell(Type::none);
  if (start >= 0 && end > start) pair_make_at(selected, start + 1, end);
  return selected;
}

// A facet the face lacks is skipped without a sign. The slot is overwritten in place, so no change
// handler runs.
void write_facet(const Cell& face, const char* facet, const Cell& value) {
  if (Cell* slot = object_field_cell(face, facet)) *slot = value;
}

void write_text(const Cell& face, const std::string& text) {
  // The face is rooted because text_of and the intern calls below allocate. The old string's
  // ownership is cleared before the fresh string is linked to the face under the word text and
  // then stored.
  GcRoot<Cell> kept(face);
  if (Cell* old = object_field_cell(*kept, "text"); old && cell_type(*old) == Type::string) series_clear_owned(*old);
  GcRoot<Cell> fresh(text_of(text));
  series_set_owned(*fresh, *kept, global_add_word(symbol_intern_cstring("text")));
  write_facet(*kept, "text", *fresh);
}

// Mixed becomes none, and on or off becomes the matching logic value.
Cell check_value(CheckState check) {
  Cell value = make_cell(Type::none);
  if (check != CheckState::mixed) logic_make_at(value, check == CheckState::on);
  return value;
}

}  // namespace qel
