// scratch-offsets.cpp: the one list of text offsets, its lease and its trim.
#include "runtime/scratch-offsets.h"

#include <cstdint>

#include "runtime/memory.h"
#include "runtime/quit.h"

namespace qel {

namespace {

std::vector<size_t> offsets;
size_t counted_bytes = 0;  // what memory_outside_add was told the list holds
bool leased = false;
bool used = false;  // leased since the last trim

// Tells the memory manager what the list holds now.
void count_list() {
  const size_t bytes = offsets.capacity() * sizeof(size_t);
  memory_outside_add(static_cast<int64_t>(bytes) - static_cast<int64_t>(counted_bytes));
  counted_bytes = bytes;
}

void give_back() {
  std::vector<size_t>().swap(offsets);
  count_list();
}

}  // namespace

ScratchOffsets::ScratchOffsets() {
  if (leased) fatal_assertion();
  leased = used = true;
  offsets.clear();
}

ScratchOffsets::~ScratchOffsets() {
  leased = false;
  if (offsets.capacity() > kKeptScratchOffsets) give_back();
  else count_list();
}

std::vector<size_t>& ScratchOffsets::list() { return offsets; }

void scratch_offsets_trim() {
  if (!used && !leased && offsets.capacity() > 0) give_back();
  used = false;
}

}  // namespace qel
