// style-runs.cpp: the fold and the sort of a rich-text face's style runs.
#include "gui/backend/style-runs.h"

#include <algorithm>
#include <vector>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/series/block-core.h"

namespace qel {

namespace {

struct Entry {
  Cell range;
  std::vector<Cell> styles;
};

bool same_range(const Cell& a, const Cell& b) { return pair_x(a) == pair_x(b) && pair_y(a) == pair_y(b); }

// Earlier start first; among equal starts the longer range first.
bool goes_before(const Entry& a, const Entry& b) {
  if (pair_x(a.range) != pair_x(b.range)) return pair_x(a.range) < pair_x(b.range);
  return pair_y(a.range) > pair_y(b.range);
}

// The entries of the block from its index: each pair starts one. Values before the first pair
// (none in runs the dialect made) stay in front.
std::vector<Entry> entries_of(const Cell& runs, std::vector<Cell>& leading) {
  std::vector<Entry> entries;
  for (int64_t at = runs.w1; at < block_total_cells(runs); ++at) {
    Cell value = *block_cell_at(runs, at);
    value_clear_flag_30(value);
    if (cell_type(value) == Type::pair) entries.push_back({value, {}});
    else if (entries.empty()) leading.push_back(value);
    else entries.back().styles.push_back(value);
  }
  return entries;
}

// Each entry takes the styles of the later entries of its range, which go.
void fold_equal_ranges(std::vector<Entry>& entries) {
  for (size_t k = 0; k < entries.size(); ++k) {
    Entry& entry = entries[k];
    for (size_t later = k + 1; later < entries.size();) {
      if (!same_range(entries[later].range, entry.range)) {
        ++later;
        continue;
      }
      std::vector<Cell>& moved = entries[later].styles;
      const bool colour = !moved.empty() && cell_type(moved.front()) == Type::tuple;
      entry.styles.insert(colour ? entry.styles.begin() : entry.styles.end(), moved.begin(), moved.end());
      entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(later));
    }
  }
}

}  // namespace

void optimize_style_runs(const Cell& runs) {
  std::vector<Cell> leading;
  std::vector<Entry> entries = entries_of(runs, leading);
  fold_equal_ranges(entries);
  std::stable_sort(entries.begin(), entries.end(), goes_before);
  // as many cells as were read or fewer (a fold drops a pair): written over them in place
  int64_t at = runs.w1;
  for (const Cell& value : leading) *block_cell_at(runs, at++) = value;
  for (Entry& entry : entries) {
    entry.range.header |= kNewLineFlag;
    *block_cell_at(runs, at++) = entry.range;
    for (const Cell& value : entry.styles) *block_cell_at(runs, at++) = value;
  }
  block_truncate(runs, at);
}

}  // namespace qel
