// command-line-test.cpp: the options the qel program answers itself (--help, --version) before
// anything is built, and the note for an option nothing takes.
#include <gtest/gtest.h>

#include "tests/console/console-run.h"

namespace qel {
namespace {

using cases::ChildResult;

// Runs qel with the boot's timings asked for: a run that builds the library writes them to
// standard error, one that answers before it writes nothing there.
ChildResult run_with_boot_stats(std::vector<std::string> arguments, std::string input = "") {
  cases::TemporaryDirectory home;
  cases::EnvironmentChanges environment = cases::console_test_environment(80, home);
  environment.push_back({"QEL_BOOT_STATS", "1"});
  arguments.insert(arguments.begin(), QEL_BINARY);
  return cases::run_child({arguments, std::move(input), environment});
}

// --help names every form, the options, the back end's variable and where the settings live;
// it and --version answer from among the options (after --catch too), never from a script's
// arguments, and build nothing: the boot's timings never show.
TEST(CommandLine, HelpAndVersionAnswerBeforeTheLibraryIsBuilt) {
  ChildResult help = run_with_boot_stats({"--help"});
  EXPECT_EQ(help.exit_status, 0);
  EXPECT_EQ(help.errors, "");
  for (const char* mentioned : {"qel script.qel [args]", "qel --cli", "--gui", "--catch", "qel -- ", "--version",
                                "QEL_VIEW", "qel/Qel-Console/console-cfg.qel"})
    EXPECT_NE(help.output.find(mentioned), std::string::npos) << mentioned;

  ChildResult version = run_with_boot_stats({"--catch", "--version", "--help"});
  EXPECT_EQ(version.exit_status, 0);
  EXPECT_EQ(version.errors, "");
  // One line, opening with what system/version and system/build tell a running program.
  ChildResult told = run_qel({}, "prin rejoin [\"Qel \" system/version \", built \" system/build/date \" UTC\"] quit\n");
  const std::string opening = told.output.substr(told.output.rfind('\n') + 1);
  ASSERT_NE(opening.find(", built "), std::string::npos) << told.output;
  EXPECT_EQ(version.output.rfind(opening, 0), 0u) << version.output << opening;
  EXPECT_EQ(version.output.find('\n'), version.output.size() - 1) << version.output;
}

// After the script's name --help is the script's; after "--" it is the script's name.
TEST(CommandLine, HelpAfterTheScriptsNameIsTheScripts) {
  Script script("Qel [] print mold system/options/args");
  ChildResult result = run_qel({script.path, "--help"}, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "[\"--help\"]\n");
  result = run_qel({"--", "--help"}, "");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_EQ(result.output.find("Usage"), std::string::npos);
}

// An option nothing takes is named on standard error, one line each, and the run goes on as
// without it.
TEST(CommandLine, AnOptionNothingTakesIsNamedAndSkipped) {
  Script script("Qel [] print mold system/options/args");
  ChildResult result = run_qel({"--frob", "--cli", "--x=1", script.path, "--y"}, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "[\"--y\"]\n");
  EXPECT_EQ(result.errors,
            "qel: no such option: --frob (ignored; qel --help lists them)\n"
            "qel: no such option: --x=1 (ignored; qel --help lists them)\n");
  result = run_qel({"--frob"}, "1 + 2\n");
  EXPECT_NE(result.output.find(">> 1 + 2\n== 3\n"), std::string::npos) << result.output;
}

}  // namespace
}  // namespace qel
