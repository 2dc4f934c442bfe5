// draw-words.cpp: the draw dialect's words by canonical symbol id.
#include "gui/draw/draw-words.h"

#include <vector>

#include "runtime/root-block.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// The spelling of each word, in the order of the enum.
constexpr const char* kDrawWordNames[kDrawWordCount] = {
    "",         "pen",          "fill-pen",     "box",           "line",      "line-width", "line-join",
    "line-cap", "line-pattern", "triangle",     "polygon",       "circle",    "ellipse",    "anti-alias",
    "font",     "text",         "arc",          "curve",         "spline",    "image",      "shadow",
    "clip",     "shape",        "rotate",       "scale",         "translate", "skew",       "transform",
    "push",     "matrix",       "reset-matrix", "invert-matrix", "off",       "closed",     "border",
    "crop",     "inset",        "replace",      "intersect",     "union",     "xor",        "exclude",
    "miter",    "miter-bevel",  "round",        "bevel",         "square",    "flat",       "linear",
    "radial",   "diamond",      "pattern",      "bitmap",        "pad",       "repeat",     "reflect",
    "tile",     "flip-x",       "flip-y",       "flip-xy",       "clamp",     "move",       "hline",
    "vline",    "curv",         "qcurve",       "qcurv",         "close",     "sweep",      "large",
    "bold",     "italic",       "underline",    "strike",        "backdrop",
};

// Word by canonical symbol id; ids past its end spell no word of the dialect.
std::vector<DrawWord> word_by_symbol;
uint32_t words_generation = 0;  // the root block's generation the table was made in

}  // namespace

void draw_words_ready() {
  if (words_generation == root_block_generation()) return;
  words_generation = root_block_generation();
  word_by_symbol.clear();
  for (size_t k = 1; k < kDrawWordCount; ++k) {
    const uint32_t canonical = symbol_canonical(symbol_intern_cstring(kDrawWordNames[k]));
    if (canonical >= word_by_symbol.size()) word_by_symbol.resize(canonical + 1, DrawWord::none_);
    word_by_symbol[canonical] = static_cast<DrawWord>(k);
  }
}

DrawWord draw_word_of_symbol(uint32_t symbol) {
  const uint32_t canonical = symbol_canonical(symbol);
  return canonical < word_by_symbol.size() ? word_by_symbol[canonical] : DrawWord::none_;
}

}  // namespace qel
