// list-data.cpp: the items of list data (list-data.h).
#include "gui/backend/list-data.h"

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

int32_t list_item_count(const Cell& data) {
  if (cell_type(data) != Type::block && cell_type(data) != Type::hash) return 0;
  int32_t count = 0;
  for (int64_t at = data.w1; at < block_total_cells(data); ++at)
    if (is_string_like(*block_cell_at(data, at))) ++count;
  return count;
}

}  // namespace qel
