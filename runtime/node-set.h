// node-set.h: a set of node ids as one bit per id, for walks that must enter each series once
// (the boot's binding walks meet tens of thousands of blocks, where a hashed set's node
// allocations and frees cost more than the walk itself).
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/cell.h"

namespace qel {

class NodeSet {
 public:
  // Adds the id; answers whether it was not in the set yet.
  bool insert(NodeId node) {
    const size_t word = node / 64;
    if (word >= bits_.size()) bits_.resize(word + word / 2 + 1, 0);
    const uint64_t bit = uint64_t{1} << (node % 64);
    if (bits_[word] & bit) return false;
    bits_[word] |= bit;
    return true;
  }

 private:
  std::vector<uint64_t> bits_;
};

}  // namespace qel
