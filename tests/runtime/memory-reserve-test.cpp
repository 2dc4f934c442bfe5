// The reserve kept back for the no-memory error: a refusal gives it up and asks for a
// collection, which takes it again; a request past the ceiling, which no memory would serve,
// leaves it held; a native's std::bad_alloc is the same refusal.
#include <gtest/gtest.h>

#include <new>

#include "memory-fixture.h"
#include "runtime/memory-reserve.h"

namespace qel {
namespace {

using MemoryReserve = FrameLayoutTest;

TEST_F(MemoryReserve, ARefusalGivesTheReserveUpAndTheCollectionItAsksForTakesItAgain) {
  memory_reserve_take();
  ASSERT_TRUE(memory_reserve_held());
  os_pages_fail_next();
  EXPECT_TRUE(raises_no_memory([] { new_byte_series(3000000); }));
  EXPECT_FALSE(memory_reserve_held());
  EXPECT_TRUE(collector_requested());
  EXPECT_TRUE(collect_now());
  EXPECT_TRUE(memory_reserve_held());
}

TEST_F(MemoryReserve, ARequestPastTheCeilingLeavesTheReserveHeld) {
  memory_reserve_take();
  EXPECT_TRUE(raises_no_memory([] { new_byte_series(int64_t{3} << 30); }));
  EXPECT_TRUE(memory_reserve_held());
}

TEST_F(MemoryReserve, ABadAllocOutOfANativesCodeIsTheNoMemoryError) {
  memory_reserve_take();
  EXPECT_TRUE(raises_no_memory([] { (void)exits_as_status([] { throw std::bad_alloc(); }); }));
  EXPECT_FALSE(memory_reserve_held());
}

}  // namespace
}  // namespace qel
