// file-filters.cpp: a filter block read into a dialog's filters (file-filters.h).
#include "gui/backend/file-filters.h"

#include "datatypes/series/block-core.h"
#include "datatypes/series/string-convert.h"
#include "runtime/error-raise.h"

namespace qel {

namespace {

// Four default filters, answered whole for any value that is not a block.
const std::vector<FileFilter> kDefaultFilters = {
    {"All files", "*.*"}, {"Qel scripts", "*.qel;*.qels"}, {"TIVOK scripts", "*.tvk"}, {"Text files", "*.txt"}};

// Only string! and file! values pass. Anything else raises script invalid-arg naming that value
// before any text is read as well-formed UTF-8.
std::string filter_text(const Cell& value) {
  if (cell_type(value) != Type::string && cell_type(value) != Type::file) raise_error(error_id("script", "invalid-arg"), value);
  return string_to_well_formed_utf8(value);
}

}  // namespace

std::vector<FileFilter> filter_to_string(const Cell& filter) {
  // Any non-block value, none included, gives the defaults. An empty block, or one at its tail,
  // instead gives an empty list because the loop never runs.
  if (cell_type(filter) != Type::block) return kDefaultFilters;
  std::vector<FileFilter> filters;
  const int64_t end = block_total_cells(filter);
  // Steps by two from the block's index, a name then its pattern. The name is read before the
  // pairing check, so a bad last value raises with itself rather than the block. Three strings
  // give one filter, then invalid-arg with the block.
  for (int64_t at = filter.w1; at < end; at += 2) {
    std::string name = filter_text(*block_cell_at(filter, at));
    if (at + 1 == end) raise_error(error_id("script", "invalid-arg"), filter);
    filters.push_back({std::move(name), filter_text(*block_cell_at(filter, at + 1))});
  }
  return filters;
}

}  // namespace qel
