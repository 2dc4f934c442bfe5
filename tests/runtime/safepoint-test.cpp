// Safe points, NoGcScope, the root guards' shadow stack, and the torture mode.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <vector>

#include "memory-fixture.h"
#include "runtime/gc-root.h"
#include "runtime/memory-pages.h"
#include "runtime/torture-space.h"
#include "tests/sanitizers.h"

namespace qel {
namespace {

using SafePoint = MemoryTest;
using TortureOff = FrameLayoutTest;

TEST_F(SafePoint, ARequestedCollectionWaitsForASafePoint) {
  collector_set_torture(false);
  gc_safepoint();
  EXPECT_EQ(collector_cycles(), 0u);  // nothing requested
  collector_request();
  EXPECT_EQ(collector_cycles(), 0u);
  gc_safepoint();
  EXPECT_EQ(collector_cycles(), 1u);
  EXPECT_FALSE(collector_requested());
}

TEST_F(SafePoint, NoGcScopeDefersCollection) {
  {
    NoGcScope hold;
    collector_request();
    gc_safepoint();
    EXPECT_FALSE(collect_now());
    EXPECT_EQ(collector_cycles(), 0u);
  }
  EXPECT_TRUE(collector_requested());
  gc_safepoint();
  EXPECT_EQ(collector_cycles(), 1u);
}

TEST_F(SafePoint, GuardsAreLastInFirstOut) {
  auto older = std::make_unique<GcRoot<NodeId>>(1);
  auto newer = std::make_unique<GcRoot<NodeId>>(2);
  EXPECT_EXIT(older.reset(), ::testing::ExitedWithCode(98), "assertion failed");
  newer.reset();
  older.reset();
}

// An error builder that roots what it makes, as the real one does, around the stand-in.
Cell (*stand_in_build)(ErrorId, std::span<const Cell>) = nullptr;
Cell build_with_a_root(ErrorId id, std::span<const Cell> args) {
  GcRoot<Cell> held(stand_in_build(id, args));
  return *held;
}

// Guards pile up past what the shadow stack holds: the overflow is raised while its own error can
// still root values (raised on the full stack, the build recursed until the process died).
TEST_F(SafePoint, AFullShadowStackRaisesStackOverflow) {
  stand_in_build = services().error_build;
  services().error_build = build_with_a_root;
  std::vector<std::unique_ptr<GcRoot<NodeId>>> guards;
  const Caught caught = trap_errors([&] {
    for (size_t i = 0; i < kGcRootLimit; ++i) guards.push_back(std::make_unique<GcRoot<NodeId>>());
  });
  services().error_build = stand_in_build;
  EXPECT_EQ(caught.taken, kThrowError);
  EXPECT_EQ(stand_in_last_error().id, error_id("internal", "stack-overflow"));
  EXPECT_LT(guards.size(), kGcRootLimit);
  stack_drop(1);
  while (!guards.empty()) guards.pop_back();
  GcRoot<NodeId> again;  // usable once the guards are gone
}

// Keeps a cell address into a block across `safe_points` safe points, then reads through it.
uint32_t read_through_stale_pointer(uint32_t safe_points = 1) {
  NodeId text = byte_series_of("text");
  NodeId block = new_cell_series(1);
  *series_append_fresh_slot(block) = string_cell(text);
  GcRoot<Cell> root(block_cell(block));
  volatile Cell* stale = series_buffer(block)->head_cell();
  for (uint32_t i = 0; i < safe_points; ++i) {
    collector_request();
    gc_safepoint();
  }
  return stale->w2;
}

// The read through a stale pointer, under torture, ends the process at the fault.
void expect_stale_read_faults(uint32_t safe_points) {
#if QEL_ADDRESS_SANITIZER  // the sanitizer's own handler reports the fault and exits
  auto faulted = [](int status) { return WIFEXITED(status) && WEXITSTATUS(status) != 0; };
  const char* report = "SEGV";
#else
  auto faulted = ::testing::KilledBySignal(SIGSEGV);
  const char* report = "";
#endif
  EXPECT_EXIT(
      {
        collector_set_torture(true);
        read_through_stale_pointer(safe_points);
      },
      faulted, report)
      << safe_points << " safe points";
}

// Also in the last collection of the quarantine of the range it pointed into.
TEST_F(SafePoint, AStalePointerFaultsUnderTorture) {
  for (uint32_t safe_points : {1u, kQuarantineCollections - 1}) expect_stale_read_faults(safe_points);
}

// Every collection moves every frame; the ranges it leaves are given back once their quarantine
// is over, so what is quarantined stays within that many collections' frames however long the
// program runs.
TEST_F(SafePoint, TortureGivesReleasedRangesBackAfterTheirQuarantine) {
  collector_set_torture(true);
  NodeId text = byte_series_of("kept");
  GcRoot<NodeId> root(text);
  gc_safepoint();  // every frame is the torture mode's own from here
  uint64_t frame_bytes = 0;
  for (const SeriesFrame& frame : memory.frames) frame_bytes += frame.size();
  const uint64_t quarantined_at_first = torture_space_quarantined();
  for (uint32_t i = 0; i < 4 * kQuarantineCollections; ++i) gc_safepoint();
  EXPECT_GT(torture_space_quarantined(), quarantined_at_first);
  EXPECT_LE(torture_space_quarantined(), kQuarantineCollections * frame_bytes);
  EXPECT_EQ(text_of(text), "kept");
}

TEST_F(TortureOff, AStalePointerGoesUnnoticedWithoutTorture) {
  EXPECT_NE(read_through_stale_pointer(), 0u);  // nothing died before it, so nothing moved
}

TEST_F(SafePoint, TortureMovesEveryLiveBufferAndKeepsItsContent) {
  collector_set_torture(true);
  NodeId text = byte_series_of("moved");
  GcRoot<NodeId> root(text);
  SeriesBuffer* before = series_buffer(text);
  gc_safepoint();
  EXPECT_EQ(collector_cycles(), 1u);
  EXPECT_NE(series_buffer(text), before);
  EXPECT_EQ(text_of(text), "moved");
  gc_safepoint();
  EXPECT_EQ(collector_cycles(), 2u);
  EXPECT_EQ(text_of(text), "moved");
  EXPECT_EQ(memory.frames.size(), 1u);  // the old frames are retired
}

TEST_F(SafePoint, TortureCopiesAFrameWhoseMoveIsRefused) {
  collector_set_torture(true);
  NodeId text = byte_series_of("copied");
  GcRoot<NodeId> root(text);
  gc_safepoint();  // every frame is the torture mode's own from here
  SeriesBuffer* before = series_buffer(text);
  os_pages_fail_next();  // the move of the first frame
  gc_safepoint();
  EXPECT_NE(series_buffer(text), before);
  EXPECT_EQ(text_of(text), "copied");
}

// The address space this process holds now (its size in /proc/self/statm).
uint64_t address_space_held() {
  uint64_t pages = 0;
  std::ifstream("/proc/self/statm") >> pages;
  return pages * kPageSize;
}

// A death test's child: no mapping that takes the address space past `bytes` is granted.
void limit_address_space(uint64_t bytes) {
  const rlimit limit{bytes, bytes};
  setrlimit(RLIMIT_AS, &limit);
}

// Where the system refuses the range a torture collection moves the frames into, the quarantine
// gives its ranges back and the request is made again.
TEST_F(SafePoint, ARefusedTortureRangeMakesTheQuarantineGiveWay) {
  if (QEL_ADDRESS_SANITIZER) GTEST_SKIP() << "no address-space limit under the address sanitizer";
  EXPECT_EXIT(
      {
        collector_set_torture(true);
        NodeId text = byte_series_of("kept");
        GcRoot<NodeId> root(text);
        for (int i = 0; i < 4; ++i) gc_safepoint();  // ranges in quarantine
        limit_address_space(address_space_held());
        gc_safepoint();
        std::exit(text_of(text) == "kept" && torture_space_quarantined() > 0 ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace qel
