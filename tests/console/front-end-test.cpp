// front-end-test.cpp: which console a run gets, and the runs that cannot have the window: --gui
// refused without GTK, a display GTK cannot open, scripts and piped input on the text console.
#include "console/front-end.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tools/case-driver/child-process.h"

namespace qel {
namespace {

TEST(FrontEndChoice, OptionsScriptsAndInputChooseTheConsole) {
  constexpr BackendKind gtk = BackendKind::gtk, headless = BackendKind::headless, refused = BackendKind::refused;
  struct Row {
    FrontEndFacts facts;
    FrontEnd front_end;
  };
  const Row rows[] = {
      {{.backend = gtk}, FrontEnd::gui},
      {{.backend = gtk, .input_piped = true}, FrontEnd::text},
      {{.script = true, .backend = gtk}, FrontEnd::text},
      {{.cli = true, .backend = gtk}, FrontEnd::text},
      {{.backend = headless}, FrontEnd::text},
      {{.backend = refused}, FrontEnd::text},
      {{.gui = true, .script = true, .backend = gtk, .input_piped = true}, FrontEnd::gui},
      {{.gui = true, .backend = headless}, FrontEnd::gui_refused},
      {{.gui = true, .backend = refused}, FrontEnd::gui_refused},
      {{.cli = true, .gui = true, .backend = gtk}, FrontEnd::text},
  };
  for (const Row& row : rows) {
    const FrontEndFacts& f = row.facts;
    EXPECT_EQ(choose_front_end(f), row.front_end)
        << f.cli << f.gui << f.script << static_cast<int>(f.backend) << f.input_piped;
  }
}

cases::EnvironmentChanges environment(const cases::TemporaryDirectory& home, cases::EnvironmentChanges more) {
  cases::EnvironmentChanges changes = cases::console_test_environment(80, home);
  changes.insert(changes.end(), more.begin(), more.end());
  return changes;
}

// --gui without GTK: one line on stderr, status 1, nothing run.
TEST(FrontEndChoice, GuiRefusedWithoutGtk) {
  cases::TemporaryDirectory home;
  const std::string script = home.path() + "/s.qel";
  std::ofstream(script) << "Qel [] print 42\n";
  struct Row {
    cases::EnvironmentChanges environment;
    const char* line;
  };
  const Row rows[] = {
      {{{"QEL_VIEW", "headless"}, {"DISPLAY", ":0"}}, "qel: --gui needs the GTK back end, and QEL_VIEW is headless\n"},
      {{{"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}},
       "qel: --gui needs a display: DISPLAY and WAYLAND_DISPLAY are not set\n"},
      {{{"QEL_VIEW", "bogus"}}, "qel: --gui: QEL_VIEW is bogus; accepted: headless gtk\n"},
  };
  for (const Row& row : rows) {
    const cases::ChildResult result = cases::run_child({{QEL_BINARY, "--gui", script}, "", environment(home, row.environment)});
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_EQ(result.errors, row.line);
  }
}

// A display GTK cannot open: one line names it, then the text console reads the terminal to its
// end. Piped input never tries the display at all.
TEST(FrontEndChoice, NoDisplayFallsBackToTheTextConsole) {
  cases::TemporaryDirectory home;
  const cases::EnvironmentChanges display{{"DISPLAY", ":65099"}, {"QEL_VIEW", std::nullopt}, {"GDK_BACKEND", "x11"}};
  cases::LiveChild console({{QEL_BINARY}, environment(home, display), true});  // stderr is the terminal too
  ASSERT_TRUE(console.await(">> ")) << console.output();
  console.type("\x04");  // Ctrl+D: the end of input
  EXPECT_EQ(console.finish(), 0);
  EXPECT_EQ(console.output().rfind("qel: no GUI console: GTK cannot start on display :65099; the text console runs\r\n--== Qel", 0), 0u)
      << console.output();

  const cases::ChildResult piped = cases::run_child({{QEL_BINARY}, "1 + 2\n", environment(home, display)});
  EXPECT_EQ(piped.exit_status, 0);
  EXPECT_NE(piped.output.find("== 3"), std::string::npos);
  EXPECT_EQ(piped.errors, "");
}

}  // namespace
}  // namespace qel
