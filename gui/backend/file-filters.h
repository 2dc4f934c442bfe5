// file-filters.h: the filters a file dialog offers: a script's filter block read into names and
// patterns, or the default filters when it gives none. Every back end reads the block here, so
// every one refuses the same blocks.
#pragma once

#include <string>
#include <vector>

#include "runtime/cell.h"

namespace qel {

struct FileFilter {
  std::string name;     // what the dialog shows
  std::string pattern;  // one or more globs joined by ";" ("*.png;*.jpg")
};

// filter-to-string: the block holds a name and a pattern alternately, each a string! or file!;
// another value raises script invalid-arg with it, and a name left without a pattern
// invalid-arg with the block. A value that is no block gives the default filters.
std::vector<FileFilter> filter_to_string(const Cell& filter);

}  // namespace qel
