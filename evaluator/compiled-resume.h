// compiled-resume.h: handing a compiled run over to the general evaluator.
#pragma once

#include <cstdint>

#include "evaluator/compiled-block.h"
#include "runtime/cell.h"
#include "runtime/throw.h"

namespace qel {

// Runs a resume chain: the general evaluator goes on from the code of the chain's block at
// `index` and finishes each construct the chain names, up to the end of the root block (its
// value then at `base`, the root's statement base). `entry` is the root block as entered,
// `scratch` the activation's scratch cells.
Status resume_chain(const CompiledBlock& compiled, const ResumeChain& chain, uint32_t index, const Cell& entry,
                    Cell* base, const Cell* scratch);

}  // namespace qel
