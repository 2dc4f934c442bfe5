// depth-test.cpp: show and layout over face trees far deeper than the stack takes: a catchable
// stack-overflow, after which the GUI goes on. They run the program without the collector's
// torture mode: what they check is the depth, and under torture every level collects.
#include <gtest/gtest.h>

#include <string>

#include "tests/console/console-run.h"

namespace qel {
namespace {

// The console's transcript of the lines, run headless without torture.
std::string transcript_of(const std::string& lines) {
  cases::TemporaryDirectory home;
  cases::EnvironmentChanges environment = cases::console_test_environment(200, home);
  environment.emplace_back("QEL_VIEW", "headless");
  environment.emplace_back("QEL_GC_TORTURE", std::nullopt);
  const cases::ChildResult result = cases::run_child({{QEL_BINARY, "--cli"}, lines, environment});
  EXPECT_EQ(result.exit_status, 0);
  return after_banner(result.output);
}

TEST(GuiDepth, AChainTooDeepToShowRunsOutOfStackAndTheGuiGoesOn) {
  const std::string output = transcript_of(
      "proto: make object! [type: 'panel offset: size: text: image: color: menu: data: none enabled?: visible?: true "
      "selected: flags: options: parent: pane: state: rate: edge: para: font: actors: extra: draw: none] none\n"
      "deep: make face! [type: 'window] f: deep loop 100000 [f/pane: reduce [g: make proto []] f: g] none\n"
      "e: try [show deep] e/id\n"
      "show make face! [type: 'window]\n");
  EXPECT_NE(output.find("e: try [show deep] e/id\n== stack-overflow\n"), std::string::npos) << output;
  EXPECT_NE(output.find("show make face! [type: 'window]\n== true\n"), std::string::npos) << output;
}

TEST(GuiDepth, PanelsNestedTooDeepToLayOutRunOutOfStackAndLayoutGoesOn) {
  const std::string output = transcript_of(
      "deep: load append/dup append/dup copy \"\" \"panel [\" 10000 \"]\" 10000 none\n"
      "e: try [layout deep] e/id\n"
      "w: layout [panel [base]] length? w/pane\n");
  EXPECT_NE(output.find("e: try [layout deep] e/id\n== stack-overflow\n"), std::string::npos) << output;
  EXPECT_NE(output.find("w: layout [panel [base]] length? w/pane\n== 1\n"), std::string::npos) << output;
}

}  // namespace
}  // namespace qel
