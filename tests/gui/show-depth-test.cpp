// show-depth-test.cpp: show over a chain of panes far deeper than the stack takes: a catchable
// stack-overflow, after which the GUI goes on. It runs the program without the collector's
// torture mode: what it checks is the depth, and under torture every level collects.
#include <gtest/gtest.h>

#include "tests/console/console-run.h"

namespace qel {
namespace {

TEST(ShowDepth, AChainTooDeepRunsOutOfStackAndTheGuiGoesOn) {
  cases::TemporaryDirectory home;
  cases::EnvironmentChanges environment = cases::console_test_environment(200, home);
  environment.emplace_back("QEL_VIEW", "headless");
  environment.emplace_back("QEL_GC_TORTURE", std::nullopt);
  const cases::ChildResult result = cases::run_child(
      {{QEL_BINARY, "--cli"},
       "proto: make object! [type: 'panel offset: size: text: image: color: menu: data: none enabled?: visible?: true "
       "selected: flags: options: parent: pane: state: rate: edge: para: font: actors: extra: draw: none] none\n"
       "deep: make face! [type: 'window] f: deep loop 100000 [f/pane: reduce [g: make proto []] f: g] none\n"
       "e: try [show deep] e/id\n"
       "show make face! [type: 'window]\n",
       environment});
  const std::string output = after_banner(result.output);
  EXPECT_NE(output.find("e: try [show deep] e/id\n== stack-overflow\n"), std::string::npos) << output;
  EXPECT_NE(output.find("show make face! [type: 'window]\n== true\n"), std::string::npos) << output;
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
}  // namespace qel
