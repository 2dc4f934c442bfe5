// boot-runner-test.cpp: the library's modules evaluated in order in their private context,
// published to scripts, library code that keeps calling its own values, and a module that fails.
#include "eval-fixture.h"

#include "boot/boot-runner.h"
#include "evaluator/function.h"
#include "evaluator/library-code.h"

namespace qel::testing {
namespace {

class BootRunnerTest : public EvalTest {
 protected:
  // The second module uses base from the first. late refers to user-word, which no module sets.
  static void boot() {
    static constexpr BootModule kModules[] = {
        {"test/first.qel", "base: [1 2]\nalias: base\nlate: func [] [user-word]\n"},
        {"test/second.qel", "twice: func [x] [add x x]\nsum: func [b] [add pick b 1 pick b 2]\nfrom-first: sum base\n"},
    };
    boot_modules(kModules);
  }
  // A function's body is the kMoreBody cell among its extra cells.
  static Cell body_of(std::string_view name) { return *function_more_cell(value_of(name), kMoreBody); }
};

TEST_F(BootRunnerTest, LaterModulesSeeEarlierDefinitionsAndScriptsSeeThemAll) {
  boot();
  // from-first is worked out during the boot from the first module's base: 1 + 2 gives 3. alias
  // and base share one series buffer (w2).
  expect_molds({{"from-first", "3"}, {"twice 4", "8"}, {"sum [5 6]", "11"}});
  // An alias is the very value, not a copy.
  EXPECT_EQ(value_of("alias").w2, value_of("base").w2);
}

TEST_F(BootRunnerTest, RedefiningAGlobalWordLeavesLibraryCallsAlone) {
  boot();
  // Setting the global add and pick to none leaves twice and sum working. Their bodies keep the
  // values from the library's private context.
  expect_molds({{"add: none twice 4", "8"}, {"pick: none sum [1 2]", "3"}});
}

TEST_F(BootRunnerTest, AWordTheLibraryLeavesUnsetIsTheUsersGlobalWord) {
  boot();
  // user-word is read from the global context on each call of late, so it gives 7, then 8.
  expect_molds({{"user-word: 7 late", "7"}, {"user-word: 8 late", "8"}});
}

TEST_F(BootRunnerTest, LibraryBodiesAreLibraryCodeAndLaterCopiesAreNot) {
  boot();
  EXPECT_TRUE(is_library_code(body_of("twice").w2));
  EXPECT_TRUE(is_library_code(value_of("base").w2));
  run("mine: func [x] [x]");
  EXPECT_FALSE(is_library_code(body_of("mine").w2));
  // Copying a library body's buffer gives a buffer without the library-code mark.
  EXPECT_FALSE(is_library_code(copy_series_buffer(body_of("twice").w2)));
}

TEST_F(BootRunnerTest, AModuleThatFailsEndsTheProcessNamingItsPath) {
  static constexpr BootModule kModules[] = {
      {"test/fine.qel", "a: 1\n"},
      {"test/bad.qel", "b: 1 / 0\n"},
  };
  // The boot exits with code 98 and names the failing module. The dot is escaped because the
  // message is matched as a regex.
  EXPECT_EXIT(boot_modules(kModules), ::testing::ExitedWithCode(98), "boot failure in test/bad\\.qel: ");
}

TEST_F(BootRunnerTest, ARoutineOfAnUnknownEntryFailsTheBootAndTheMakerStaysInside) {
  static constexpr BootModule kModules[] = {
      {"test/routines.qel", "is-block: make-routine [v [any-type!] return: [logic!]] \"block?\"\n"},
  };
  boot_modules(kModules);
  // The routine calls the block? entry. make-routine is not visible to scripts after the boot.
  expect_molds({{"reduce [is-block [] is-block 1]", "[true false]"}, {"value? 'make-routine", "false"}});
  static constexpr BootModule kUnknown[] = {{"test/unknown.qel", "r: make-routine [] \"no-such-entry\"\n"}};
  EXPECT_EXIT(boot_modules(kUnknown), ::testing::ExitedWithCode(98),
              "boot failure in test/unknown\\.qel: .*invalid argument: \"no-such-entry\"");
}

TEST_F(BootRunnerTest, AReturnTransparentFunctionLetsReturnsThroughAndUsesNoneItself) {
  static constexpr BootModule kModules[] = {
      {"test/runner.qel", "run-it: return-transparent func [code] [do code]\nalso-it: :run-it\n"},
  };
  boot_modules(kModules);
  EXPECT_TRUE(value_of("run-it").header & kFunctionReturnTransparentFlag);
  // return in a return-transparent body leaves f with 1, and exit leaves f unset. The alias
  // also-it keeps this behaviour. A return-transparent function whose own body returns fails the
  // boot.
  expect_molds({{"f: func [] [run-it [return 1] 2] f", "1"},
                {"f: func [] [also-it [exit] 2] unset? f", "true"},
                {"value? 'return-transparent", "false"}});
  static constexpr BootModule kOwnReturn[] = {
      {"test/own.qel", "r: return-transparent func [x] [if x [return 1] 2]\n"},
  };
  EXPECT_EXIT(boot_modules(kOwnReturn), ::testing::ExitedWithCode(98),
              "boot failure in test/own\\.qel: .*invalid argument");
}

TEST_F(BootRunnerTest, TheEmbeddedLibraryDefinesTheUnitWordsFirst) {
  ASSERT_FALSE(qel_boot_module_paths.empty());
  EXPECT_EQ(qel_boot_module_paths[0], "boot/unit-words-and-routines.qel");
  // The globals none, true and false are set to 0 first. Booting the library then defines them
  // again, so they mold as themselves.
  run("none: true: false: 0");
  boot_linked_library();
  expect_molds({{"reduce [none true false]", "[none true false]"},
                {"reduce [type? none type? true type? false]", "[none! logic! logic!]"}});
}

}  // namespace
}  // namespace qel::testing
