// Catch sites take the codes at or below their level, from either carrier, and pass the rest on.
#include <gtest/gtest.h>

#include "runtime/error-raise.h"
#include "runtime/exits.h"
#include "runtime/runtime-record.h"
#include "runtime/services.h"
#include "runtime/throw.h"

namespace qel {
namespace {

enum class Carrier { status, exception };

// With the exception carrier the code leaves through throw_code; otherwise it comes back as
// exit_with's Status, so each code reaches catch_site by either route.
Status leave_with(Carrier carrier, uint32_t code) {
  if (carrier == Carrier::exception) throw_code(code);
  return exit_with(code);
}

struct CatchRow {
  uint32_t level;
  uint32_t code;
  bool taken;
};

// Parameterised over Carrier, so each row runs once as a returned Status and once as a thrown
// exception.
class CatchSiteTable : public ::testing::TestWithParam<Carrier> {};

TEST_P(CatchSiteTable, TakesCodesUpToItsLevelAndPassesTheRest) {
  const CatchRow rows[] = {
      {kThrowBreak, kThrowBreak, true},        // level equal to the code is caught
      {kThrowBreak, kThrowContinue, true},
      {kThrowBreak, kThrowUser, true},         // loops take every lower code
      {kThrowBreak, kThrowError, false},       // errors pass loops
      {kThrowReturn, kThrowExit, true},
      {kThrowReturn, kThrowBreak, false},
      {kThrowUser, kThrowUser, true},
      {kThrowError, kThrowError, true},
      {kLevelRoot, kThrowError, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(::testing::Message() << std::hex << "level " << row.level << " code " << row.code);
    Carrier carrier = GetParam();
    // rethrown notes an exception that got out of catch_site; caught then keeps its default value.
    bool rethrown = false;
    Caught caught;
    try {
      caught = catch_site(row.level, [&] { return leave_with(carrier, row.code); });
    } catch (const NonLocalExit& exit) {
      rethrown = true;
      EXPECT_EQ(exit.code, row.code);
    }
    // runtime.thrown_code holds the code in every row, whether it was taken or passed on.
    EXPECT_EQ(runtime.thrown_code, row.code);
    if (row.taken) {
      EXPECT_FALSE(rethrown);
      EXPECT_EQ(caught.taken, row.code);
      EXPECT_TRUE(caught.passed.ok());
    } else if (carrier == Carrier::exception) {
      EXPECT_TRUE(rethrown);  // an exception goes on as an exception
    } else {
      EXPECT_EQ(caught.taken, 0u);
      EXPECT_EQ(caught.passed.code(), row.code);  // a Status goes on as a Status
    }
  }
}

INSTANTIATE_TEST_SUITE_P(BothCarriers, CatchSiteTable, ::testing::Values(Carrier::status, Carrier::exception));

TEST(CatchSite, NormalEndTakesNothing) {
  Caught caught = catch_site(kThrowBreak, [] { return Status{}; });
  EXPECT_EQ(caught.taken, 0u);
  EXPECT_TRUE(caught.passed.ok());
  // A body that returns void also ends normally and takes nothing.
  Caught from_void = catch_site(kThrowBreak, [] {});
  EXPECT_EQ(from_void.taken, 0u);
}

TEST(CatchSite, BreakLevelLetsErrorsPassButTakesUserThrow) {
  EXPECT_THROW(catch_site(kThrowBreak, [] { throw_code(kThrowError); }), NonLocalExit);
  // A Status whose code is below the level is taken and reported as taken.
  EXPECT_EQ(catch_site(0x7FFFFFFE, [] { return exit_with(0x7FFFFFFA); }).taken, 0x7FFFFFFAu);
}

TEST(RaiseError, BuildsThroughTheServiceAndTravelsAsTheErrorCode) {
  reset_services();
  Cell argument{9, 1, 2, 3};
  // trap_errors catches what raise_error sends, and the error object is built through the service
  // that reset_services set up, then read back with stand_in_last_error.
  Caught caught = trap_errors([&] { raise_error(error_id("script", "invalid-arg"), argument); });
  EXPECT_EQ(caught.taken, kThrowError);
  const StandInError& error = stand_in_last_error();
  EXPECT_EQ(error.id, error_id("script", "invalid-arg"));
  ASSERT_EQ(error.arg_count, 1u);
  // The argument reaches the error's first slot with its words intact, so w3 is still 3.
  EXPECT_EQ(error.args[0].w3, 3u);
}

// As the expectations show, code() is the type times 100 plus the position less 2; zero-divide,
// {4, 2}, gives 400, and need-value in script gives 301.
TEST(ErrorCatalog, PositionsCountFromTwoAfterCodeAndType) {
  EXPECT_EQ(error_id("script", "expect-arg"), (ErrorId{3, 7}));
  EXPECT_EQ(error_id("script", "invalid-arg").position, 11u);
  EXPECT_EQ(error_id("script", "out-of-range").position, 43u);
  EXPECT_EQ(error_id("script", "bad-make-arg").position, 55u);
  EXPECT_EQ(error_id("script", "bad-to-arg").position, 56u);
  EXPECT_EQ(error_id("math", "zero-divide"), (ErrorId{4, 2}));
  EXPECT_EQ(error_id("math", "overflow").position, 3u);
  EXPECT_EQ(error_id("internal", "no-memory"), (ErrorId{9, 4}));
  EXPECT_EQ(error_id("internal", "too-deep").position, 8u);
  EXPECT_EQ(error_id("internal", "not-done").position, 11u);
  EXPECT_EQ(error_id("script", "need-value").code(), 301);
  EXPECT_EQ(error_id("math", "zero-divide").code(), 400);
  EXPECT_EQ(std::size(catalog_ids::script_ids), 96u);
}

}  // namespace
}  // namespace qel
