// gtk-start-test.cpp: the GTK back end's start at the GUI's first use: nothing of GTK before it,
// the desktop's font and DPI after it, the errors when it cannot start, the locale GTK sets, the
// ends of a run (Ctrl+C in the loop, the X server gone), and the fatal report's message box.
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "gui/backend/backend-start.h"
#include "runtime/services.h"
#include "tests/gui/gtk-display.h"
#include "tests/gui/gui-fixture.h"

namespace qel::testing {
namespace {

// A wait before the first use only sleeps.
const std::string kFirstUse = R"qel(
wait 0.01
print to logic! find read %/proc/self/maps "libgtk"
system/view/platform/fetch-all-screens
print [system/view/fonts/system system/view/fonts/size to logic! find read %/proc/self/maps "libgtk"]
)qel";

TEST(GtkStart, NothingOfGtkBeforeTheFirstUse) {
  const cases::ChildResult result = run_gtk_script(kFirstUse);
  EXPECT_EQ(result.output, "false\nDejaVu Sans 9 true\n");
  EXPECT_EQ(result.errors, "");
  // headless asked for, or no display: the headless back end's font, and no GTK at all
  for (const cases::EnvironmentChanges& headless :
       {cases::EnvironmentChanges{{"QEL_VIEW", "headless"}}, cases::EnvironmentChanges{{"DISPLAY", std::nullopt}}})
    EXPECT_EQ(run_gtk_script(kFirstUse, headless).output, "false\nDejaVu Sans 10 false\n");
}

// Dark mode is there but for a high-contrast theme.
TEST(GtkStart, DarkModeButForHighContrast) {
  const std::string body = "system/view/platform/fetch-all-screens print system/view/platform/support-dark-mode?";
  EXPECT_EQ(run_gtk_script(body).output, "true\n");
  EXPECT_EQ(run_gtk_script(body, {{"GTK_THEME", "HighContrast"}}).output, "false\n");
}

TEST(GtkStart, NoDisplayOrABadChoiceIsTheScriptsError) {
  const std::string body = R"qel(
print "a"
e: try [show make face! [type: 'window]]
print [e/id mold e/arg2 find e/arg1 "QEL_VIEW=headless"]
)qel";
  const cases::ChildResult result = run_gtk_script(body, {{"DISPLAY", ":65077"}});
  EXPECT_EQ(result.output, "a\nno-display \":65077\" QEL_VIEW=headless runs without one\n");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(run_gtk_script(body, {{"QEL_VIEW", "bogus"}}).output.substr(0, 15), "a\nbad-view-env ");
}

// At 120 DPI (the settings daemon's Xft/DPI, which outranks settings.ini) a logical unit is 1.25
// pixels: the screen measures 1024x640, a base's rectangle and a press's offset scale.
TEST(GtkStart, TheScaleComesFromTheDesktopsDpi) {
  SettingsDaemon settings("Xft/DPI 122880\n");
  ASSERT_TRUE(settings.ready());
  LiveGtkScript script(R"qel(
b/offset: 8x4 b/size: 40x20 b/color: 255.0.0
b/actors: make object! [on-down: func [f e] [print e/offset]]
w/offset: 0x0
show-probe
print [system/view/metrics/dpi system/view/screens/1/size system/view/screens/1/data]
print "ready"
do-events
)qel");
  ASSERT_TRUE(script.child().await("ready")) << script.child().output() << script.child().errors();
  EXPECT_EQ(await_pixel(10, 5, 0xFF0000), 0xFF0000u);
  EXPECT_EQ(screen_pixel(59, 24), 0xFF0000u);
  EXPECT_NE(screen_pixel(60, 25), 0xFF0000u);
  EXPECT_NE(screen_pixel(9, 4), 0xFF0000u);
  run_on_display({"/usr/bin/xdotool", "mousemove", "35", "15", "click", "1"});
  EXPECT_TRUE(script.child().await("(20, 8)")) << script.child().output();
  EXPECT_EQ(script.child().output().substr(0, 21), "120 1024x640 1.25\nrea");
}

// The desktop's font and DPI changing while the program runs: system/view follows.
TEST(GtkStart, TheLookFollowsTheDesktopsSettings) {
  cases::TemporaryDirectory folder;
  const std::string config = folder.path() + "/xsettingsd.conf";
  std::ofstream(config) << "Gtk/FontName \"DejaVu Serif 11\"\n";
  cases::LiveChild settings({{"/usr/bin/xsettingsd", "-c", config}, gtk_environment()});
  ASSERT_TRUE(await_selection("_XSETTINGS_S0"));
  LiveGtkScript script(R"qel(
look: does [print [system/view/fonts/system system/view/fonts/size system/view/metrics/dpi]]
system/view/platform/fetch-all-screens look print "ready"
pump-until [system/view/metrics/dpi = 144] look
)qel");
  ASSERT_TRUE(script.child().await("ready")) << script.child().errors();
  std::ofstream(config) << "Gtk/FontName \"DejaVu Sans Mono 12\"\nXft/DPI 147456\n";
  settings.send_signal(SIGHUP);  // it reads its file again
  EXPECT_EQ(script.child().finish(), 0);
  EXPECT_EQ(script.child().output(), "DejaVu Serif 11 96\nready\nDejaVu Sans Mono 12 144\n");
}

// GTK sets the process's locale from LANG (here one with a decimal comma, which the process then
// maps); numbers are read and written the language's way all the same.
TEST(GtkStart, NumbersIgnoreTheLocale) {
  cases::TemporaryDirectory locales;
  const cases::ChildRun make_locale{
      {"/usr/bin/localedef", "-i", "de_DE", "-f", "ISO-8859-1", locales.path() + "/de_DE"}, "", {}};
  ASSERT_EQ(cases::run_child(make_locale).exit_status, 0);
  EXPECT_EQ(run_gtk_script("show-probe\nprint form 0.5\nprint load \"1.25\"\n"
                           "print to logic! find read %/proc/self/maps \"de_DE/LC_NUMERIC\"",
                           {{"LOCPATH", locales.path()}, {"LANG", "de_DE"}, {"LC_ALL", std::nullopt}})
                .output,
            "0.5\n1.25\ntrue\n");
}

// Ctrl+C ends the run with 130, whether it comes while the loop waits or while a handler runs
// outside do-safe (a plain awake: the halt goes through the call into the language, and on once
// GTK's pass returned).
TEST(GtkStart, CtrlCEndsAWaitingLoopOrAHandler) {
  const std::string kPlainAwake = "system/view/awake: func [e] [none]\n";
  LiveGtkScript waiting(kPlainAwake + "show-probe\nprint \"waiting\"\ndo-events\nprint \"after\"");
  ASSERT_TRUE(waiting.child().await("waiting"));
  waiting.child().send_signal(SIGINT);
  EXPECT_EQ(waiting.child().finish(), 130);
  EXPECT_EQ(waiting.child().output().find("after"), std::string::npos);
  LiveGtkScript busy(kPlainAwake + "show-probe\nprint \"waiting\"\n"
                     "system/view/awake: func [e] [write %/dev/stdout \"busy^/\" forever [append copy [] 1]]\n"
                     "send-event/no-wait make event! [type: 'key face: b key: #\"a\"]\ndo-events\nprint \"after\"");
  ASSERT_TRUE(busy.child().await("busy"));
  busy.child().send_signal(SIGINT);
  EXPECT_EQ(busy.child().finish(), 130);
  EXPECT_EQ(busy.child().output().find("after"), std::string::npos);
}

// Ctrl+C while a handler runs ends the handler's loop and, as when the loop waits, the script.
TEST(GtkStart, CtrlCInAHandlerEndsTheScript) {
  LiveGtkScript script(
      "show-probe\nw/actors: make object! [on-key: func [f e] [print \"handling\" wait 30]]\n"
      "send-event/no-wait make event! [type: 'key face: w key: #\"k\"]\ndo-events\nprint \"after\"");
  ASSERT_TRUE(script.child().await("handling"));
  script.child().send_signal(SIGINT);
  EXPECT_EQ(script.child().finish(), 130);
  EXPECT_EQ(script.child().output().find("after"), std::string::npos);
}

// The X server going away under an open window ends the program with a message, not a hang.
TEST(GtkStart, TheServerGoneEndsTheRun) {
  cases::XvfbServer own;
  ASSERT_TRUE(own.start());
  LiveGtkScript script("show-probe\nprint \"waiting\"\ndo-events", {{"DISPLAY", own.display()}});
  ASSERT_TRUE(script.child().await("waiting"));
  own.stop();
  const int status = script.child().finish();
  EXPECT_GT(status, 0);
  EXPECT_LT(status, 128);  // an exit, not a signal
  EXPECT_EQ(script.child().errors(), "*** View Error: the connection to the display " + own.display() + " was lost\n");
}

// The process's clock ticks (user and system, a hundred a second) from /proc/PID/stat.
long cpu_ticks(const std::string& pid) {
  const std::string stat = read_file("/proc/" + pid + "/stat");
  std::istringstream fields(stat.substr(stat.rfind(") ") + 2));
  std::string field;
  long ticks = 0;
  for (int number = 3; fields >> field && number <= 15; ++number)
    if (number >= 14) ticks += std::stol(field);
  return ticks;
}

// A waiting loop with nothing to do sleeps: over 1.5 seconds it uses a small part of a core (a
// loop that woke itself on every pass took over half of one).
TEST(GtkStart, AnIdleLoopSleeps) {
  LiveGtkScript script("show-probe\nprint [\"pid\" first split read %/proc/self/stat \" \"]\ndo-events");
  ASSERT_TRUE(script.child().await("pid "));
  ASSERT_TRUE(script.child().await("\n"));
  const std::string& output = script.child().output();
  const std::string pid = std::to_string(std::stol(output.substr(output.find("pid ") + 4)));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the loop takes the first wait
  const long before = cpu_ticks(pid);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  EXPECT_LT(cpu_ticks(pid) - before, 20);
  script.child().send_signal(SIGINT);
  EXPECT_EQ(script.child().finish(), 130);
}

// The fatal report's message box: a modal error box titled with the caption, closed by Return.
class GtkInProcess : public GuiTest {
 protected:
  GtkInProcess() : GuiTest(in_process_environment()) {}
  static std::vector<std::pair<std::string, std::optional<std::string>>> in_process_environment() {
    std::vector<std::pair<std::string, std::optional<std::string>>> environment;
    for (const auto& [name, value] : gtk_environment()) environment.emplace_back(name, value);
    return environment;
  }
};

TEST_F(GtkInProcess, TheMessageBoxWaitsForItsAnswer) {
  ASSERT_EQ(eval_mold("do \"length? system/view/platform/fetch-all-screens\""), "4");
  // Return until the box has returned (a key that comes before the box takes its focus is lost),
  // a second apart; should it stay for 20 seconds, a close request ends it, so that the test fails
  // instead of hanging.
  std::atomic<bool> returned = false, answered = true;
  std::thread answer([&] {
    using Clock = std::chrono::steady_clock;
    const auto deadline = Clock::now() + std::chrono::seconds(20);
    while (!returned && Clock::now() < deadline) {
      run_on_display({"/usr/bin/xdotool", "search", "--sync", "--name", "^Fatal caption$", "windowfocus", "--sync",
                      "key", "Return"});
      for (const auto next = Clock::now() + std::chrono::seconds(1); !returned && Clock::now() < next;)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (!returned) {
      answered = false;
      run_on_display({QEL_CLOSE_REQUEST, "Fatal caption"});
    }
  });
  services().show_message_box("Fatal caption", "*** Runtime Error 94: out of memory");
  returned = true;
  answer.join();
  EXPECT_TRUE(answered);
}

}  // namespace
}  // namespace qel::testing
