// The page pool: freed frame and big-series mappings kept resident for the next cycles, within a
// cap, given back whole once unused over several collections.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "memory-fixture.h"
#include "runtime/gc-root.h"
#include "runtime/memory-pages.h"
#include "runtime/page-pool.h"

namespace qel {
namespace {

constexpr uint64_t kMiB = uint64_t{1} << 20;
// A cap that holds every mapping the pool's own tests keep.
constexpr uint64_t kRoomyCap = 8 * kMiB;

// The pool alone, on pages of its own; emptied after each test.
class PagePool : public ::testing::Test {
 protected:
  void TearDown() override { page_pool_release_all(); }
};

// A kept mapping stays resident with what it held (taking it again costs no page faults), and
// comes back writable, its excess unmapped at a huge-page boundary.
TEST_F(PagePool, AKeptMappingStaysResidentAndIsTakenAgainCut) {
  auto* pages = static_cast<uint8_t*>(os_pages_get(3 * kMiB));
  std::memset(pages, 5, 3 * kMiB);
  ASSERT_EQ(resident_bytes(pages, 3 * kMiB), 3 * kMiB);
  page_pool_keep(pages, 3 * kMiB, kRoomyCap);
  EXPECT_EQ(resident_bytes(pages, 3 * kMiB), 3 * kMiB);
  EXPECT_EQ(page_pool_bytes(), 3 * kMiB);
  EXPECT_EQ(page_pool_take(4 * kMiB).start, nullptr);  // none large enough
  const PooledPages taken = page_pool_take(2 * kMiB);  // the rest, less than a huge page, is unmapped
  EXPECT_EQ(taken.start, pages);
  EXPECT_EQ(taken.size, 2 * kMiB);
  EXPECT_EQ(page_pool_bytes(), 0u);
  EXPECT_EQ(pages[0], 5);
  std::memset(pages, 7, 2 * kMiB);
  EXPECT_EQ(pages[2 * kMiB - 1], 7);
  os_pages_release(pages, 2 * kMiB);
}

// A mapping of a huge page or more is cut only at a huge-page boundary, giving more than asked
// where the request falls inside a huge page; a smaller one is cut anywhere. A rest of a huge
// page or more stays kept, on its boundary, for the next request.
TEST_F(PagePool, NoHugePageIsCut) {
  struct Case {
    uint64_t kept, asked, given, rest_kept;
  };
  const Case cases[] = {
      {4 * kMiB, kMiB, 2 * kMiB, 2 * kMiB},      {4 * kMiB, 3 * kMiB, 4 * kMiB, 0},
      {4 * kMiB, 2 * kMiB, 2 * kMiB, 2 * kMiB},  {5 * kMiB, 2 * kMiB + kPageSize, 4 * kMiB, 0},
      {2 * kMiB, 2 * kMiB - kPageSize, 2 * kMiB, 0}, {2 * kMiB, 2 * kMiB, 2 * kMiB, 0},
      {kMiB + kMiB / 2, kMiB, kMiB, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kept << " kept, " << c.asked << " asked");
    auto* pages = static_cast<uint8_t*>(os_pages_get(c.kept));
    page_pool_keep(pages, c.kept, kRoomyCap);
    const PooledPages taken = page_pool_take(c.asked);
    EXPECT_EQ(taken.start, pages);
    EXPECT_EQ(taken.size, c.given);
    EXPECT_EQ(page_pool_bytes(), c.rest_kept);
    if (c.rest_kept > 0) {
      const PooledPages rest = page_pool_take(c.rest_kept);
      EXPECT_EQ(rest.start, pages + c.given);
      os_pages_release(rest.start, rest.size);
    }
    os_pages_release(taken.start, taken.size);
    page_pool_release_all();
  }
}

TEST_F(PagePool, TheSmallestLargeEnoughMappingIsTaken) {
  void* large = os_pages_get(4 * kMiB);
  void* small = os_pages_get(2 * kMiB);
  page_pool_keep(large, 4 * kMiB, kRoomyCap);
  page_pool_keep(small, 2 * kMiB, kRoomyCap);
  EXPECT_EQ(page_pool_take(2 * kMiB).start, small);
  EXPECT_EQ(page_pool_mappings(), 1u);
  os_pages_release(small, 2 * kMiB);
}

TEST_F(PagePool, TheCapDropsTheOldestAndRefusesWhatCannotFit) {
  void* first = os_pages_get(2 * kMiB);
  void* second = os_pages_get(2 * kMiB);
  page_pool_keep(first, 2 * kMiB, 3 * kMiB);
  page_pool_keep(second, 2 * kMiB, 3 * kMiB);  // the first goes to make room
  EXPECT_EQ(page_pool_bytes(), 2 * kMiB);
  EXPECT_EQ(page_pool_take(2 * kMiB).start, second);
  page_pool_keep(second, 2 * kMiB, kMiB);  // larger than the cap: unmapped at once
  EXPECT_EQ(page_pool_bytes(), 0u);
  EXPECT_EQ(page_pool_mappings(), 0u);
}

TEST_F(PagePool, AMappingUnusedOverSeveralCollectionsIsUnmapped) {
  page_pool_keep(os_pages_get(kMiB), kMiB, kRoomyCap);
  for (uint32_t i = 1; i < kPagePoolIdleCollections; ++i) page_pool_age(kRoomyCap);
  EXPECT_EQ(page_pool_bytes(), kMiB);  // unused so far, but not for long enough
  page_pool_keep(os_pages_get(2 * kMiB), 2 * kMiB, kRoomyCap);
  page_pool_age(kRoomyCap);
  EXPECT_EQ(page_pool_bytes(), 2 * kMiB);  // the older one went
  for (uint32_t i = 1; i < kPagePoolIdleCollections; ++i) page_pool_age(kRoomyCap);
  EXPECT_EQ(page_pool_mappings(), 0u);
}

TEST_F(PagePool, AgeingKeepsThePoolWithinACapThatShrank) {
  void* older = os_pages_get(2 * kMiB);
  void* newer = os_pages_get(2 * kMiB);
  page_pool_keep(older, 2 * kMiB, kRoomyCap);
  page_pool_keep(newer, 2 * kMiB, kRoomyCap);
  page_pool_age(3 * kMiB);
  EXPECT_EQ(page_pool_mappings(), 1u);
  EXPECT_EQ(page_pool_take(2 * kMiB).start, newer);
  os_pages_release(newer, 2 * kMiB);
}

// Fresh pages taken beside kept ones take back what the pool keeps beyond its base cap, oldest
// first, as many bytes as they are, and never below the base.
TEST_F(PagePool, FreshPagesTakeBackWhatThePoolKeepsBeyondItsBase) {
  void* oldest = os_pages_get(2 * kMiB);
  void* middle = os_pages_get(2 * kMiB);
  void* newest = os_pages_get(2 * kMiB);
  for (void* pages : {oldest, middle, newest}) page_pool_keep(pages, 2 * kMiB, kRoomyCap);
  page_pool_yield_to_fresh(kMiB, 2 * kMiB);
  EXPECT_EQ(page_pool_bytes(), 4 * kMiB);
  page_pool_yield_to_fresh(8 * kMiB, 2 * kMiB);
  EXPECT_EQ(page_pool_bytes(), 2 * kMiB);
  page_pool_yield_to_fresh(8 * kMiB, 2 * kMiB);
  EXPECT_EQ(page_pool_take(2 * kMiB).start, newest);
  os_pages_release(newest, 2 * kMiB);
}

TEST(PagePoolCap, AFloorAQuarterOfTheLiveDataOrWhatTheCycleTook) {
  EXPECT_EQ(page_pool_cap(0, 0), kPagePoolFloor);
  EXPECT_EQ(page_pool_cap(4 * kPagePoolFloor, kPagePoolFloor), kPagePoolFloor);
  EXPECT_EQ(page_pool_cap(40 * kPagePoolFloor, 3 * kPagePoolFloor), 10 * kPagePoolFloor);
  EXPECT_EQ(page_pool_cap(4 * kPagePoolFloor, 3 * kPagePoolFloor), 3 * kPagePoolFloor);
}

using PagePoolInMemory = FrameLayoutTest;

// Live data whose quarter, the pool's cap, holds a big series of 3,000,000 bytes.
constexpr int64_t kLiveBytes = 16000000;

TEST_F(PagePoolInMemory, ABigSeriesFreedAtACollectionLendsItsPagesToTheNext) {
  GcRoot<NodeId> live(new_byte_series(kLiveBytes));
  collect_now();  // the cap follows the live data of the collection before
  SeriesBuffer* first = series_buffer(new_byte_series(3000000));
  const uint64_t size = page_round_up(3000000 + kBufferHeaderBytes);
  uint64_t os_total = memory.os_total;
  collect_now();
  EXPECT_EQ(page_pool_bytes(), size);
  EXPECT_LT(memory.os_total, os_total);  // kept pages are not counted as taken
  NodeId second = new_byte_series(3000000);
  EXPECT_EQ(series_buffer(second), first);
  EXPECT_EQ(memory.os_total, os_total);
  EXPECT_EQ(page_pool_bytes(), 0u);
}

TEST_F(PagePoolInMemory, AnEmptiedFrameLendsItsPagesToTheNextFrame) {
  while (memory.frames.size() < 3) new_byte_series(300000);  // frames of garbage
  std::vector<uint8_t*> areas;
  for (const SeriesFrame& frame : memory.frames) areas.push_back(frame.area);
  collect_now();
  ASSERT_EQ(memory.frames.size(), 1u);  // the last frame stays, the others are kept as the cap allows
  ASSERT_GE(page_pool_mappings(), 1u);
  const uint64_t pooled = page_pool_bytes();
  uint8_t* stays = memory.frames[0].area;
  while (memory.frames.size() < 2) new_byte_series(300000);
  const SeriesFrame& fresh = memory.frames[memory.frames[0].area == stays ? 1 : 0];
  EXPECT_NE(std::find(areas.begin(), areas.end(), fresh.area), areas.end());
  EXPECT_EQ(page_pool_bytes(), pooled - fresh.size());
}

// A loop that makes and drops series of a megabyte (a copy of a long text changed and dropped at
// every step) takes its pages fresh in its first cycle only: every later collection keeps what
// its cycle took, so the next one takes it back from the pool, nothing unmapped and nothing new.
TEST_F(PagePoolInMemory, ALoopOfLargeGarbageTakesFreshPagesOnce) {
  auto cycle = [] {
    for (int n = 0; n < 4; ++n) new_byte_series(1000000);
    collect_now();
    return memory.os_total + page_pool_bytes();
  };
  cycle();
  const uint64_t held = cycle();
  for (int n = 0; n < 4; ++n) {
    EXPECT_EQ(cycle(), held) << "cycle " << n;
    EXPECT_EQ(memory.held_high_water, held);
  }
}

// Makes a large series of garbage (in a frame of its own, within the pool's floor) and collects:
// answers the bytes the pool then keeps.
uint64_t pooled_after_big_garbage() {
  new_byte_series(1500000);
  collect_now();
  return page_pool_bytes();
}

TEST_F(PagePoolInMemory, FreedPagesStayResidentUntilUnusedOverSeveralCollections) {
  GcRoot<NodeId> live(new_byte_series(kLiveBytes));
  collect_now();  // the cap follows the live data of the collection before
  SeriesBuffer* garbage = series_buffer(new_byte_series(3000000));
  const uint64_t size = page_round_up(3000000 + kBufferHeaderBytes);
  std::memset(garbage->head_address(), 1, 3000000);  // every page written
  collect_now();
  ASSERT_EQ(page_pool_bytes(), size);
  EXPECT_EQ(resident_bytes(garbage, size), size);
  for (uint32_t i = 2; i < kPagePoolIdleCollections; ++i) collect_now();
  EXPECT_EQ(page_pool_bytes(), size);
  collect_now();
  EXPECT_EQ(page_pool_bytes(), 0u);
}

TEST_F(PagePoolInMemory, TheTortureModeKeepsNothing) {
  collector_set_torture(true);
  EXPECT_EQ(pooled_after_big_garbage(), 0u);
}

TEST_F(PagePoolInMemory, ReleasingAllMemoryEmptiesThePool) {
  ASSERT_GT(pooled_after_big_garbage(), 0u);
  memory_release_all();
  EXPECT_EQ(page_pool_bytes(), 0u);
  memory_init();
  memory_first_frames();
}

}  // namespace
}  // namespace qel
