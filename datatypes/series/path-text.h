// path-text.h: the text work of clean-path and split-path over file!, url! and string! values,
// each one pass over the path's code points (from the value's index).
#pragma once

#include "runtime/cell.h"

namespace qel {

// clean-path of a value (file!, url! or string!) with the active directory (a text ending in "/"
// or not). A file! without `only` is made absolute: one starting with "/" keeps one more leading
// segment of the active directory for each further leading "/", any other is appended to it.
// With `dir` a missing last "/" is added; with `only` that is all. Otherwise the dot segments are
// resolved: "." dropped, ".." taking the segment before it away (past the root it is dropped,
// in a relative path it stays); doubled slashes fold in a file! only; a url! keeps its scheme and
// authority as they stand. A new value of the same type, its text never decoded again.
Cell path_clean(const Cell& value, const Cell& active_dir, bool only, bool dir);

// split-path of a file! or url!: a new block of the directory (of the value's type, or %./ when
// the text has no "/" that more text follows) and the target as a file! ("." and ".." get a last
// "/"); "/", ".", "..", "./" and "../" give the value as a directory and none.
Cell path_split(const Cell& target);

}  // namespace qel
