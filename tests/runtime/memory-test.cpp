// Series frames: where buffers go, when frames and big series are made, page failures.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "memory-fixture.h"
#include "runtime/gc-root.h"
#include "runtime/node-table.h"
#include "runtime/memory-pages.h"
#include "runtime/page-pool.h"

namespace qel {
namespace {

using MemoryFrames = FrameLayoutTest;

// Allocates one byte series so that the current frame keeps between `room` and room + 15 bytes.
NodeId fill_current_frame_to(uint64_t room) {
  uint64_t now = memory.frames[memory.current].room();
  return new_byte_series(static_cast<int64_t>((now - room - kBufferHeaderBytes) & ~uint64_t{15}));
}

bool lies_in(const SeriesFrame& frame, NodeId node) {
  auto* at = reinterpret_cast<uint8_t*>(series_buffer(node));
  return at >= frame.area && at < frame.end;
}

std::vector<uint64_t> frame_sizes() {
  std::vector<uint64_t> sizes;
  for (const SeriesFrame& frame : memory.frames) sizes.push_back(frame.size());
  std::sort(sizes.begin(), sizes.end());
  return sizes;
}

TEST_F(MemoryFrames, FramesGrowFromOneToTwoMegabytes) {
  EXPECT_EQ(frame_sizes(), (std::vector<uint64_t>{kInitialFrameSize}));
  new_byte_series(1500000);
  new_byte_series(1500000);
  EXPECT_EQ(frame_sizes(), (std::vector<uint64_t>{kInitialFrameSize, kMaxFrameSize, kMaxFrameSize}));
  EXPECT_EQ(memory.os_total, kInitialFrameSize + 2 * kMaxFrameSize + kNodeFrameIds * sizeof(uintptr_t));
  for (size_t i = 1; i < memory.frames.size(); ++i) EXPECT_LT(memory.frames[i - 1].area, memory.frames[i].area);
}

TEST_F(MemoryFrames, TwoMegabytesOfFrameSpaceMakeABigSeries) {
  NodeId framed = new_byte_series(2097120);  // needs 2,097,144 bytes of frame space
  NodeId big = new_byte_series(2097136);     // needs 2,097,160
  EXPECT_FALSE(series_buffer(framed)->flags & kSeriesBig);
  EXPECT_TRUE(series_buffer(big)->flags & kSeriesBig);
  ASSERT_EQ(memory.bigs.size(), 1u);
  EXPECT_EQ(memory.bigs[0].buffer, series_buffer(big));
  EXPECT_EQ(series_buffer(big)->capacity, 2097136u);
}

// A byte series of `bytes` bytes, each its position's low byte, filled to its capacity.
NodeId patterned_series(int64_t bytes) {
  NodeId node = new_byte_series(bytes);
  uint8_t* at = series_reserve_tail_bytes(node, bytes);
  for (int64_t i = 0; i < bytes; ++i) at[i] = static_cast<uint8_t>(i);
  return node;
}

bool keeps_pattern(NodeId node, int64_t bytes) {
  const uint8_t* at = series_buffer_head(node);
  for (int64_t i = 0; i < bytes; ++i)
    if (at[i] != static_cast<uint8_t>(i)) return false;
  return true;
}

// A series that doubles past the threshold moves once onto pages with room behind them; later
// doublings extend it where it lies, taking pages only for what they add, until its room is
// spent; then it moves to a larger reservation, and the old one goes at the next collection.
TEST_F(MemoryFrames, ASeriesGrownPastTheThresholdDoublesInPlaceUntilItsRoomIsSpent) {
  constexpr int64_t kContent = 200000;
  NodeId node = patterned_series(kContent);
  GcRoot<NodeId> root(node);
  SeriesBuffer* first = grow_series_copy(node, 2 * kContent);
  ASSERT_TRUE(first->flags & kSeriesBig);
  ASSERT_EQ(memory.bigs.size(), 1u);
  const BigSeries big = memory.bigs[0];
  EXPECT_EQ(big.reserved, kGrowthReserveFactor * big.size);
  int64_t capacity = first->capacity;
  for (int doubling = 0; doubling < 4; ++doubling) {
    const uint64_t os_total = memory.os_total;
    capacity *= 2;
    SeriesBuffer* grown = grow_series_fill(node, capacity, '.');
    EXPECT_EQ(grown, first);
    EXPECT_EQ(int64_t{grown->capacity}, capacity);
    EXPECT_EQ(memory.os_total - os_total, memory.bigs[0].size - page_round_up(capacity / 2 + kBufferHeaderBytes));
    EXPECT_EQ(grown->head_address()[capacity / 2], '.');
    EXPECT_EQ(grown->head_address()[capacity - 1], '.');
  }
  EXPECT_EQ(memory.bigs.size(), 1u);
  EXPECT_TRUE(keeps_pattern(node, kContent));
  SeriesBuffer* moved = grow_series_copy(node, 2 * capacity);
  EXPECT_NE(moved, first);
  EXPECT_TRUE(keeps_pattern(node, kContent));
  EXPECT_EQ(memory.bigs.size(), 2u);
  collect_now();
  ASSERT_EQ(memory.bigs.size(), 1u);
  EXPECT_EQ(memory.bigs[0].buffer, moved);
}

// The room reserved behind a grown series: sixteen times its pages, at most 256 MB behind them.
TEST_F(MemoryFrames, AGrownSeriesReservesRoomInProportionWithinALimit) {
  struct Row {
    int64_t capacity;
    uint64_t reserved;
  };
  const uint64_t small = page_round_up(300000 + kBufferHeaderBytes);
  const uint64_t large = page_round_up((int64_t{40} << 20) + kBufferHeaderBytes);
  const Row rows[] = {{300000, kGrowthReserveFactor * small}, {int64_t{40} << 20, large + kGrowthRoomLimit}};
  for (const Row& row : rows) {
    NodeId node = new_byte_series(16);
    grow_series(node, row.capacity);
    EXPECT_EQ(memory.bigs.back().buffer, series_buffer(node));
    EXPECT_EQ(memory.bigs.back().reserved, row.reserved) << row.capacity;
  }
}

// Room reserved but not written to takes no memory: only the copy and what is appended after it
// are resident.
TEST_F(MemoryFrames, AGrownSeriesIsResidentOnlyWhereItWasWritten) {
  constexpr int64_t kContent = 2600000;
  NodeId node = patterned_series(kContent);
  SeriesBuffer* grown = grow_series_copy(node, 4 * kContent);
  ASSERT_TRUE(grown->flags & kSeriesBig);
  EXPECT_TRUE(keeps_pattern(node, kContent));
  EXPECT_LT(resident_bytes(grown, kBufferHeaderBytes + 4 * kContent), uint64_t{kContent} + 64 * kPageSize);
}

// A refusal of the pages for a growth, whether onto a reservation (the reservation and then the
// pages alone refused) or within one, leaves the series as it was; the next growth is served.
TEST_F(MemoryFrames, RefusedPagesForAGrowthRaiseNoMemoryAndKeepTheSeries) {
  constexpr int64_t kContent = 300000;
  NodeId node = patterned_series(kContent);
  for (int growth = 0; growth < 2; ++growth) {
    SeriesBuffer* before = series_buffer(node);
    const uint32_t capacity = before->capacity;
    const uint64_t os_total = memory.os_total;
    const size_t bigs = memory.bigs.size();
    os_pages_fail_next(growth == 0 ? 2 : 1);
    EXPECT_TRUE(raises_no_memory([&] { grow_series_copy(node, 2 * int64_t{capacity}); }));
    EXPECT_EQ(series_buffer(node), before);
    EXPECT_EQ(before->capacity, capacity);
    EXPECT_EQ(memory.os_total, os_total);
    EXPECT_EQ(memory.bigs.size(), bigs);
    EXPECT_TRUE(keeps_pattern(node, kContent));
    grow_series_copy(node, 2 * int64_t{capacity});
    EXPECT_TRUE(series_buffer(node)->flags & kSeriesBig);
  }
  EXPECT_TRUE(keeps_pattern(node, kContent));
}

// Where the room behind a growing series is refused, it takes its pages alone and grows on by
// moving, its bytes kept.
TEST_F(MemoryFrames, ARefusedRoomLeavesAGrowthOnPagesAlone) {
  constexpr int64_t kContent = 300000;
  NodeId node = patterned_series(kContent);
  os_pages_fail_next();
  grow_series_copy(node, 600000);
  ASSERT_EQ(memory.bigs.size(), 1u);
  EXPECT_EQ(memory.bigs[0].reserved, memory.bigs[0].size);
  SeriesBuffer* alone = series_buffer(node);
  grow_series_copy(node, 1200000);
  EXPECT_NE(series_buffer(node), alone);
  EXPECT_TRUE(keeps_pattern(node, kContent));
}

// An unreached grown series gives its pages and its reserved room back at a collection.
TEST_F(MemoryFrames, AnUnreachedGrownSeriesGivesBackItsWholeReservation) {
  NodeId node = patterned_series(300000);
  grow_series_copy(node, 600000);
  ASSERT_EQ(memory.bigs.size(), 1u);
  auto* start = reinterpret_cast<uint8_t*>(memory.bigs[0].buffer);
  const uint64_t reserved = memory.bigs[0].reserved;
  collect_now();
  EXPECT_TRUE(memory.bigs.empty());
  std::vector<unsigned char> states(reserved / kPageSize);
  EXPECT_NE(mincore(start, reserved, states.data()), 0);  // nothing mapped there any more
}

TEST_F(MemoryFrames, ABufferThatDoesNotFitGoesToTheFirstFrameWithRoom) {
  SeriesFrame* first = &memory.frames[memory.current];
  uint8_t* first_area = first->area;
  fill_current_frame_to(200000);
  ASSERT_FALSE(collector_requested());
  new_byte_series(300000);  // room nowhere: a new 2 MB frame, and a collection is asked for
  EXPECT_TRUE(collector_requested());
  EXPECT_EQ(frame_sizes(), (std::vector<uint64_t>{kInitialFrameSize, kMaxFrameSize}));
  fill_current_frame_to(1000);
  NodeId placed = new_byte_series(100000);
  auto frame = std::find_if(memory.frames.begin(), memory.frames.end(),
                            [&](const SeriesFrame& f) { return f.area == first_area; });
  EXPECT_TRUE(lies_in(*frame, placed));
  EXPECT_EQ(memory.frames.size(), 2u);
}

TEST_F(MemoryFrames, ANewFrameAsksForNoCollectionWhileTheLiveCountIsDeferred) {
  memory_defer_live_count();
  fill_current_frame_to(200000);
  new_byte_series(300000);  // a new frame, and no collection asked for
  EXPECT_FALSE(collector_requested());
  EXPECT_EQ(memory.frames.size(), 2u);
  memory_count_in_use_as_live();  // what is in use is taken as live, as after a collection
  EXPECT_EQ(memory.live_after_cycle, memory_bytes_in_series());
  EXPECT_EQ(memory_allocated_since_cycle(), 0u);
  fill_current_frame_to(1000);
  new_byte_series(memory.live_after_cycle / 8);  // an eighth of the live size: the frame rule again
  fill_current_frame_to(1000);
  new_byte_series(300000);
  EXPECT_TRUE(collector_requested());
}

// A new frame asks for a collection once what is expected to die of the allocation reaches an
// eighth of the live size: after a collection that found the allocation before it dead, an
// eighth of the live size; after one that found all of it kept (growing live data), a quarter,
// so that data which stays is marked again less often.
TEST_F(MemoryFrames, TheNextCollectionWaitsForTheShareOfTheAllocationExpectedToDie) {
  for (const bool kept : {false, true}) {
    SCOPED_TRACE(kept ? "kept" : "dead");
    collect_now();
    // The dead data on the runtime heap: frames it took would be room for the garbage after it
    // (above), which this rule leaves aside.
    GcRoot<NodeId> root(kept ? new_byte_series(32000000) : new_heap_series(32000000, 1, 0));
    if (!kept) root.set(0);
    collect_now();
    // Frames of 2 MB come while the allocation passes from an eighth of the live size to 7/32.
    while (memory_allocated_since_cycle() < memory.live_after_cycle / 8) new_byte_series(500000);
    const size_t frames = memory.frames.size();
    while (memory_allocated_since_cycle() < memory.live_after_cycle * 7 / 32 || memory.frames.size() == frames)
      new_byte_series(500000);
    EXPECT_EQ(collector_requested(), !kept);
  }
}

// Past its share of the live size, garbage fills pages the heap held already (taken and pooled,
// below the most it held) before a new frame asks for the next collection: 16 MB live, 8 MB of
// garbage once, then 6 MB again ask for none, where an eighth of the live size did. The pages
// held never pass the most held before, and the collection still comes within the budget. Each
// one saved would have marked all the live data again.
TEST_F(MemoryFrames, GarbageFillsPagesTheHeapHeldBeforeACollectionIsAsked) {
  GcRoot<NodeId> live(new_byte_series(16000000));
  collect_now();
  for (int n = 0; n < 16; ++n) new_byte_series(500000);
  collect_now();
  const uint64_t high_water = memory.held_high_water;
  while (memory_allocated_since_cycle() < 6000000) new_byte_series(500000);
  EXPECT_FALSE(collector_requested());
  EXPECT_LE(memory.os_total + page_pool_bytes(), high_water);
  while (!collector_requested()) new_byte_series(500000);
  EXPECT_LE(memory_allocated_since_cycle(), memory.budget + 500000);
  EXPECT_EQ(memory.held_high_water, high_water);
}

TEST_F(MemoryFrames, AFrameWithLittleRoomLeftIsNotFilled) {
  fill_current_frame_to(52000);
  new_byte_series(300000);  // a new frame becomes current
  fill_current_frame_to(10);
  new_byte_series(100);  // would fit the first frame, which has 52,427 bytes or less: a third frame
  EXPECT_EQ(memory.frames.size(), 3u);
}

TEST_F(MemoryFrames, WithCollectionDisabledNothingIsFreedOrMoved) {
  collector_enable(false);
  NodeId garbage = byte_series_of("garbage");
  NodeId kept = byte_series_of("kept");
  SeriesBuffer* kept_at = series_buffer(kept);
  fill_current_frame_to(100);
  new_byte_series(300000);
  ASSERT_TRUE(collector_requested());
  gc_safepoint();
  EXPECT_FALSE(collect_now());
  EXPECT_EQ(collector_cycles(), 0u);
  EXPECT_EQ(series_buffer(kept), kept_at);
  EXPECT_EQ(text_of(garbage), "garbage");
  EXPECT_TRUE(node_is_in_use(garbage));
}

TEST_F(MemoryFrames, RefusedPagesRaiseNoMemoryAndKeepEverySeries) {
  NodeId kept = byte_series_of("kept");
  fill_current_frame_to(100);
  size_t frames = memory.frames.size();
  uint64_t os_total = memory.os_total;
  os_pages_fail_next();
  EXPECT_TRUE(raises_no_memory([] { new_byte_series(1000); }));
  os_pages_fail_next();
  EXPECT_TRUE(raises_no_memory([] { new_byte_series(3000000); }));
  EXPECT_EQ(memory.frames.size(), frames);
  EXPECT_EQ(memory.os_total, os_total);
  EXPECT_EQ(text_of(kept), "kept");
  EXPECT_TRUE(memory.bigs.empty());
  NodeId later = byte_series_of("later");  // the next request is served
  EXPECT_EQ(text_of(later), "later");
}

TEST_F(MemoryFrames, NodeFramesComeAndIdsRecycle) {
  NodeId first = new_byte_series(16);
  EXPECT_EQ(node_slot(first), reinterpret_cast<uintptr_t>(series_buffer(first)));
  std::vector<NodeId> nodes;
  for (uint32_t i = 0; i < kNodeFrameIds; ++i) nodes.push_back(node_alloc());
  EXPECT_EQ(node_frames().size(), 2u);
  node_free(nodes.back());  // the lowest free id of the current frame: the next one taken
  EXPECT_EQ(node_alloc(), nodes.back());
  EXPECT_FALSE(node_is_in_use(0));
  EXPECT_FALSE(node_is_in_use(3 * kNodeFrameIds));
}

// Nodes in use, counted slot by slot.
uint64_t nodes_linked() {
  uint64_t count = 0;
  for (NodeId node = 1; node < node_id_limit; ++node) count += node_is_in_use(node) || node_slot(node) == 0;
  return count;
}

TEST_F(MemoryFrames, DeadIdsAreTakenAgainLowestFirstAndCountsStayExact) {
  GcRoot<NodeId> list(new_cell_series(300));
  std::vector<NodeId> dead;
  for (int i = 0; i < 300; ++i) {  // every third id dies, across several words of the free map
    NodeId node = new_byte_series(8);
    if (i % 3 == 0)
      dead.push_back(node);
    else
      *series_append_fresh_slot(list.get()) = string_cell(node);
  }
  NodeId spare = node_alloc();  // taken from the open window: counted, but not yet in its frame
  EXPECT_EQ(node_count_in_use(), nodes_linked());
  uint64_t per_frame = 0;
  for (size_t k = 0; k < node_frames().size(); ++k) per_frame += node_frame_in_use(k);
  EXPECT_EQ(per_frame, node_count_in_use());
  node_free(spare);
  collect_now();
  EXPECT_EQ(node_count_in_use(), nodes_linked());
  std::vector<NodeId> again;
  for (size_t i = 0; i < dead.size(); ++i) again.push_back(new_byte_series(8));
  EXPECT_EQ(again, dead);
  EXPECT_EQ(node_count_in_use(), nodes_linked());
}

TEST_F(MemoryFrames, SmallAllocationsRequestACollectionOnceTheBudgetIsPassed) {
  // Heap-held bytes bring the count near the budget; bumps in the frame then cross it.
  uint64_t before = memory_allocated_since_cycle();
  new_heap_series(static_cast<int64_t>(memory.budget - before - 2000), 1, 0);
  constexpr uint64_t kNeed = 16 + kBufferHeaderBytes;
  while (memory_allocated_since_cycle() + kNeed <= memory.budget) {
    new_byte_series(16);
    ASSERT_FALSE(collector_requested()) << memory_allocated_since_cycle();
  }
  new_byte_series(16);
  EXPECT_TRUE(collector_requested());
  EXPECT_GT(memory_allocated_since_cycle(), memory.budget);
  collector_init();  // the request withdrawn: past the budget, the next allocation asks again
  ASSERT_FALSE(collector_requested());
  new_byte_series(16);
  EXPECT_TRUE(collector_requested());
}

}  // namespace
}  // namespace qel
