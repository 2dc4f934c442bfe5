// The list of text offsets the runtime lends to a split or a replace/all: emptied for each lease,
// kept between them, counted as memory held outside series, and given back by a collection that
// follows a cycle without a lease, or at once when a lease grew it past what is kept.
#include <gtest/gtest.h>

#include "memory-fixture.h"
#include "runtime/scratch-offsets.h"

namespace qel {
namespace {

using ScratchOffsetsTest = FrameLayoutTest;

size_t capacity_now() {
  ScratchOffsets lease;
  return lease.list().capacity();
}

TEST_F(ScratchOffsetsTest, KeptForTheNextLeaseAndGivenBackByAnIdleCycle) {
  scratch_offsets_trim();
  scratch_offsets_trim();  // nothing kept from an earlier test
  const uint64_t outside = memory.outside_total;
  {
    ScratchOffsets lease;
    lease.list().assign(1000, 7);
  }
  EXPECT_EQ(memory.outside_total, outside + capacity_now() * sizeof(size_t));
  {
    ScratchOffsets lease;
    EXPECT_TRUE(lease.list().empty());
    EXPECT_GE(lease.list().capacity(), 1000u);
  }
  scratch_offsets_trim();  // leased in the cycle: kept
  EXPECT_GE(capacity_now(), 1000u);
  scratch_offsets_trim();
  scratch_offsets_trim();  // a cycle without a lease: given back
  EXPECT_EQ(memory.outside_total, outside);
  EXPECT_EQ(capacity_now(), 0u);
}

TEST_F(ScratchOffsetsTest, AListGrownPastWhatIsKeptGoesBackWhenItsLeaseEnds) {
  const uint64_t outside = memory.outside_total;
  {
    ScratchOffsets lease;
    lease.list().resize(kKeptScratchOffsets + 1);
  }
  EXPECT_EQ(memory.outside_total, outside);
  EXPECT_EQ(capacity_now(), 0u);
}

}  // namespace
}  // namespace qel
