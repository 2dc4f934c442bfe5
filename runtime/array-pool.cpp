// array-pool.cpp: freed large arrays kept for reuse, oldest first (array-pool.h).
#include "runtime/array-pool.h"

#include <cstdlib>
#include <mutex>
#include <vector>

namespace qel {

namespace {

struct KeptArray {
  void* array;
  size_t bytes;
  bool old;  // a collection has ended since it was kept
};

// Never destroyed: arrays are given back during the static destructors too, and the kept ones
// stay reachable for leak checkers.
std::mutex& pool_lock = *new std::mutex;
// Oldest first. Room for as many arrays as the pool can hold is made once, so that keeping one
// (a collection releasing an image) takes no memory.
std::vector<KeptArray>& kept = *[] {
  auto* list = new std::vector<KeptArray>;
  list->reserve(kArrayPoolCap / kArrayPoolSmallest);
  return list;
}();
size_t kept_bytes = 0;

void drop(size_t at) {
  std::free(kept[at].array);
  kept_bytes -= kept[at].bytes;
  kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(at));
}

}  // namespace

void* array_pool_take(size_t bytes) {
  const std::lock_guard<std::mutex> hold(pool_lock);
  for (size_t i = kept.size(); i-- > 0;) {
    if (kept[i].bytes != bytes) continue;
    void* array = kept[i].array;
    kept_bytes -= bytes;
    kept.erase(kept.begin() + static_cast<std::ptrdiff_t>(i));
    return array;
  }
  return nullptr;
}

void array_pool_give(void* array, size_t bytes) {
  if (array == nullptr) return;
  if (bytes < kArrayPoolSmallest || bytes > kArrayPoolCap) {
    std::free(array);
    return;
  }
  const std::lock_guard<std::mutex> hold(pool_lock);
  while (kept_bytes + bytes > kArrayPoolCap) drop(0);
  kept.push_back(KeptArray{array, bytes, false});
  kept_bytes += bytes;
}

void array_pool_age() {
  const std::lock_guard<std::mutex> hold(pool_lock);
  for (size_t i = kept.size(); i-- > 0;)
    if (kept[i].old) drop(i);
  for (KeptArray& entry : kept) entry.old = true;
}

size_t array_pool_bytes() {
  const std::lock_guard<std::mutex> hold(pool_lock);
  return kept_bytes;
}

}  // namespace qel
