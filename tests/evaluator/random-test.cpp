// The process-wide generator: its exact sequence, the integer draw and the secure source.
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "runtime/random.h"
#include "runtime/startup.h"

namespace qel {
namespace {

// The next count outputs of draw.
template <typename Draw>
std::vector<int32_t> next(int count, Draw draw) {
  std::vector<int32_t> out;
  for (int i = 0; i < count; ++i) out.push_back(draw());
  return out;
}

// The random_next call after each check moves the generator off its start, so matching again shows
// that random_init and the start-up step both put the sequence back to the one seed 19650218
// gives.
TEST(Random, TheStartUpSeedGivesItsKnownSequenceAgainAfterEveryReseeding) {
  const std::vector<int32_t> expected = {1573102752, 2054623780, 1026451266};
  random_seed(19650218);
  EXPECT_EQ(next(3, random_next), expected);
  random_next();
  random_init();
  EXPECT_EQ(next(3, random_next), expected);
  random_next();
  for (const StartStep& step : runtime_start_steps())
    if (std::string_view(step.name) == "random-init") step.run();  // the start-up step
  EXPECT_EQ(next(3, random_next), expected);
}

TEST(Random, IntegersFollowTheSeedAndTheNegativeRule) {
  random_seed(42);
  // The same seed with a negative bound gives the same draws negated, so a draw for n lies in 1..n
  // and one for -n in -n..-1.
  EXPECT_EQ(next(3, [] { return random_integer(false, 6); }), (std::vector<int32_t>{4, 6, 5}));
  random_seed(42);
  EXPECT_EQ(next(3, [] { return random_integer(false, -6); }), (std::vector<int32_t>{-4, -6, -5}));
  random_seed(42);
  EXPECT_EQ(next(3, [] { return random_integer(false, 100); }), (std::vector<int32_t>{8, 26, 47}));
  // A zero bound answers 0 whether or not the secure source is asked.
  EXPECT_EQ(random_integer(false, 0), 0);
  EXPECT_EQ(random_integer(true, 0), 0);
  for (int i = 0; i < 100; ++i) {
    EXPECT_EQ(random_integer(false, 1), 1);
    EXPECT_EQ(random_integer(false, -1), -1);
    int32_t r = random_integer(false, -3);
    EXPECT_TRUE(r >= -3 && r <= -1) << r;
    // The extremes of int32_t still keep their sign: never 0 and never the opposite sign.
    r = random_integer(false, INT32_MIN);
    EXPECT_LT(r, 0);
    r = random_integer(false, INT32_MAX);
    EXPECT_GE(r, 1);
  }
}

TEST(Random, OutputsAreNeverNegativeAcrossRegenerations) {
  // Seeds that are negative as int32_t still give only non-negative outputs over 5000 draws.
  random_seed(-1);
  for (int i = 0; i < 5000; ++i) ASSERT_GE(random_next(), 0) << "output " << i;
  random_seed(INT32_MIN);
  for (int i = 0; i < 5000; ++i) ASSERT_GE(random_next(), 0) << "output " << i;
}

TEST(Random, SecureDrawsLieInRangeAndLeaveTheGeneratorAlone) {
  random_seed(7);
  // The four outputs after seed 7 are kept, so the final check can show that the secure draws in
  // between did not advance the generator.
  std::vector<int32_t> expected = next(4, random_next);
  random_seed(7);
  bool varied = false;
  int32_t first = random_secure();
  for (int i = 0; i < 200; ++i) {
    int32_t s = random_secure();
    EXPECT_GE(s, 0);
    // A secure source that answered one constant would leave varied false.
    varied |= s != first;
    int32_t r = random_integer(true, 10);
    EXPECT_TRUE(r >= 1 && r <= 10) << r;
    r = random_integer(true, -10);
    EXPECT_TRUE(r >= -10 && r <= -1) << r;
  }
  EXPECT_TRUE(varied);
  EXPECT_EQ(next(4, random_next), expected);
}

}  // namespace
}  // namespace qel
