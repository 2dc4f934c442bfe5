// map-index.cpp: the key index of map! tables: keys sought with their text read once, the probe
// over the slots, placing and filling keys, and the memo of the last key found.
#include "runtime/map-index.h"

#include <algorithm>
#include <cstring>

#include "runtime/action-lookup.h"
#include "runtime/collector.h"
#include "runtime/hash-table.h"
#include "runtime/quit.h"
#include "runtime/series.h"
#include "runtime/text-hash.h"
#include "runtime/text/string-compare.h"
#include "runtime/text/string-core.h"
#include "runtime/value-hash.h"

namespace qel {

namespace {

void keep_key(Cell&) {}
MapKeyNormaliser key_normaliser = keep_key;

Cell* pair_cells(const HashTable& record) { return series_buffer(record.block)->head_cell(); }

bool is_word_key(Type type) {
  return type == Type::word || type == Type::set_word || type == Type::lit_word || type == Type::get_word;
}

// Whether two string! keys of 1-byte text tell equal or apart by their bytes under the code: under
// every code but same?, the same bytes are equal and other lengths apart (the keys of a word count).
constexpr bool bytes_tell(Type key, int32_t code) { return key == Type::string && code != kCompareSame; }

// The text of a text key from its index, as string_text reads it; 1-byte text, the usual key's,
// without the dispatch on the unit.
[[gnu::always_inline]] inline UnitText key_text(const Cell& key) {
  SeriesBuffer* buffer = series_buffer(key.w2);
  if (buffer->unit() != 1) [[unlikely]] return string_text(key);
  const uint32_t total = buffer->tail - buffer->head;
  const int32_t index = payload_i32(key, 1);
  const uint32_t at = index < 0 ? 0 : std::min(static_cast<uint32_t>(index), total);
  return {buffer->head_address() + at, total - at, 1};
}

// A key sought in a map! table under a comparison code, its text read once when it is a text
// value (for the hash and for the byte compare of string! keys).
struct MapSought {
  MapSought(const Cell& cell, int32_t code)
      : key(cell), code(code), text_key(is_text_type(cell_type(cell))),
        bytes(bytes_tell(cell_type(cell), code)) {
    if (text_key) text = key_text(key);
  }
  // value_hash's answer, the text hashed as read.
  uint32_t hash() const { return text_key ? hash_text(text, false) : value_hash(key, false); }

