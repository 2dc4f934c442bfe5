// tools-test.cpp: the tools in a runtime that has the library and no console: without `ask` and
// without system/console the debugger prints its stops, never prompts, and lets the code run on;
// the tools see code that has run compiled as they see it run by the general evaluator.
#include <string>
#include <vector>

#include "eval-fixture.h"

#include "boot/boot-source.h"
#include "evaluator/parse-stacks.h"
#include "runtime/print-hooks.h"
#include "runtime/shortcuts.h"

namespace qel::testing {
namespace {

std::string printed;
void capture(const Cell& text, bool newline) {
  printed += EvalTest::text_of(text);
  if (newline) printed += '\n';
}

class ToolsWithoutConsoleTest : public EvalTest {
 protected:
  // The library's modules alone: the linked image holds the console's too.
  void boot_library() override {
    const std::string manifest = QEL_SOURCE_DIR "/boot/manifest";
    const BootSources sources = read_boot_sources(QEL_SOURCE_DIR, std::span(&manifest, 1));
    boot_modules(sources.modules());
  }
  void SetUp() override {
    EvalTest::SetUp();
    init_parse();  // the tracers' inspector parses
    printed.clear();
    print_hooks_add(capture, nullptr);
  }
  void TearDown() override {
    print_hooks_remove(capture, nullptr);
    EvalTest::TearDown();
  }
};

TEST_F(ToolsWithoutConsoleTest, TheDebuggerPrintsItsStopsAndNeverPrompts) {
  expect_molds({{"value? 'ask", "false"}, {"system/console", "none"}});
  expect_molds({{"debug [x: 1 y: x + 1] reduce [x y]", "[1 2]"}});
  EXPECT_NE(printed.find("-----> EVAL x:\nInput: x: 1 y: x + 1\n"), std::string::npos) << printed;
  EXPECT_NE(printed.find("-----> SET y 2\n"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("debug> "), std::string::npos) << printed;
  // The run ends inactive, with its settings as they were.
  expect_molds({{"values-of system/tools/options/debug", "[false true false false false]"}});
}

// What the tools print of functions and loops whose bodies have run compiled is what they print
// of code the general evaluator alone has run: the same trace lines, raw events, debugger stops
// and profiled calls.
TEST_F(ToolsWithoutConsoleTest, ToolsSeeCompiledCodeAsTheGeneralEvaluatorRunsIt) {
  const char* const defined =
      "f: func [n] [either n < 2 [n] [(f n - 1) + (f n - 2)]] g: func [x /by m] [if by [return x * m] x + 1]"
      " body: [t: t + g t] t: 0 loop 4 [f 4 g 2 g/by 2 3 loop 3 body] t: 0 ";
  // The raw dumper prints stack positions: it runs first, before the library's own functions
  // have run often enough to be compiled themselves.
  const char* const traced[] = {
      "trace/raw [f 2 loop 2 body]",
      "trace/deep [f 3 g/by 2 3]",
      "trace [loop 2 body g 1]",
      "debug [g 2 g/by 2 3]",
      "profile [f 5 g/by 1 2 loop 2 body] remove-each x copy system/tools/profiling [time? x]",
  };
  std::vector<std::string> seen[2];
  for (const bool compiled : {false, true}) {
    // A runtime of its own for each, the library's functions at their first run in both.
    TearDown();
    SetUp();
    compiling_enabled = compiled;
    for (const char* code : traced) {
      printed.clear();
      const std::string value = qel_mold(std::string(defined) + code);
      // The profiler's report prints durations: its table without them is compared instead.
      seen[compiled].push_back(value + (std::string_view(code).starts_with("profile") ? "" : printed));
      EXPECT_FALSE(value.starts_with("error")) << code << " " << value;
    }
    compiling_enabled = true;
  }
  for (size_t i = 0; i < std::size(traced); ++i) EXPECT_EQ(seen[true][i], seen[false][i]) << traced[i];
}

}  // namespace
}  // namespace qel::testing
