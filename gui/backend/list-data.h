// list-data.h: what a list's or a tab panel's data shows, the same for every back end: its
// string-like values, each an item or a tab title; the other values are passed over.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace qel {

// The types a list takes as items: string!, file!, url!, tag!, email!, ref!.
bool is_string_like(const Cell& value);

// How many items list data (a block or hash) holds from its index; 0 for any other value.
int32_t list_item_count(const Cell& data);

}  // namespace qel
