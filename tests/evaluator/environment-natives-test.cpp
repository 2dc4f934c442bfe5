// environment-natives-test.cpp: variables whose bytes are not UTF-8, as the process was given them.
#include <cstdlib>

#include "eval-fixture.h"

namespace qel::testing {
namespace {

using EnvironmentNatives = EvalTest;

// A stray byte reads as the name byte U+DC00 + byte, as an argument or a file name keeps it, in
// get-env and in the listing alike; set-env of that text gives the same bytes back.
TEST_F(EnvironmentNatives, BytesOutsideUtf8ReadAsNameBytesAndGoBackWhole) {
  ASSERT_EQ(::setenv("QEL_ODD_VALUE", "v\xFF\xFEw", 1), 0);
  ASSERT_EQ(::setenv("QEL_PLAIN_VALUE", "c", 1), 0);
  expect_molds({
      {"v: get-env \"QEL_ODD_VALUE\" reduce [length? v to integer! v/2 to integer! v/3]", "[4 56575 56574]"},
      {"equal? v select list-env \"QEL_ODD_VALUE\"", "true"},
      {"select list-env \"QEL_PLAIN_VALUE\"", "\"c\""},
      {"set-env \"QEL_COPIED_VALUE\" v none", "none"},
  });
  const char* copied = std::getenv("QEL_COPIED_VALUE");
  EXPECT_STREQ(copied ? copied : "(unset)", "v\xFF\xFEw");
  for (const char* name : {"QEL_ODD_VALUE", "QEL_PLAIN_VALUE", "QEL_COPIED_VALUE"}) ::unsetenv(name);
}

}  // namespace
}  // namespace qel::testing
