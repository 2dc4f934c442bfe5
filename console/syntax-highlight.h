// syntax-highlight.h: the console's colouring of one line as a routine: the lexer's pass over
// the line in trace mode, each token whose class the theme names appended to a style block as
// its range and the theme's style values. The terminal runs it for every line it paints.
#pragma once

namespace qel {

// Adds the routine highlight-add-styles (src [string!] dst [block!] theme [map!]) to the routine
// table. It appends to dst, in one append, what highlight/lex as the tracer of
// `transcode/trace src` appends token by token:
// for each scanned token whose class (its datatype's name, or its type word followed by "!")
// has a truthy entry in the theme, the pair start x length, then the entry (a block's values,
// any other value itself); a character the lexer refuses is passed over.
void register_highlight_routine();

}  // namespace qel
