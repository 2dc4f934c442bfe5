// draw-commands.h: the commands of the draw dialect, one row each: its argument grammar and the
// operation it performs.
#pragma once

#include <cstdint>

#include "gui/draw/draw-words.h"

namespace qel {

class DrawWalk;

// Reads the command's arguments after its keyword (at `keyword`), refusing what does not fit,
// performs it and answers the position after the last value it took.
using DrawCommand = int64_t (*)(DrawWalk& walk, int64_t keyword);

// The command a word of the dialect names; null for words that name none.
DrawCommand draw_command(DrawWord word);

// The arguments of `pen` and `fill-pen` (pen-spec.cpp).
int64_t interpret_pen_spec(DrawWalk& walk, int64_t keyword, bool fill);

}  // namespace qel
