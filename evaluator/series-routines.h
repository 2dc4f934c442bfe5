// series-routines.h: the routines under the library's series functions, which do in one pass
// over the text what the functions' own loops would do a step at a time. Each function keeps its
// spec, checks and errors in the library and calls its routine from a private context; split,
// rejoin and repend are routines themselves, made in the library with the functions' specs.
#pragma once

namespace qel {

// Adds to the routine table (once):
//   split [series [any-string!] dlm [string! char! bitset!]]: split's whole work, under the
//     library's spec of it, its cells as the argument fetch checked them (an empty string
//     delimiter raises invalid-arg);
//   replace-all-text [series pattern value case]: replace/all of a text pattern in text in one
//     pass, true; none, changing nothing, where replace's own loop must run (a function value,
//     a value that could hold the series, an owned series, any other series);
//   rejoin [block]: rejoin's whole work, under the library's spec of it; a block whose values
//     all evaluate to themselves, a text first, is joined without being reduced;
//   repend [series value /only]: repend's whole work, under the library's spec of it;
//   clean-path-text [file active-dir only dir]: clean-path's result;
//   split-path-text [target]: split-path's block.
void register_series_routines();

}  // namespace qel
