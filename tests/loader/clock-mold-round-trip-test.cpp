// The molds of time! and date! values load back bit for bit: random times of every size and
// random dates in every zone, their stored times moved a few steps as arithmetic leaves them.
#include <cmath>
#include <random>
#include <string>

#include "datatypes/scalars/date.h"
#include "datatypes/scalars/time.h"
#include "lexer-fixture.h"
#include "runtime/action-lookup.h"
#include "runtime/gc-root.h"
#include "runtime/text/string-core.h"

namespace qel {
namespace {

using namespace qel::testing;

// The mold of a value, loaded again: the one value the text holds.
Cell reloaded(const Cell& value, std::string& mold) {
  GcRoot<Cell> text(string_value(new_text_series(16, 1)));
  Cell copy = value;
  lookup_action_for_value<Act::Mold>(copy)(copy, *text, false, false, false, false, 0, 0);
  mold = text_utf8(*text);
  GcRoot<Cell> out;
  (void)lexer_transcode(*out, bytes_of(mold), LexerRequest{});
  std::vector<Cell> cells = cells_of(*out);
  EXPECT_EQ(cells.size(), 1u) << mold;
  return cells.empty() ? Cell{} : cells[0];
}

// A double n representable steps from x.
double stepped(double x, int n) {
  for (; n > 0; --n) x = std::nextafter(x, INFINITY);
  for (; n < 0; ++n) x = std::nextafter(x, -INFINITY);
  return x;
}

TEST_F(LexerTest, TimeMoldsLoadBackBitForBit) {
  std::mt19937_64 random(2024);
  const double scales[] = {1e-9, 1.0, 60.0, 86400.0, 1e7, 1e12};
  for (int round = 0; round < 20000; ++round) {
    double t = std::uniform_real_distribution<double>(0, scales[round % std::size(scales)])(random);
    t = stepped(round % 2 ? -t : t, static_cast<int>(random() % 7) - 3);
    Cell time;
    time_make_at(time, t);
    std::string mold;
    const Cell back = reloaded(time, mold);
    ASSERT_EQ(cell_type(back), Type::time) << mold;
    ASSERT_EQ(std::bit_cast<uint64_t>(time_value(back)), std::bit_cast<uint64_t>(t + 0.0 == 0.0 ? 0.0 : t)) << mold;
  }
}

TEST_F(LexerTest, DateMoldsLoadBackBitForBitInEveryZone) {
  std::mt19937_64 random(1789);
  for (int round = 0; round < 20000; ++round) {
    const auto hours = static_cast<int64_t>(random() % 16), quarters = static_cast<int64_t>(random() % 4);
    const uint32_t zone = round % 5 == 0 ? 0 : *date_zone_bits(random() % 2, hours, quarters * 15);
    const double offset = date_zone_offset(zone);
    const double local = std::uniform_real_distribution<double>(0, 86400)(random);
    const double stored = stepped(local - offset, static_cast<int>(random() % 9) - 4);
    if (!(stored + offset >= 0 && stored + offset < 86400)) continue;
    // Within the minute before UTC midnight the reader's sum (-60 + seconds) holds no finer bits
    // than the seconds do: only times that text gives, not every one arithmetic can leave.
    if (stored < 0 && stored > -60 && local - offset != stored) continue;
    const int64_t days = civil_to_days(2024, 1, 1) + static_cast<int64_t>(random() % 400);
    Cell date;
    date_set(date, *days_to_date(days, zone, true), stored);
    std::string mold;
    const Cell back = reloaded(date, mold);
    ASSERT_EQ(cell_type(back), Type::date) << mold;
    ASSERT_EQ(back.w1, date.w1) << mold;
    ASSERT_EQ(std::bit_cast<uint64_t>(date_time(back)), std::bit_cast<uint64_t>(stored)) << mold;
  }
}

}  // namespace
}  // namespace qel
