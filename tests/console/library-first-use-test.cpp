// library-first-use-test.cpp: the library's rarely used modules are built at their first use. A
// script that only prints builds none of them (the boot statistics say so), and each first use
// answers in a fresh process exactly as it does in one that built every module at start-up.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ostream>
#include <string>
#include <string_view>

#include "tests/console/console-run.h"

namespace qel {
namespace {

// How long a child may run before it counts as hung: a boot that builds every group, then a
// search through every global word's value, takes seconds, many more under the torture mode on
// a loaded machine.
constexpr std::chrono::seconds kChildLimit{140};

// The script run in a fresh process, with the boot's statistics on stderr, built lazily or (with
// `eager`) every module at start-up.
cases::ChildResult run_script(const std::string& text, bool eager) {
  const Script script("Qel []\n" + text + "\n");
  const cases::TemporaryDirectory home;
  cases::EnvironmentChanges environment = cases::console_test_environment(80, home);
  environment.emplace_back("QEL_BOOT_STATS", "1");
  environment.emplace_back("QEL_BOOT_EAGER", eager ? std::optional<std::string>("1") : std::nullopt);
  return cases::run_child({{QEL_BINARY, script.path}, "", environment, kChildLimit});
}

TEST(LibraryFirstUse, AScriptThatOnlyPrintsBuildsNoGroup) {
  const cases::ChildResult run = run_script("print \"hi\"", false);
  EXPECT_EQ(run.output, "hi\n");
  EXPECT_NE(run.errors.find("; on first use: download-cache, reactivity, url-schemes, preprocessor, tools, gui, help\n"), std::string::npos) << run.errors;
  EXPECT_EQ(run.errors.find("built on first use"), std::string::npos) << run.errors;
}

// Each first use, and the group it builds (none: it builds nothing).
struct FirstUse {
  const char* code;
  const char* builds;
};

// A first use in a fresh process answers as in one that built every group at start-up, and
// builds the group named. Each first use is a test of its own, so that none takes long, even
// under the torture mode on a loaded machine.
class FirstUseInAFreshProcess : public ::testing::TestWithParam<FirstUse> {};

TEST_P(FirstUseInAFreshProcess, AnswersAsAnEagerBoot) {
  const FirstUse& use = GetParam();
  const cases::ChildResult lazy = run_script(use.code, false);
  const cases::ChildResult eager = run_script(use.code, true);
  EXPECT_FALSE(lazy.timed_out || eager.timed_out) << use.code;
  EXPECT_EQ(lazy.output, eager.output) << use.code;
  EXPECT_EQ(lazy.exit_status, eager.exit_status) << use.code;
  const std::string_view builds = use.builds;
  EXPECT_EQ(lazy.errors.find("built on first use") != std::string::npos, builds != "none") << use.code;
  if (builds != "none") {
    EXPECT_NE(lazy.errors.find(std::string(builds) + " built on first use"), std::string::npos) << use.code << "\n"
                                                                                                  << lazy.errors;
  }
}

void PrintTo(const FirstUse& use, std::ostream* out) { *out << use.code; }

// A row is named by the group it builds and its place in its table.
std::string first_use_name(const ::testing::TestParamInfo<FirstUse>& info) {
  std::string name = std::string(info.param.builds) + "_" + std::to_string(info.index + 1);
  std::replace(name.begin(), name.end(), '-', '_');
  return name;
}

// The GUI engine's and the GUI console's words and fields.
constexpr FirstUse kGuiFirstUses[] = {
    {"w: view/no-wait [button \"OK\"] print [w/type w/pane/1/type w/pane/1/text w/size] unview", "gui"},
    {"l: layout [text \"hi\" button \"OK\"] print [l/type length? l/pane l/pane/1/size l/pane/2/offset]", "gui"},
    {"help view", "help"},
    {"probe system/view", "gui"},
    {"source layout", "gui"},
    {"print [value? 'draw mold spec-of :draw]", "gui"},
    {"probe draw 4x2 [pen red line 0x0 3x1]", "gui"},
    {"probe words-of system/view/VID", "gui"},
    {"view: 1 print [view value? 'layout type? get in system 'view]", "gui"},
    {"unset 'layout print [value? 'layout length? system/view/handlers]", "gui"},
    {"print [length? words-of system/words checksum mold words-of system/words 'sha1]", "none"},
};

INSTANTIATE_TEST_SUITE_P(Gui, FirstUseInAFreshProcess, ::testing::ValuesIn(kGuiFirstUses), first_use_name);

// The other groups, and the searches that read every global word's value.
constexpr FirstUse kOtherFirstUses[] = {
    {"r: make reactor! [a: 1] react [print [\"a is\" r/a]] r/a: 5 probe r", "reactivity"},
    {"probe system/tools/tracers/mold-size", "tools"},
    {"what/with \"request-\"", "gui"},
    {"probe preprocessor/exec", "preprocessor"},
    {"probe decode-url http://user@host:8080/a/b%2Fc?q#f", "url-schemes"},
    {"print exists-thru? http://example.com/x", "download-cache"},
    {"#if 1 < 2 [print \"on\"] probe expand-directives [#if false [a] b]", "preprocessor"},
};

INSTANTIATE_TEST_SUITE_P(OtherGroups, FirstUseInAFreshProcess, ::testing::ValuesIn(kOtherFirstUses), first_use_name);

}  // namespace
}  // namespace qel
