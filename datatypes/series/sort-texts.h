// sort-texts.h: the default order of records whose key cells are texts of one type, worked out
// on the texts read once rather than on the cells.
//
// A comparison through the cells dispatches on their type and reads each text's buffer through
// the node table, scattered loads that dominate a sort of many short texts. Here each record's
// key text (its units from the value's index) is read once into a compact array, which the sort
// permutes; the sorts are oblivious to what they move, so the order is the one the cells would
// get, equal texts included (stable or not as asked).
#pragma once

#include <cstdint>
#include <vector>

#include "datatypes/series/sort-request.h"
#include "runtime/cell.h"

namespace qel {

// Whether the key cell of each of `records` records of request.size cells from `cells` (the
// cell at request.offset) is of one text type whose compare is string!'s. Never under /all.
bool sort_keys_are_texts(const Cell* cells, int64_t records, const SortRequest& request);

// The record numbers of those records in the default order of their key texts (case folded
// unless /case, /reverse honoured). No safe point passes.
std::vector<uint32_t> sort_order_by_texts(const Cell* cells, int64_t records, const SortRequest& request);

}  // namespace qel
