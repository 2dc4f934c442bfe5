// sort-texts.cpp: sorting records by their key texts read once.
#include "datatypes/series/sort-texts.h"

#include <cstring>
#include <utility>

#include "datatypes/series/string.h"
#include "runtime/action-lookup.h"
#include "runtime/text/string-compare.h"
#include "runtime/text/string-core.h"

namespace qel {

namespace {

// What string! compares two records' key texts by under a sort code: above 0 when record x
// must come after record y.
struct TextKeyOrder {
  const std::vector<UnitText>& texts;
  int32_t op;
  bool reverse;
  int32_t operator()(const std::byte* x, const std::byte* y) const {
    uint32_t rx, ry;
    std::memcpy(&rx, x, sizeof rx);
    std::memcpy(&ry, y, sizeof ry);
    if (reverse) std::swap(rx, ry);
    return compare_text(texts[rx], texts[ry], op, false);
  }
};

}  // namespace

bool sort_keys_are_texts(const Cell* cells, int64_t records, const SortRequest& request) {
  if (request.all || records == 0) return false;
  const Cell& first = cells[request.offset];
  const Type type = cell_type(first);
  if (!is_text_type(type) || lookup_action_for_value<Act::Compare>(first) != string_compare) return false;
  for (int64_t r = 1; r < records; ++r)
    if (cell_type(cells[r * request.size + request.offset]) != type) return false;
  return true;
}

std::vector<uint32_t> sort_order_by_texts(const Cell* cells, int64_t records, const SortRequest& request) {
  std::vector<UnitText> texts(static_cast<size_t>(records));
  std::vector<uint32_t> order(texts.size());
  for (size_t r = 0; r < texts.size(); ++r) {
    texts[r] = string_text(cells[static_cast<int64_t>(r) * request.size + request.offset]);
    order[r] = static_cast<uint32_t>(r);
  }
  sort_elements(order.data(), order.size(), sizeof(uint32_t), request.stable,
                TextKeyOrder{texts, request.op, request.reverse});
  return order;
}

}  // namespace qel
