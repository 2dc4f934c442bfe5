// list-data.cpp: the items of list data (list-data.h).
#include "gui/backend/list-data.h"

#include <algorithm>

#include "datatypes/series/block-core.h"

namespace qel {

bool is_string_like(const Cell& value) {
  switch (cell_type(value)) {
    case Type::string:
    case Type::file:
    case Type::url:
    case Type::tag:
    case Type::email:
    case Type::ref: return true;
    default: return false;
  }
}

bool is_list_data(const Cell& data) { return cell_type(data) == Type::block || cell_type(data) == Type::hash; }

// Non-list values answer 0 here, because list_items_before does not check the type itself.
int32_t list_item_count(const Cell& data) { return is_list_data(data) ? list_items_before(data, block_total_cells(data)) : 0; }

int32_t list_items_before(const Cell& data, int64_t place) {
  int32_t count = 0;
  // Counting stops at the block's end even for a larger place. A place at or before the index
  // counts nothing. For instance, with values "a" 5 "b" from index 0 and place 2, the answer is 1.
  for (int64_t at = data.w1; at < std::min(place, block_total_cells(data)); ++at)
    if (is_string_like(*block_cell_at(data, at))) ++count;
  return count;
}

int64_t list_item_place(const Cell& data, int64_t n) {
  if (!is_list_data(data)) return -1;
  // n counts down on each string-like cell, and the position where it reaches 0 is answered. An n
  // below 1 finds nothing. For instance, with values 5 "a" "b" from index 0 and n 2, the answer is
  // 2.
  for (int64_t at = data.w1; n >= 1 && at < block_total_cells(data); ++at)
    if (is_string_like(*block_cell_at(data, at)) && --n == 0) return at;
  return -1;
}

}  // namespace qel
