// backend-start-test.cpp: which back end the environment chooses, and how the GUI starts it: the
// headless one at start-up, GTK (here a double) only at the first use, and the errors when it
// cannot start. Display :1999 is one no server answers: the tests' own servers take the lowest
// free numbers, so a low number could name one of them.
#include "gui/backend/backend-choice.h"

#include <map>

#include "gui/backend-gtk/gtk-start.h"
#include "gui/backend-headless/headless-backend.h"
#include "gui/backend/backend-start.h"
#include "tests/console/console-run.h"
#include "tests/gui/gui-fixture.h"

namespace qel::testing {
namespace {

using Environment = std::map<std::string, std::string>;

BackendChoice choice_in(const Environment& environment) {
  return choose_backend([&](const char* name) -> std::optional<std::string> {
    const auto found = environment.find(name);
    if (found == environment.end()) return std::nullopt;
    return found->second;
  });
}

TEST(BackendChoice, TheEnvironmentPicks) {
  const struct {
    Environment environment;
    BackendKind kind;
  } rows[] = {
      {{}, BackendKind::headless},
      {{{"DISPLAY", ""}}, BackendKind::headless},
      {{{"DISPLAY", ":1999"}}, BackendKind::gtk},
      {{{"WAYLAND_DISPLAY", "wayland-0"}}, BackendKind::gtk},
      {{{"QEL_VIEW", "headless"}, {"DISPLAY", ":1999"}}, BackendKind::headless},
      {{{"QEL_VIEW", "gtk"}}, BackendKind::gtk},
      {{{"QEL_VIEW", ""}, {"DISPLAY", ":1999"}}, BackendKind::gtk},
      {{{"QEL_VIEW", "bogus"}}, BackendKind::refused},
  };
  for (const auto& row : rows) EXPECT_EQ(choice_in(row.environment).kind, row.kind);
  EXPECT_EQ(choice_in({{"QEL_VIEW", "bogus"}}).refused_value, "bogus");
  EXPECT_EQ(choice_in({{"WAYLAND_DISPLAY", "w"}, {"DISPLAY", ":1999"}}).display, ":1999");
}

// A GTK start that counts its calls and fails as a missing module does, or starts the headless
// back end in its place.
int gtk_starts = 0;
void failing_gtk_start() {
  ++gtk_starts;
  start_gtk_module();  // no module beside the tests: view no-display
}
void working_gtk_start() {
  ++gtk_starts;
  install_backend(make_headless_backend());
}

class GtkStart : public GuiTest {
 protected:
  explicit GtkStart(std::vector<std::pair<std::string, std::optional<std::string>>> environment)
      : GuiTest(std::move(environment)) {}
  void SetUp() override {
    GuiTest::SetUp();
    gtk_starts = 0;
    services().gui_init = failing_gtk_start;
  }
  static std::string show_window() { return eval_mold("do \"show make face! [type: 'window]\""); }
};

class OnDisplay : public GtkStart {
 protected:
  OnDisplay() : GtkStart({{"QEL_VIEW", std::nullopt}, {"DISPLAY", ":1999"}, {"WAYLAND_DISPLAY", std::nullopt}}) {}
};

TEST_F(OnDisplay, StartUpLeavesGtkToTheFirstUseWhichTriesEachTime) {
  EXPECT_EQ(eval_mold("do \"system/view/screens\""), "none");
  EXPECT_EQ(gtk_starts, 0);
  EXPECT_EQ(show_window(), "error script/no-display");
  EXPECT_EQ(mold(last_built.args.at(1)), "\":1999\"");
  EXPECT_EQ(show_window(), "error script/no-display");
  EXPECT_EQ(gtk_starts, 2);
  EXPECT_EQ(eval_mold("do \"system/view/screens\""), "none");
  services().gui_init = working_gtk_start;
  EXPECT_EQ(show_window(), "true");
  EXPECT_EQ(eval_mold("do \"length? system/view/screens\""), "1");
  EXPECT_EQ(gtk_starts, 3);
}

class HeadlessAsked : public GtkStart {
 protected:
  HeadlessAsked() : GtkStart({{"QEL_VIEW", "headless"}, {"DISPLAY", ":1999"}, {"WAYLAND_DISPLAY", std::nullopt}}) {}
};

TEST_F(HeadlessAsked, NeverStartsGtk) {
  EXPECT_EQ(eval_mold("do \"length? system/view/screens\""), "1");
  EXPECT_EQ(show_window(), "true");
  EXPECT_EQ(gtk_starts, 0);
}

class GtkAsked : public GtkStart {
 protected:
  GtkAsked() : GtkStart({{"QEL_VIEW", "gtk"}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}}) {}
};

TEST_F(GtkAsked, StartsGtkWithoutADisplay) {
  EXPECT_EQ(show_window(), "error script/no-display");
  EXPECT_EQ(gtk_starts, 1);
}

class BogusAsked : public GtkStart {
 protected:
  BogusAsked() : GtkStart({{"QEL_VIEW", "bogus"}, {"DISPLAY", ":1999"}, {"WAYLAND_DISPLAY", std::nullopt}}) {}
};

TEST_F(BogusAsked, RefusedAtTheFirstUse) {
  EXPECT_EQ(eval_mold("do \"system/view/screens\""), "none");
  EXPECT_EQ(show_window(), "error script/bad-view-env");
  EXPECT_EQ(eval_mold("do \"do-events\""), "error script/bad-view-env");
  EXPECT_EQ(gtk_starts, 0);
}

// The program on a display whose GTK cannot start: silent at start-up, scripts run, and each
// use of the GUI says why it cannot start.
TEST(GtkStartFailure, TheProgramRunsAndTheGuiSaysWhy) {
  cases::TemporaryDirectory home;
  cases::EnvironmentChanges environment = cases::console_test_environment(80, home);
  environment.emplace_back("DISPLAY", ":1999");
  environment.emplace_back("QEL_VIEW", std::nullopt);
  const cases::ChildResult result = cases::run_child(
      {{QEL_BINARY, "--cli"},
       "print 1\nshow make face! [type: 'window]\nshow make face! [type: 'window]\nsystem/view/screens\n",
       environment});
  const std::string refusal =
      "*** Script Error: VIEW - cannot start the GTK back end on display :1999; QEL_VIEW=headless runs without one\n";
  EXPECT_EQ(after_banner(result.output),
            ">> print 1\n1\n>> show make face! [type: 'window]\n" + refusal + "\n>> show make face! [type: 'window]\n" +
                refusal + "\n>> system/view/screens\n== none\n>> ");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
}  // namespace qel::testing
