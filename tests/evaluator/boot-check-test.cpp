// boot-check-test.cpp: the boot check over the embedded library and over modules that break
// its rules.
#include "eval-fixture.h"

#include <fstream>
#include <sstream>

#include "boot/boot-check.h"
#include "boot/boot-runner.h"

namespace qel::testing {
namespace {

// Reads boot/unset-words from the source tree and hands its whole text to allow_list_words. That
// function keeps one word a line, as AllowListsAreOneWordALine checks.
std::vector<std::string> allow_list() {
  std::ifstream file(QEL_SOURCE_DIR "/boot/unset-words");
  std::ostringstream text;
  text << file.rdbuf();
  return allow_list_words(text.str());
}

class BootCheckTest : public EvalTest {
  // Every module of the linked library, the groups' too, in the order the manifests list them.
  void boot_library() override {
    decode_linked_boot_image();
    run_library_boot(recorded_boot_plan(), BootMode::eager);
  }
};

TEST_F(BootCheckTest, TheEmbeddedLibraryPasses) {
  const std::string manifests[] = {QEL_SOURCE_DIR "/boot/manifest", QEL_SOURCE_DIR "/gui/manifest",
                                   QEL_SOURCE_DIR "/console/manifest"};
  // Reads every module the three manifests list, paths relative to QEL_SOURCE_DIR. The boot check
  // over them, with the allow list, must report nothing.
  const BootSources sources = read_boot_sources(QEL_SOURCE_DIR, manifests);
  EXPECT_EQ(boot_check(sources.modules(), allow_list()), std::vector<std::string>{});
}

// f's a, c and d are its arguments and locals, so they are not reported. spectre is on the allow
// list. A get-word (phantom), a word in a nested block (inner) and a path head (spirit) are each
// reported. The plain block h is not checked. wraith is reported under the object's method m.
// ghoul, inside a function made within n, is reported under n.
TEST_F(BootCheckTest, AnUndefinedWordInLibraryCodeIsNamedWithItsDefinition) {
  static constexpr BootModule kModules[] = {
      {"test/words.qel",
       "f: func [a /b c /local d] [d: a + c ghost add :phantom [inner] spirit/x]\n"
       "g: does [if true [(spectre)]]\nh: [nothing-here]\n"
       "o: make object! [field: 1 m: func [] [field + wraith]]\n"
       "n: func [x] [make object! [k: func [y] [x + y + ghoul]]]\n"},
  };
  boot_modules(kModules);
  const std::vector<std::string> allowed{"spectre"};
  EXPECT_EQ(check_unset_words(module_paths(kModules), allowed),
            (std::vector<std::string>{"test/words.qel: f:: ghost is defined nowhere",
                                      "test/words.qel: f:: phantom is defined nowhere",
                                      "test/words.qel: f:: inner is defined nowhere",
                                      "test/words.qel: f:: spirit is defined nowhere",
                                      "test/words.qel: m:: wraith is defined nowhere",
                                      "test/words.qel: n:: ghoul is defined nowhere"}));
}

TEST_F(BootCheckTest, ARoutineMustNameADeclaredEntry) {
  // Only declared-entry is registered. nope names an entry that is not declared, and inner gives
  // the integer 5 where a name belongs. Each is reported, and fine is not.
  register_routine("declared-entry", [](std::span<const RoutineArgument>) { return RoutineResult{}; });
  static constexpr BootModule kModules[] = {
      {"test/routines.qel",
       "fine: make-routine [] \"declared-entry\"\nnope: make-routine [x] \"no-such-entry\"\n"
       "o: make object! [inner: make-routine [] 5]\n"},
  };
  EXPECT_EQ(check_routine_entries(kModules),
            (std::vector<std::string>{"test/routines.qel: nope:: routine entry \"no-such-entry\" is not declared",
                                      "test/routines.qel: inner:: routine without a C++ entry name"}));
}

TEST_F(BootCheckTest, AllowListsAreOneWordALine) {
  // Lines starting with ";" and blank lines are dropped. Surrounding spaces and CR are trimmed,
  // and a last line without a newline still counts.
  EXPECT_EQ(allow_list_words("; comment\n\n  ask \r\nhalt\n;x\nlast"), (std::vector<std::string>{"ask", "halt", "last"}));
}

}  // namespace
}  // namespace qel::testing
