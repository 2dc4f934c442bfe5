// The array pool: large freed arrays come back for the next array of their exact size, within
// a cap, and go once two collections pass them by.
#include <gtest/gtest.h>

#include <cstdlib>

#include "runtime/array-pool.h"

namespace qel {
namespace {

// A size no other test gives back.
constexpr size_t kSize = kArrayPoolSmallest + 4096 * 3;

void* fresh(size_t bytes) { return std::malloc(bytes); }

TEST(ArrayPool, AnArrayComesBackForItsExactSizeOnly) {
  void* array = fresh(kSize);
  array_pool_give(array, kSize);
  EXPECT_EQ(array_pool_take(kSize + 16), nullptr);
  EXPECT_EQ(array_pool_take(kSize), array);
  EXPECT_EQ(array_pool_take(kSize), nullptr);  // taken once
  std::free(array);
}

TEST(ArrayPool, SmallAndHugeArraysAreFreedAtOnce) {
  const size_t before = array_pool_bytes();
  array_pool_give(fresh(kArrayPoolSmallest - 16), kArrayPoolSmallest - 16);
  array_pool_give(fresh(kArrayPoolCap + 16), kArrayPoolCap + 16);
  EXPECT_EQ(array_pool_bytes(), before);
}

TEST(ArrayPool, TheOldestGoToStayWithinTheCap) {
  void* oldest = fresh(kSize);
  array_pool_give(oldest, kSize);
  const size_t big = kArrayPoolCap - kSize + 1;  // with the first, one byte past the cap
  array_pool_give(fresh(big), big);
  EXPECT_LE(array_pool_bytes(), kArrayPoolCap);
  EXPECT_EQ(array_pool_take(kSize), nullptr);
  void* kept = array_pool_take(big);
  EXPECT_NE(kept, nullptr);
  std::free(kept);
}

TEST(ArrayPool, AnArrayNotReusedByTheSecondCollectionIsFreed) {
  void* array = fresh(kSize);
  array_pool_give(array, kSize);
  array_pool_age();
  EXPECT_EQ(array_pool_take(kSize), array);  // reused after one collection
  array_pool_give(array, kSize);
  array_pool_age();
  array_pool_age();
  EXPECT_EQ(array_pool_take(kSize), nullptr);
}

}  // namespace
}  // namespace qel
