// list-data.h: what a list's or a tab panel's data shows, the same for every back end: its
// string-like values, each an item or a tab title; the other values are passed over.
#pragma once

#include <cstdint>

#include "runtime/cell.h"

namespace qel {

// The types a list takes as items: string!, file!, url!, tag!, email!, ref!.
bool is_string_like(const Cell& value);

// Whether a value is list data: a block or a hash.
bool is_list_data(const Cell& data);

// How many items list data (a block or hash) holds from its index; 0 for any other value.
int32_t list_item_count(const Cell& data);

// How many items list data holds from its index up to `place`, a position in the whole block:
// the 0-based number of the item there.
int32_t list_items_before(const Cell& data, int64_t place);

// The position in the whole block of list data's n-th item (from 1) counted from its index; -1
// when it holds no such item.
int64_t list_item_place(const Cell& data, int64_t n);

}  // namespace qel
