// scratch-offsets.h: the list of text offsets that a split or a replace/all collects its matches
// in, lent to one operation at a time and kept from one to the next, so that a loop of them over
// a long text does not fault in a fresh list each time. The runtime owns it: its bytes count as
// memory held outside series, and a collection gives it back when the cycle before it left it
// unused.
#pragma once

#include <cstddef>
#include <vector>

namespace qel {

// A list grown past this many offsets (8 MB) is given back when its lease ends.
inline constexpr size_t kKeptScratchOffsets = size_t{1} << 20;

// A lease of the list, emptied. One lease at a time, on the language thread; no code that may
// take another runs while it lives (a second lease is a fault: runtime error 98).
class ScratchOffsets {
 public:
  ScratchOffsets();
  ~ScratchOffsets();
  ScratchOffsets(const ScratchOffsets&) = delete;
  ScratchOffsets& operator=(const ScratchOffsets&) = delete;

  std::vector<size_t>& list();
};

// At the end of a collection: the list goes back when no lease took it since the one before.
void scratch_offsets_trim();

}  // namespace qel