  const Cell key;
  const int32_t code;
  const bool text_key;
  const bool bytes;  // bytes_tell of the key under the code
  UnitText text;
  // The text of the key last found equal by its bytes (its data null until one is).
  UnitText met{};
};

// Whether a key cell equals the sought key under its code: two integer! keys by their numbers
// without a call (the commonest keys; no code tells equal integers apart), two string! keys of
// 1-byte text by their lengths and bytes where those tell, others through the compare action.
[[gnu::always_inline]] inline bool key_matches(MapSought& sought, const Cell& cell) {
  if (cell_type(sought.key) == Type::integer && cell_type(cell) == Type::integer) return sought.key.w2 == cell.w2;
  if (sought.bytes && cell_type(cell) == Type::string) {
    const UnitText stored = key_text(cell);
    if (const int32_t known = narrow_texts_equality(stored, sought.text); known >= 0) {
      if (known == 0) sought.met = stored;
      return known == 0;
    }
  }
  return compare_values(sought.key, cell, sought.code);
}

// The bucket of the key (whose hash is given) equal to the sought one, else the empty bucket that
// ended the walk (a map! bucket is never deleted). Only the slots are read on the way, and a key
// cell only where the slot's hash bits agree.
[[gnu::always_inline]] inline Probe probe_key(const HashTable& record, MapSought& sought, uint32_t hash) {
  const MapSlot* slots = map_slots(record);
  const Cell* cells = pair_cells(record);
  const uint32_t mask = record.buckets - 1;
  for (uint32_t i = hash & mask, step = 1;; i = (i + step++) & mask) {
    const MapSlot slot = slots[i];
    if (slot.empty()) return {i, false};
    if (slot.may_hold(hash) && key_matches(sought, cells[slot.position()])) return {i, true};
  }
}

// Takes a bucket a probe answered for the new key at a position.
void take_bucket(NodeId table, uint32_t bucket, uint32_t position, uint32_t hash) {
  TableView view = table_view(table);
  table_take_bucket(view, bucket);
  map_slots(*view.record)[bucket] = MapSlot::of(position, hash);
  map_index_forget();
}

// --- The memo of the last key found ---------------------------------------------------------------

// The last lookup that found its key (table 0: none); map-index.h gives its invariant. A key found
// equal by its bytes keeps its text's place too: a stored key's text never changes, and no buffer
// moves between two collections.
struct FoundKey {
  NodeId table = 0;
  uint32_t cycles = 0;  // the collections when it was found
  int32_t code = 0;
  Cell key{};           // the key cell as looked up; compared, never read through
  MapKeyPlace place{};
  UnitText stored{};    // the stored key's text when it was met by its bytes, else null data
};
FoundKey found_key;

// Whether the memo holds a key found in the table for the very cell under the code.
[[gnu::always_inline]] inline bool remembers(NodeId table, const Cell& lookup, int32_t code) {
  return found_key.table == table && std::memcmp(&found_key.key, &lookup, sizeof(Cell)) == 0 &&
         found_key.code == code && found_key.cycles == collector_cycles();
}

// Whether the key the memo found still equals the cell looked up, whose text may have changed in
// place since: by the stored key's text it kept, else by a compare with the key cell.
[[gnu::noinline]] bool found_key_matches_slow(NodeId table, const Cell& lookup) {
  MapSought sought(lookup, found_key.code);
  return key_matches(sought, pair_cells(table_record(table))[found_key.place.position]);
}
[[gnu::always_inline]] inline bool found_key_matches(NodeId table, const Cell& lookup) {
  if (found_key.stored.data && bytes_tell(cell_type(lookup), found_key.code)) {
    if (const int32_t known = narrow_texts_equality(found_key.stored, key_text(lookup)); known >= 0)
      return known == 0;
  }
  return found_key_matches_slow(table, lookup);
}

// The place of the sought key by its hash and a probe, remembered when the key is found.
[[gnu::noinline]] MapKeyPlace probed_place(NodeId table, const Cell& lookup, int32_t code) {
  MapSought sought(lookup, code);
  const uint32_t hash = sought.hash();
  const HashTable& record = table_record(table);
  const Probe probe = probe_key(record, sought, hash);
  if (!probe.found) return {-1, hash, probe.bucket};
  const MapKeyPlace place{map_slots(record)[probe.bucket].position(), hash, probe.bucket};
  found_key = {table, collector_cycles(), code, lookup, place, sought.met};
  return place;
}

// Torture mode: a place the memo gave must be the one a probe finds.
[[gnu::noinline]] void check_remembered(NodeId table, const Cell& lookup, int32_t code, const MapKeyPlace& place) {
  MapSought sought(lookup, code);
  const Probe probe = probe_key(table_record(table), sought, sought.hash());
  if (!probe.found || probe.bucket != place.bucket) fatal_assertion();
}

// A key cell as the table holds keys of its kind: a word kind as a set-word.
[[gnu::always_inline]] inline Cell lookup_cell(const Cell& key) {
  Cell lookup = key;  // the caller's cell is never retyped
  if (is_word_key(cell_type(lookup))) set_value_type_byte(lookup, Type::set_word);
  return lookup;
}

// Whether the memo's place is the looked-up key's: it remembers the cell and the key still matches.
[[gnu::always_inline]] inline bool remembered(NodeId table, const Cell& lookup, int32_t code) {
  if (!remembers(table, lookup, code) || !found_key_matches(table, lookup)) return false;
  if (collector_torture()) check_remembered(table, lookup, code, found_key.place);
  return true;
}

// hashtable_place_key's work, in line in both of its callers: the memo's place when it stands,
// else a probe's.
[[gnu::always_inline]] inline MapKeyPlace place_key(NodeId table, const Cell& key, int32_t code) {
  const Cell lookup = lookup_cell(key);
  return remembered(table, lookup, code) ? found_key.place : probed_place(table, lookup, code);
}

}  // namespace

void map_index_forget() { found_key.table = 0; }

int64_t map_index_put(NodeId table, uint32_t position) {
  hashtable_grow_if_full(table);
  MapSought sought(pair_cells(table_record(table))[position], kCompareStrictEqual);
  const uint32_t hash = sought.hash();
  const Probe probe = probe_key(table_record(table), sought, hash);
  if (probe.found) return map_slots(table_record(table))[probe.bucket].position();
  take_bucket(table, probe.bucket, position, hash);
  return -1;
}

void map_index_fill(NodeId table, uint32_t position) {
  const NodeId block = table_record(table).block;
  while (uint64_t{position} + 1 < series_buffer_length(block)) {
    key_normaliser(series_buffer(block)->head_cell()[position]);
    const int64_t earlier = map_index_put(table, position);
    if (earlier < 0) {
      position += 2;
      continue;
    }
    Cell* cells = series_buffer(block)->head_cell();
    cells[earlier + 1] = cells[position + 1];
    series_buffer_remove_bytes(block, position * sizeof(Cell), 2 * sizeof(Cell));
  }
}

void set_map_key_normaliser(MapKeyNormaliser normaliser) { key_normaliser = normaliser ? normaliser : keep_key; }

int64_t hashtable_find_key(NodeId table, const Cell& key, int32_t code) { return place_key(table, key, code).position; }

MapKeyPlace hashtable_place_key(NodeId table, const Cell& key, int32_t code) { return place_key(table, key, code); }

int64_t hashtable_found_key(NodeId table, const Cell& key, int32_t code) {
  return remembered(table, lookup_cell(key), code) ? found_key.place.position : -1;
}

void hashtable_add_key_at(NodeId table, uint32_t position, const MapKeyPlace& place) {
  const uint32_t buckets = table_record(table).buckets;
  hashtable_grow_if_full(table);
  uint32_t bucket = place.bucket;
  // No key equal to it under any code is there, so the first empty bucket of its sequence is its
  // place once the table grew.
  if (table_record(table).buckets != buckets)
    bucket = map_first_empty(map_slots(table_record(table)), table_record(table).buckets, place.hash);
  take_bucket(table, bucket, position, place.hash);
}

}  // namespace qel
