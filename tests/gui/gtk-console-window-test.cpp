// gtk-console-window-test.cpp: the GUI console as its launch starts it on GTK (`qel` on a terminal,
// `qel --gui script`), each run with a cache folder of its own: lines typed and evaluated, scripts
// that keep the window, the settings file loaded, repaired, applied and saved when the console
// quits, files it must leave alone, the settings dialog, the menus, the caret's blink from GTK's
// settings, the input line kept in view through a zoom, and the window's close and keys.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <random>
#include <regex>
#include <sstream>
#include <thread>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

unsigned mode_of(const std::string& path) {
  struct stat status{};
  return ::stat(path.c_str(), &status) == 0 ? status.st_mode & 0777 : 0;
}

// Types the lines into the window that has the keyboard, each ended by Return.
void type_lines(std::initializer_list<const char*> lines) {
  for (const char* line : lines) {
    run_on_display({"/usr/bin/xdotool", "type", "--delay", "5", line});
    run_on_display({"/usr/bin/xdotool", "key", "Return"});
  }
}

// Waits up to 30 seconds for the file to exist.
bool await_file(const std::string& path) {
  return await_condition([&] { return std::filesystem::exists(path); });
}

// The window's place and size as the X server has them: "X,Y WIDTHxHEIGHT".
std::string console_geometry() {
  return run_on_display({"/bin/sh", "-c",
                         "eval $(xdotool search --onlyvisible --name '^Qel Console$' getwindowgeometry --shell); "
                         "echo $X,$Y ${WIDTH}x$HEIGHT"})
      .output;
}

// The titles of the console's menu bar, in pixels from the window's left edge (the test's font).
enum MenuTitle { kFileMenu = 19, kOptionsMenu = 70, kHelpMenu = 137 };
enum class MenuItem { first, last };

// Picks an item of the console's menu bar as a user does: a click on the title, then, once its
// menu is on the screen (an untitled window named after the program), a click on its first or
// last item.
void pick_from_menu(MenuTitle title, MenuItem item) {
  const std::string item_y = item == MenuItem::first ? "$((Y+14))" : "$((Y+HEIGHT-12))";
  const std::string script =
      "eval $(xdotool search --onlyvisible --name '^Qel Console$' getwindowgeometry --shell); "
      "xdotool mousemove $((X+" + std::to_string(title) + ")) $((Y+12)) click 1; "
      "eval $(xdotool search --sync --onlyvisible --name '^qel$' getwindowgeometry --shell); "
      "xdotool mousemove $((X+20)) " + item_y + " click 1";
  EXPECT_EQ(run_on_display({"/bin/sh", "-c", script}, std::chrono::seconds(60)).exit_status, 0) << script;
}

// A start takes seconds; under the collector's torture mode, which collects the whole heap at
// each safe point while the GUI's library is built, a minute or more on a loaded machine. A run
// to its end is held to the same limit. An end that does not come (a console asking again for
// ever) never comes at all, so its limit only needs to be wide.
const std::chrono::seconds kStartLimit{std::getenv("QEL_GC_TORTURE") ? 240 : 60};
constexpr std::chrono::seconds kEndLimit{60};

const std::string kHeader = "Qel [\n\tPurpose: \"Qel Console Configuration File\"\n]\n\n";

// A console's run with its own cache folder and script folder.
class ConsoleRun {
 public:
  std::string settings() const { return cache_.path() + "/qel/Qel-Console/console-cfg.qel"; }
  std::string settings_dir() const { return cache_.path() + "/qel/Qel-Console"; }
  const std::string& cache() const { return cache_.path(); }

  // The settings file holds the text before the run.
  void write_settings(const std::string& text) const {
    std::filesystem::create_directories(settings_dir());
    std::ofstream(settings(), std::ios::binary) << text;
  }

  // `qel --gui script`: the prelude's helpers, then the body.
  cases::ChildResult run(const std::string& body, const cases::EnvironmentChanges& more = {}) const {
    return cases::run_child({arguments(body), "", environment(more), kStartLimit, scripts_.path()});
  }

  // The same run as a program the test talks to.
  std::unique_ptr<cases::LiveChild> start(const std::string& body) const {
    return std::make_unique<cases::LiveChild>(cases::LiveStart{arguments(body), environment({})});
  }

  // `qel` and the arguments on a terminal, as a user starts it; once its window is mapped (it
  // exists hidden before), the window has the keyboard. Answers whether the window came and
  // painted its first prompt: the console then reads input (a click on a menu before that waits
  // for the start to end, which under a loaded machine may outlast the test's patience).
  bool start_console(std::unique_ptr<cases::LiveChild>& child, std::vector<std::string> arguments = {},
                     cases::EnvironmentChanges more = {}) const {
    arguments.insert(arguments.begin(), QEL_BINARY);
    const std::string painted = cache_.path() + "/prompt-painted";
    std::filesystem::remove(painted);
    more.emplace_back("QEL_TEST_PROMPT_PAINTED", painted);
    child = std::make_unique<cases::LiveChild>(cases::LiveStart{arguments, environment(more), true});
    return run_on_display({"/usr/bin/xdotool", "search", "--sync", "--onlyvisible", "--name", "^Qel Console$",
                           "windowfocus", "--sync"},
                          kStartLimit)
                   .exit_status == 0 &&
           await_file(painted);
  }

  // A script file in the run's folder.
  std::string script(const std::string& text) const {
    const std::string path = scripts_.path() + "/s.qel";
    std::ofstream(path) << text;
    return path;
  }

 private:
  std::vector<std::string> arguments(const std::string& body) const {
    const std::string path = scripts_.path() + "/script.qel";
    std::ofstream(path) << gtk_script_text(body);
    return {QEL_BINARY, "--gui", path};
  }
  cases::EnvironmentChanges environment(const cases::EnvironmentChanges& more) const {
    cases::EnvironmentChanges environment = gtk_environment();
    environment.emplace_back("XDG_CACHE_HOME", cache_.path());
    environment.insert(environment.end(), more.begin(), more.end());
    return environment;
  }

  cases::TemporaryDirectory cache_;
  cases::TemporaryDirectory scripts_;
};

// The console's settings as a script sees them, and the window they were applied to.
const std::string kShowSettings = R"qel(
c: gui-console-ctx
print mold c/cfg
print [c/win/offset c/win/size c/console/font/size c/console/color c/terminal/max-lines none? c/win/menu]
)qel";

TEST(GuiConsoleSettings, FirstStartTakesTheDefaultsAndQuitSavesThem) {
  ConsoleRun console;
  const cases::ChildResult result =
      console.run(kShowSettings + "print system/view/fonts/fixed insert system/console/history \"1 + 2\" quit");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.exit_status, 0);
  std::istringstream lines(result.output);
  std::string cfg, applied, fixed;
  std::getline(lines, cfg);
  std::getline(lines, applied);
  std::getline(lines, fixed);
  EXPECT_EQ(applied, "(200, 200) 640x480 11 252.252.252 10000 false");
  const std::string keys = "win-pos: 200x200 win-size: 640x480 font-name: \"" + fixed +
                           "\" font-size: 11 font-color: 0.0.0 background: 252.252.252 mouse-paste?: false "
                           "menu-bar?: true dark-mode?: no buffer-lines: 10000 history: ";
  EXPECT_EQ(cfg, "[" + keys + "[]]");
  EXPECT_EQ(read_file(console.settings()), kHeader + keys + "[\"1 + 2\"]\n");
  EXPECT_EQ(mode_of(console.settings()), 0600u);
  EXPECT_EQ(mode_of(console.settings_dir()), 0700u);
}

// Values a hand may have written: each that fails its key's rule gets the default, the history
// keeps its strings, unknown keys stay, and a place off the screen centres the window.
TEST(GuiConsoleSettings, BadValuesGetTheirDefaults) {
  struct Case {
    const char* file;
    const char* cfg;
    const char* applied;
  };
  const Case cases[] = {
      {"Qel [] win-pos: -5000x-5000 win-size: 0x0 font-size: \"12\" buffer-lines: 7 history: [1 \"a\" [b]] "
       "font-name: \"\" extra: [x] menu-bar?: 5",
       "[win-pos: -5000x-5000 win-size: 640x480 font-size: 11 buffer-lines: 10000 history: [\"a\"] font-name: "
       "\"Monospace\" extra: [x] menu-bar?: true font-color: 0.0.0 background: 252.252.252 mouse-paste?: false "
       "dark-mode?: no]",
       "(320, 160) 640x480 11 252.252.252 10000 false"},
      {"Qel [] font-size: 300 buffer-lines: \"x\" history: 5 win-size: 5000x5000",
       "[font-size: 11 buffer-lines: 10000 history: [] win-size: 1280x800 win-pos: 200x200 font-name: "
       "\"Monospace\" font-color: 0.0.0 background: 252.252.252 mouse-paste?: false menu-bar?: true dark-mode?: no]",
       "(200, 200) 1280x800 11 252.252.252 10000 false"},
  };
  for (const Case& c : cases) {
    ConsoleRun console;
    console.write_settings(c.file);
    const cases::ChildResult result = console.run("print system/view/fonts/fixed" + kShowSettings + "quit");
    EXPECT_EQ(result.errors, "") << c.file;
    const size_t fixed_end = result.output.find('\n');
    std::string expected = c.cfg;
    expected.replace(expected.find("Monospace"), 9, result.output.substr(0, fixed_end));
    EXPECT_EQ(result.output.substr(fixed_end + 1), expected + "\n" + c.applied + "\n") << c.file;
  }
}

TEST(GuiConsoleSettings, AppliedAtStartAndSavedBack) {
  ConsoleRun console;
  console.write_settings(
      "Qel [] win-pos: 10x20 win-size: 800x600 font-size: 14 background: 0.43.54 buffer-lines: 500 "
      "menu-bar?: false history: [\"b\" \"a\"]");
  const cases::ChildResult result = console.run(kShowSettings + R"qel(
print same? system/console/history c/terminal/history
insert system/console/history "q"
quit
)qel");
  EXPECT_EQ(result.errors, "");
  EXPECT_NE(result.output.find("\n(10, 20) 800x600 14 0.43.54 500 true\ntrue\n"), std::string::npos) << result.output;
  const std::string saved = read_file(console.settings());
  EXPECT_NE(saved.find("win-pos: 10x20 win-size: 800x600 font-size: 14 background: 0.43.54 buffer-lines: 500 "
                       "menu-bar?: false history: [\"q\" \"b\" \"a\"]"),
            std::string::npos)
      << saved;
}

TEST(GuiConsoleSettings, QuitKeepsTheNewest100HistoryLines) {
  ConsoleRun console;
  std::string history;
  for (int k = 150; k >= 1; --k) history += "\"s" + std::to_string(k) + "\" ";
  console.write_settings("Qel [] history: [" + history + "]");
  ASSERT_EQ(console.run("insert system/console/history \"q\" quit").exit_status, 0);
  const std::string saved = read_file(console.settings());
  EXPECT_NE(saved.find("history: [\"q\" \"s150\" \"s149\""), std::string::npos);
  EXPECT_NE(saved.find("\"s53\" \"s52\"]"), std::string::npos) << saved;  // "q" and the newest 99
}

// A file that loads with no header, or not at all (3,000 random bytes among them), is set aside
// under its name with .bad, whole, and the user hears of it once, both names given, on standard
// error and in the window (a line of its own before what the run prints, which standard output
// does not get); the run starts from the defaults and quit writes a fresh file, so the next run
// neither warns nor loses this one's history.
TEST(GuiConsoleSettings, UnloadableFilesAreSetAside) {
  std::mt19937 random(64);
  std::string noise(3000, '\0');
  for (char& byte : noise) byte = static_cast<char>(random());
  for (const std::string& file : {std::string("\x89\x01\xFF[[\x00\xFE", 7), std::string("win-pos: 5x5"),
                                  std::string("Qel none win-pos: 5x5"), noise}) {
    ConsoleRun console;
    console.write_settings(file);
    const std::string lines = console.cache() + "/lines.txt";
    const std::string run = "print length? gui-console-ctx/cfg write %" + lines +
                            " mold gui-console-ctx/terminal/lines insert system/console/history \"kept\" quit";
    const cases::ChildResult result = console.run(run);
    const std::string warning = "*** Warning: the console settings in " + console.settings() +
                                " could not be loaded; the file is kept as " + console.settings() + ".bad";
    EXPECT_EQ(result.exit_status, 0);
    EXPECT_EQ(result.output, "22\n");
    EXPECT_EQ(result.errors, warning + "\n");
    EXPECT_EQ(read_file(lines), "[{" + warning + "} \"22\"]");
    EXPECT_EQ(read_file(console.settings() + ".bad"), file);
    EXPECT_NE(read_file(console.settings()).find("history: [\"kept\"]"), std::string::npos) << read_file(console.settings());
    if (file != noise) continue;
    // the next run: the fresh file, nothing to say
    EXPECT_EQ(console.run(run).errors, "");
    EXPECT_EQ(read_file(lines), "[\"22\"]");
    EXPECT_NE(read_file(console.settings()).find("history: [\"kept\" \"kept\"]"), std::string::npos);
    EXPECT_EQ(read_file(console.settings() + ".bad"), file);
  }
}

// An empty file, or one the text console wrote (its history alone): the defaults, silently, and
// all eleven keys after quit.
TEST(GuiConsoleSettings, EmptyAndTextConsoleFilesTakeTheDefaults) {
  struct Case {
    const char* file;
    const char* history;
  };
  for (const Case& c : {Case{"", "[]"}, Case{"Qel [Purpose: \"Qel Console Configuration File\"]\n\nhistory: [\"x\"]\n",
                                           "[\"x\"]"}}) {
    ConsoleRun console;
    console.write_settings(c.file);
    const cases::ChildResult result = console.run("print mold gui-console-ctx/cfg/history quit");
    EXPECT_EQ(result.errors, "");
    EXPECT_EQ(result.output, std::string(c.history) + "\n");
    const std::string saved = read_file(console.settings());
    size_t keys = 0;
    for (size_t at = saved.find(": "); at != std::string::npos; at = saved.find(": ", at + 1)) ++keys;
    EXPECT_EQ(keys, 12u) << saved;  // Purpose and the eleven
  }
}

// No folder can be made where a file stands: the console starts all the same and quit warns once.
// Without a cache folder at all nothing is saved, silently.
TEST(GuiConsoleSettings, NoCacheFolderStillStarts) {
  ConsoleRun console;
  std::filesystem::create_directories(console.cache());
  std::ofstream(console.cache() + "/qel") << "a file";
  cases::ChildResult result = console.run("print length? gui-console-ctx/cfg quit");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "22\n");
  EXPECT_EQ(result.errors.rfind("*** Warning: ", 0), 0u) << result.errors;
  EXPECT_EQ(std::count(result.errors.begin(), result.errors.end(), '\n'), 1);

  result = console.run("print [length? gui-console-ctx/cfg gui-console-ctx/cfg-path] quit",
                       {{"HOME", std::nullopt}, {"XDG_CACHE_HOME", std::nullopt}});
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "22 none\n");
  EXPECT_EQ(result.errors.find("*** Warning"), std::string::npos) << result.errors;  // fontconfig may grumble
}

// GTK's blink setting is a whole on and off cycle; the caret blinks each half of it, or not at all.
// A settings daemon, where the desktop runs one, outranks the settings file.
TEST(GuiConsoleStart, CaretBlinksAsGtkSays) {
  struct Case {
    const char* setting;  // the settings file's
    const char* daemon;   // the settings daemon's, none when null
    const char* answer;   // the blink time, the console's caret rate and its caret's
  };
  const Case cases[] = {
      {"gtk-cursor-blink=false", nullptr, "-1 none none"},
      {"gtk-cursor-blink-time=1000", nullptr, "500 0:00:00.5 0:00:00.5"},
      {"gtk-cursor-blink=false", "Net/CursorBlink 1\nNet/CursorBlinkTime 1200\n", "600 0:00:00.6 0:00:00.6"},
      {"gtk-cursor-blink-time=1000", "Net/CursorBlink 0\nNet/CursorBlinkTime 1200\n", "-1 none none"},
  };
  for (const Case& c : cases) {
    cases::TemporaryDirectory config;
    std::filesystem::create_directories(config.path() + "/gtk-3.0");
    std::ofstream(config.path() + "/gtk-3.0/settings.ini")
        << read_file(gtk_fixture("settings.ini")) << c.setting << "\n";
    // one daemon at a time: the last one's selection is gone before the next starts
    ASSERT_TRUE(await_condition([] { return !selection_owned("_XSETTINGS_S0"); }));
    std::optional<SettingsDaemon> daemon;
    if (c.daemon) {
      daemon.emplace(c.daemon);
      ASSERT_TRUE(daemon->ready()) << daemon->errors();
    }
    ConsoleRun console;
    const cases::ChildResult result =
        console.run("print [get-caret-blink-time gui-console-ctx/caret-rate gui-console-ctx/caret/rate] quit",
                    {{"XDG_CONFIG_HOME", config.path()}});
    EXPECT_EQ(result.output, std::string(c.answer) + "\n") << c.setting << " " << (c.daemon ? c.daemon : "");
  }
}

// The text's colour gives the caret its colour, opaque: a colour with a transparency of its own
// gives the caret its first three components.
TEST(GuiConsoleStart, TheFontColourColoursTheCaret) {
  ConsoleRun console;
  const cases::ChildResult result = console.run(R"qel(
c: gui-console-ctx
foreach colour [10.20.30 10.20.30.40] [
	c/set-font-color colour
	print [c/console/font/color c/terminal/foreground c/caret-clr c/caret/color]
]
quit
)qel");
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(result.output, "10.20.30 10.20.30 10.20.30.1 10.20.30.1\n10.20.30.40 10.20.30.40 10.20.30.1 10.20.30.1\n");
}

// A close request ends the console as quit does: the settings saved, status 0, whatever a script
// made of quit.
TEST(GuiConsoleWindow, CloseRequestEndsLikeQuit) {
  ConsoleRun console;
  std::unique_ptr<cases::LiveChild> child = console.start(R"qel(
quit: does [print "no"]
insert system/console/history "kept"
gui-console-ctx/win/visible?: true
print "ready"
forever [unless do-events/no-wait [wait 0.01]]
)qel");
  ASSERT_TRUE(child->await("ready", kStartLimit)) << child->errors();
  ASSERT_EQ(run_on_display({QEL_CLOSE_REQUEST, "Qel Console"}).exit_status, 0);
  EXPECT_EQ(child->finish(kEndLimit), 0) << child->errors();
  EXPECT_EQ(child->output().find("no"), std::string::npos);
  EXPECT_NE(read_file(console.settings()).find("history: [\"kept\"]"), std::string::npos);
}

// F12 takes the menu bar away and brings it back, and the settings keep the last choice. (Keys
// typed into the console's window reach it while it reads a line, so F12 is pressed then.)
TEST(GuiConsoleWindow, F12TogglesTheMenuBar) {
  ConsoleRun console;
  std::unique_ptr<cases::LiveChild> child;
  ASSERT_TRUE(console.start_console(child)) << child->output();
  const std::string seen = console.cache() + "/seen";
  for (const char* state : {"{off} none? c/win/menu", "{on} c/win/menu = c/win-menu"}) {
    run_on_display({"/usr/bin/xdotool", "key", "F12"});
    type_lines({("c: gui-console-ctx write/append %" + seen + " append form reduce [c/cfg/menu-bar? " + state + "] newline")
                    .c_str()});
  }
  ASSERT_TRUE(await_condition([&] { return read_file(seen) == "false off true\ntrue on true\n"; })) << read_file(seen);
  type_lines({"q"});
  EXPECT_EQ(child->finish(kEndLimit), 0);
  EXPECT_NE(read_file(console.settings()).find("menu-bar?: true"), std::string::npos);
}

// help on an image shows it in a window of its own and goes on once that closes.
TEST(GuiConsoleWindow, HelpShowsAnImage) {
  ConsoleRun console;
  std::unique_ptr<cases::LiveChild> child = console.start(R"qel(
img: make image! 20x10
print "ready"
help img
print "closed"
quit
)qel");
  ASSERT_TRUE(child->await("ready", kStartLimit)) << child->errors();
  ASSERT_EQ(run_on_display({"/usr/bin/xdotool", "search", "--sync", "--name", "^Qel: untitled$"}).exit_status, 0)
      << child->output() << child->errors();
  ASSERT_EQ(run_on_display({QEL_CLOSE_REQUEST, "Qel: untitled"}).exit_status, 0);
  EXPECT_TRUE(child->await("closed")) << child->output() << child->errors();
  EXPECT_EQ(child->finish(), 0);
}

// The console a user starts: typed lines, their results and the engine's rules for open lines (a
// block typed over two lines keeps its line break, as in the text console, and is one history
// entry), as the terminal's lines hold them; the text is painted on the background below the
// menu bar; q ends it with the settings saved.
TEST(GuiConsole, ReadsTypedLinesAndEndsWithQ) {
  ConsoleRun console;
  std::unique_ptr<cases::LiveChild> child;
  ASSERT_TRUE(console.start_console(child)) << child->output();
  const std::string lines = console.cache() + "/lines.txt";
  const std::string write = "write %" + lines + " mold gui-console-ctx/terminal/lines";
  type_lines({"1 + 2", "prin \"abc\"", "[", "7]", "prin \"x\" ask \"q? \"", "a", write.c_str()});
  ASSERT_TRUE(await_file(lines)) << child->output() << read_file(console.settings());
  EXPECT_EQ(read_file(lines).rfind("[\"--== Qel ", 0), 0u);
  EXPECT_NE(read_file(lines).find(R"(">> 1 + 2" "== 3" {>> prin "abc"} "abc" ">> [" "[    7]" "== [" "    7" "]" {>> prin "x" ask "q? "} "xq? a" {== "a"} {>> write )"),
            std::string::npos)
      << read_file(lines);
  // inside the console's bottom right corner, left of the scroll bar: the background; above the
  // console, the menu bar; in the first rows, text
  EXPECT_EQ(screen_pixel(200 + 640 - 25, 200 + 505 - 3), 0xFCFCFCu);
  EXPECT_NE(screen_pixel(205, 205), 0xFCFCFCu);
  bool text = false;
  for (int x = 200; x < 400 && !text; ++x) text = (screen_pixel(x, 200 + 25 + 8) & 0xFF) < 0x80;
  EXPECT_TRUE(text);
  type_lines({"q"});
  EXPECT_EQ(child->finish(kEndLimit), 0);
  const std::string saved = read_file(console.settings());
  EXPECT_NE(saved.find("history: [\"q\" {" + write + "} \"a\" {prin \"x\" ask \"q? \"} \"[^/7]\" {prin \"abc\"} \"1 + 2\"]"),
            std::string::npos)
      << saved;
}

// F12 leaves the window as large as it was: the console takes the bar's room, or gives it back.
// What q saves brings the window back at the same place and size, with the bar or without it.
TEST(GuiConsole, TheWindowKeepsItsSizeThroughF12AndTheSettings) {
  ConsoleRun console;
  std::string geometry;  // the first start's: 640 wide, the bar above 480 lines of the console
  for (const char* bar_after_f12 : {"false", "true"}) {
    std::unique_ptr<cases::LiveChild> child;
    ASSERT_TRUE(console.start_console(child)) << child->output();
    if (geometry.empty()) geometry = console_geometry();
    EXPECT_EQ(console_geometry(), geometry) << "started with the bar: " << !std::strcmp(bar_after_f12, "false");
    run_on_display({"/usr/bin/xdotool", "key", "F12"});
    const std::string sizes = console.cache() + "/sizes-" + bar_after_f12;
    type_lines({("write %" + sizes + " mold reduce [gui-console-ctx/win/size gui-console-ctx/console/size]").c_str()});
    ASSERT_TRUE(await_file(sizes)) << child->output();
    EXPECT_EQ(console_geometry(), geometry) << bar_after_f12;
    const std::string window_size = geometry.substr(geometry.find(' ') + 1, geometry.size() - geometry.find(' ') - 2);
    const std::string content = std::strcmp(bar_after_f12, "true") == 0 ? "640x480" : window_size;
    EXPECT_EQ(read_file(sizes), "[" + content + " " + content + "]");
    type_lines({"q"});
    EXPECT_EQ(child->finish(kEndLimit), 0);
    const std::string saved = read_file(console.settings());
    EXPECT_NE(saved.find("win-pos: 200x200 win-size: " + content), std::string::npos) << saved;
    EXPECT_NE(saved.find(std::string("menu-bar?: ") + bar_after_f12), std::string::npos) << saved;
  }
  EXPECT_EQ(geometry.rfind("200,200 640x", 0), 0u) << geometry;
}

// A close request ends the console within moments, a command left open or a quit redefined.
TEST(GuiConsole, CloseRequestEndsWhateverIsOpen) {
  for (const char* line : {"[", "quit: does [print \"no\"]"}) {
    ConsoleRun console;
    std::unique_ptr<cases::LiveChild> child;
    ASSERT_TRUE(console.start_console(child)) << child->output();
    type_lines({line});  // the server delivers the keys before the request
    ASSERT_EQ(run_on_display({QEL_CLOSE_REQUEST, "Qel Console"}).exit_status, 0);
    EXPECT_EQ(child->finish(kEndLimit), 0) << line;
    EXPECT_NE(read_file(console.settings()).find("history: ["), std::string::npos);
  }
}

// A script named with --gui: the console stays when the script showed the window (it printed,
// or failed, which prints) or with --catch, and its output is on stdout too; a quiet script ends
// without a window.
TEST(GuiConsole, ScriptsStayWhenTheyShowTheWindow) {
  struct Case {
    std::vector<std::string> options;
    const char* script;
    const char* shown;
  };
  const Case cases[] = {
      {{"--gui"}, "Qel [] print 6 * 7", "42"},
      {{"--gui"}, "Qel [] 1 / 0", "*** Math Error: attempt to divide by zero"},
      {{"--gui"}, "Qel [] return 3", "*** Throw Error: return or exit not in function"},
      {{"--gui", "--catch"}, "Qel [] x: 1", nullptr},
  };
  for (const Case& c : cases) {
    ConsoleRun console;
    std::vector<std::string> arguments = c.options;
    arguments.push_back(console.script(c.script));
    std::unique_ptr<cases::LiveChild> child;
    ASSERT_TRUE(console.start_console(child, arguments)) << c.script << child->output();
    const std::string lines = console.cache() + "/lines.txt";
    type_lines({("write %" + lines + " mold gui-console-ctx/terminal/lines").c_str()});
    ASSERT_TRUE(await_file(lines)) << c.script;
    const std::string shown = read_file(lines);
    if (c.shown) {
      EXPECT_NE(shown.find(c.shown), std::string::npos) << shown;
    }
    EXPECT_NE(shown.find(">> write %"), std::string::npos) << shown;
    type_lines({"q"});
    EXPECT_EQ(child->finish(kEndLimit), 0);
    if (c.shown) {
      EXPECT_NE(child->output().find(c.shown), std::string::npos) << child->output();
    }
  }
  ConsoleRun console;
  const cases::ChildResult quiet =
      cases::run_child({{QEL_BINARY, "--gui", console.script("Qel [] x: 1")}, "", gtk_environment(), std::chrono::seconds(20)});
  EXPECT_EQ(quiet.exit_status, 0);
  EXPECT_EQ(quiet.output, "");
}

// The GUI console's output also goes to standard output, which may fail (full, closed) while the
// window shows everything: the script runs on to its end and the run ends well.
TEST(GuiConsole, AFailingStandardOutputIsNoFailureOfTheWindow) {
  for (const std::string redirect : {"> /dev/full", ">&-"}) {
    ConsoleRun console;
    const std::string written = console.cache() + "/written.txt";
    const std::string script = console.script("Qel [] print append/dup copy \"\" \"x\" 3000 write %" + written + " \"\" quit");
    const cases::ChildResult result = cases::run_child(
        {{"/bin/sh", "-c", "exec \"$0\" \"$@\" " + redirect, QEL_BINARY, "--gui", script}, "", gtk_environment(), kStartLimit});
    EXPECT_EQ(result.exit_status, 0) << redirect << "\n" << result.errors;
    EXPECT_TRUE(std::filesystem::exists(written)) << redirect;
  }
}

// The settings dialog in the desktop's font, small or large: the "Buffer Lines:" label's text
// stays 5 pixels clear of the field that overlaps its face, and a colour field holds the widest
// colour inside the entry's frame and padding (8 pixels); where the fonts leave room, the label
// is 80 wide and the colour fields 90. Each font is a test of its own (each starts a console).
struct DialogFont {
  const char* name;
  const char* font;
  const char* shown;
};

const DialogFont kDialogFonts[] = {{"Small", "DejaVu Sans 7", "[true true 80 90 90]"},
                                   {"Usual", "DejaVu Sans 9", "[true true"},
                                   {"Large", "DejaVu Sans 13", "[true true"}};

class GuiConsoleSettingsFont : public ::testing::TestWithParam<DialogFont> {};

TEST_P(GuiConsoleSettingsFont, TheDialogShowsItsTextsWhole) {
  const DialogFont& c = GetParam();
  cases::TemporaryDirectory config;
  std::filesystem::create_directories(config.path() + "/gtk-3.0");
  std::ofstream(config.path() + "/gtk-3.0/settings.ini") << "[Settings]\ngtk-font-name=" << c.font << "\n";
  ConsoleRun console;
  const cases::ChildResult result = console.run(R"qel(
c: gui-console-ctx
box: c/cfg-dialog
faces: func [face [object!] /local found] [
	found: copy []
	foreach f any [face/pane []] [append append found f faces f]
	found
]
label: colours: none
foreach f faces box [
	if f/text = "Buffer Lines:" [label: f]
	if all [f/type = 'field f/font f/font/name = c/font/name] [append any [colours colours: copy []] f]
]
buffers: second find label/parent/pane label
whole?: true
foreach f colours [whole?: all [whole? f/size/x - 8 >= first size-text/with f "255.255.255"]]
print mold reduce [
	buffers/offset/x - label/offset/x - (first size-text label) >= 5 whole? label/size/x colours/1/size/x colours/2/size/x
]
quit
)qel",
                                                {{"XDG_CONFIG_HOME", config.path()}});
  EXPECT_EQ(result.output.rfind(c.shown, 0), 0u) << c.font << ": " << result.output << result.errors;
}

void PrintTo(const DialogFont& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Fonts, GuiConsoleSettingsFont, ::testing::ValuesIn(kDialogFonts),
                         [](const ::testing::TestParamInfo<DialogFont>& info) { return std::string(info.param.name); });

// One act of a user on the settings dialog, at a point from its corner: a click; a click on a
// button once it lit up under the pointer (a button takes a click only after the pointer entered
// it, and it lights up when it has); or a field's text chosen whole and typed over.
struct DialogAct {
  enum Kind { click, button, retype } kind;
  int x, y;
  const char* typed = nullptr;
};

constexpr DialogAct kDialogOk{DialogAct::button, 106, 271};
constexpr DialogAct kDialogCancel{DialogAct::button, 178, 271};

// The dialog's corner on the screen, once it is mapped and painted (a swatch shows its colour).
std::optional<std::pair<int, int>> await_settings_dialog() {
  const cases::ChildResult place = run_on_display(
      {"/bin/sh", "-c", "eval $(xdotool search --sync --onlyvisible --name '^Settings$' getwindowgeometry --shell); echo $X $Y"},
      kStartLimit);
  int x = 0, y = 0;
  if (std::sscanf(place.output.c_str(), "%d %d", &x, &y) != 2) return std::nullopt;
  if (!await_condition([&] { return screen_pixel(x + 58, y + 40) == 0x002B36u; })) return std::nullopt;
  return std::pair(x, y);
}

void act_on_dialog(std::pair<int, int> corner, const DialogAct& act) {
  const std::string x = std::to_string(corner.first + act.x), y = std::to_string(corner.second + act.y);
  if (act.kind == DialogAct::retype) {
    run_on_display({"/usr/bin/xdotool", "mousemove", x, y, "click", "--repeat", "3", "1"});
    run_on_display({"/usr/bin/xdotool", "type", act.typed});
    return;
  }
  const uint32_t resting = screen_pixel(corner.first + act.x, corner.second + act.y);
  run_on_display({"/usr/bin/xdotool", "mousemove", x, y});
  if (act.kind == DialogAct::button) {
    EXPECT_TRUE(await_condition([&] { return screen_pixel(corner.first + act.x, corner.second + act.y) != resting; }))
        << "the face at " << act.x << "," << act.y << " never lit up under the pointer";
  }
  run_on_display({"/usr/bin/xdotool", "click", "1"});
}

// The settings dialog, clicked as a user clicks it (its place from the X server, its faces where
// its layout puts them): a swatch applies its colour at once, Cancel keeps the settings and puts
// back the colour shown; OK takes a buffer size that passes the settings' rule and refuses one that
// does not, as it refuses a colour field that holds no colour; Dark Mode is stored when it is
// ticked. Each way of closing it is a test of its own (each starts a console), so that none takes
// long, even under the torture mode on a loaded machine.
struct DialogCase {
  const char* name;
  std::vector<DialogAct> acts;
  const char* after;
};

const DialogCase kDialogCases[] = {
    {"SwatchThenCancel", {{DialogAct::click, 58, 40}, kDialogCancel}, "252.252.252 252.252.252 10000 10000 no"},
    {"BufferSizeThenOk", {{DialogAct::retype, 300, 185, "250"}, kDialogOk}, "252.252.252 252.252.252 250 250 no"},
    {"NoNumberNoColourThenOk",
     {{DialogAct::retype, 300, 185, "abc"}, {DialogAct::retype, 300, 40, "#GGGGGG"}, kDialogOk},
     "252.252.252 252.252.252 10000 10000 no"},
    {"DarkModeThenCancel", {{DialogAct::button, 16, 219}, kDialogCancel}, "252.252.252 252.252.252 10000 10000 true"},
};

class GuiConsoleSettingsDialog : public ::testing::TestWithParam<DialogCase> {};

TEST_P(GuiConsoleSettingsDialog, AppliesWhatPassesItsRules) {
  const DialogCase& c = GetParam();
  ConsoleRun console;
  std::unique_ptr<cases::LiveChild> child = console.start(R"qel(
c: gui-console-ctx
print "ready"
c/show-cfg-dialog
print [c/console/color c/cfg/background c/terminal/max-lines c/cfg/buffer-lines c/cfg/dark-mode?]
quit
)qel");
  ASSERT_TRUE(child->await("ready", kStartLimit)) << child->errors();
  const std::optional<std::pair<int, int>> corner = await_settings_dialog();
  ASSERT_TRUE(corner) << c.after << "\n" << child->errors();
  for (const DialogAct& act : c.acts) act_on_dialog(*corner, act);
  EXPECT_TRUE(child->await(c.after, kEndLimit)) << c.after << "\n" << child->output() << child->errors();
  EXPECT_EQ(child->finish(kEndLimit), 0);
}

void PrintTo(const DialogCase& c, std::ostream* out) { *out << c.name; }

INSTANTIATE_TEST_SUITE_P(Acts, GuiConsoleSettingsDialog, ::testing::ValuesIn(kDialogCases),
                         [](const ::testing::TestParamInfo<DialogCase>& info) { return std::string(info.param.name); });

// Colours tried on the settings dialog's swatches (a white background and red text): Cancel puts
// back those the console showed, OK keeps them and stores them; a zoom after either (the font
// measured again, the colours taken from the theme) keeps what is shown, on the screen too. Each
// line: the background and text shown, then the settings' colours, then a pixel of the console's
// empty rows.
TEST(GuiConsoleSettings, CancelPutsTheColoursBackAndOkKeepsThemThroughAZoom) {
  constexpr DialogAct kWhiteBackground{DialogAct::click, 208, 40}, kRedText{DialogAct::click, 88, 108};
  ConsoleRun console;
  const std::string go_on = console.cache() + "/go-on";
  std::unique_ptr<cases::LiveChild> child = console.start(R"qel(
c: gui-console-ctx
print "ready"
round: func [n /local corner] [
	c/show-cfg-dialog
	c/terminal/zoom c/console/font
	corner: c/win/offset + as-pair 300 c/win/size/y - 20
	print [c/console/color c/terminal/foreground c/cfg/background c/cfg/font-color "at" to integer! corner/x to integer! corner/y]
	until [wait 0.05 exists? rejoin [%)qel" + go_on + R"qel(- n]]
]
round 1
round 2
quit
)qel");
  ASSERT_TRUE(child->await("ready", kStartLimit)) << child->errors();
  const struct {
    DialogAct close;
    const char* after;
    uint32_t background;
  } rounds[] = {{kDialogCancel, "252.252.252 0.0.0 252.252.252 0.0.0 at ", 0xFCFCFC},
                {kDialogOk, "255.255.255 220.50.47 255.255.255 220.50.47 at ", 0xFFFFFF}};
  int n = 0;
  for (const auto& round : rounds) {
    const std::optional<std::pair<int, int>> corner = await_settings_dialog();
    ASSERT_TRUE(corner) << child->output() << child->errors();
    for (const DialogAct& act : {kWhiteBackground, kRedText, round.close}) act_on_dialog(*corner, act);
    ASSERT_TRUE(child->await(round.after) && child->await("\n")) << round.after << "\n" << child->output();
    const std::string shown = child->output();
    int x = 0, y = 0;
    ASSERT_EQ(std::sscanf(shown.c_str() + shown.rfind(" at ") + 4, "%d %d", &x, &y), 2) << shown;
    EXPECT_EQ(await_pixel(x, y, round.background), round.background) << round.after;
    std::ofstream{go_on + "-" + std::to_string(++n)};
  }
  EXPECT_EQ(child->finish(), 0);
}

// The window's menus (their titles where the bar puts them in the window) and its keys: Help >
// Keyboard Shortcuts lists the fourteen keys and asks again; Alt+O opens the settings; File >
// Quit ends the console as q does.
TEST(GuiConsole, MenusAndKeys) {
  ConsoleRun console;
  std::unique_ptr<cases::LiveChild> child;
  ASSERT_TRUE(console.start_console(child)) << child->output();
  pick_from_menu(kHelpMenu, MenuItem::first);  // Keyboard Shortcuts
  EXPECT_TRUE(child->await("\r\n\r\n\t\tCtrl + C       Copy selected text\r\n")) << child->output();
  EXPECT_TRUE(child->await("\t\tF12            Toggle menu bar\r\n")) << child->output();
  EXPECT_TRUE(child->await("\t\tEscape         Halt the running code\r\n\t\t")) << child->output();
  run_on_display({"/usr/bin/xdotool", "key", "alt+o"});
  const std::optional<std::pair<int, int>> dialog = await_settings_dialog();
  ASSERT_TRUE(dialog);
  act_on_dialog(*dialog, kDialogCancel);
  // the console takes the keyboard back once the dialog is gone (a modal window had disabled it)
  type_lines({"insert system/console/history \"kept\""});
  pick_from_menu(kFileMenu, MenuItem::last);  // Quit
  EXPECT_EQ(child->finish(kEndLimit), 0) << child->output();
  EXPECT_NE(read_file(console.settings()).find("\"kept\""), std::string::npos);
}

// While the console evaluates, Escape in its window and SIGINT halt the evaluation: "(halted)" and
// a new prompt, whether the code waits (the loop runs) or runs away from the loop. What is typed
// meanwhile runs nothing: the next read takes it, as typed ahead, unless an Escape after it
// dropped it. The lines typed before are in the history q saves.
TEST(GuiConsole, EscapeAndCtrlCHaltTheEvaluation) {
  ConsoleRun console;
  std::unique_ptr<cases::LiveChild> child;
  ASSERT_TRUE(console.start_console(child)) << child->output();
  const std::string started = console.cache() + "/started";
  enum Stop { escape, sigint };
  const struct {
    const char* code;
    Stop stop;
  } rows[] = {{"wait 100", escape}, {"forever []", escape}, {"forever []", sigint}, {"wait 100", sigint}};
  for (const auto& row : rows) {
    std::filesystem::remove(started);
    const std::string line = "write %" + started + " {} " + row.code;
    type_lines({line.c_str()});
    ASSERT_TRUE(await_file(started)) << row.code;
    if (row.stop == escape) {
      type_lines({"print {typed ahead}"});
      run_on_display({"/usr/bin/xdotool", "key", "Escape"});
    } else {
      child->send_signal(SIGINT);
    }
    EXPECT_TRUE(child->await("(halted)\r\n", kEndLimit)) << row.code << child->output();
  }
  // a line typed while a wait lasts runs after it
  const std::string waited = console.cache() + "/waited";
  type_lines({("wait 2 write %" + waited + " {}").c_str(), ("print [{ran} exists? %" + waited + "]").c_str()});
  EXPECT_TRUE(child->await("ran true\r\n", kEndLimit)) << child->output();
  type_lines({"q"});
  EXPECT_EQ(child->finish(kEndLimit), 0);
  EXPECT_EQ(child->output().find("typed ahead\r\n"), std::string::npos) << child->output();
  const std::string saved = read_file(console.settings());
  const std::string halted = "\"write %" + started + " {} ";  // the same line twice in a row is one entry
  EXPECT_NE(saved.find(halted + "wait 100\" " + halted + "forever []\" " + halted + "wait 100\"]"), std::string::npos)
      << saved;
  EXPECT_EQ(saved.find("typed ahead"), std::string::npos) << saved;
}

// Once a line is read the caret is hidden while the code runs (here a window's button clicked
// inside `view`, after a print), wherever the read left it, and the next read shows it at its
// input: the screen read at the caret's place, the caret kept from blinking and the window
// without its menu bar (so the console's corner is the window's). A timer in a window of its own
// reads the screen a few ticks after the click and after the read, so the console has painted.
TEST(GuiConsole, TheCaretShowsOnlyWhileALineIsRead) {
  ConsoleRun console;
  std::unique_ptr<cases::LiveChild> child;
  ASSERT_TRUE(console.start_console(child)) << child->output();
  const std::string ran = console.cache() + "/ran", asked = console.cache() + "/asked";
  const std::string seen =
      "c: gui-console-ctx c/win/menu: none c/caret-rate: c/caret/rate: none c/caret/color: c/caret-clr "
      "caret-seen: does [reduce [c/caret/visible? pick to-image system/view/screens/1 "
      "(to-pair c/win/offset) + as-pair 1 + to-integer c/caret/offset/x c/caret/offset/y + 3]]";
  const std::string windows =
      "ticks: 0 clicked: none button-win: layout [title \"Button\" button \"hi\" [print \"clicked\" clicked: 0]] "
      "view/no-wait layout [title \"Timer\" base 10x10 rate 10 on-time [if all [clicked 3 = clicked: clicked + 1] [write %" + ran +
      " mold caret-seen clicked: none unview/only button-win] if all [c/terminal/ask? c/focused? exists? %" + ran +
      " 3 = ticks: ticks + 1] [write %" + asked + " mold caret-seen]]] view button-win";
  type_lines({seen.c_str(), windows.c_str()});
  ASSERT_EQ(run_on_display({"/bin/sh", "-c",
                            "eval $(xdotool search --sync --onlyvisible --name '^Button$' getwindowgeometry --shell); "
                            "xdotool mousemove $((X+20)) $((Y+15)) click 1"},
                           kStartLimit)
                .exit_status,
            0);
  ASSERT_TRUE(await_file(ran)) << child->output() << child->errors();
  run_on_display({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^Qel Console$", "windowfocus", "--sync"});
  ASSERT_TRUE(await_file(asked)) << child->output() << child->errors();
  EXPECT_EQ(read_file(ran), "[false 252.252.252.0]");
  EXPECT_EQ(read_file(asked), "[true 1.1.1.0]");
  type_lines({"q"});
  EXPECT_EQ(child->finish(kEndLimit), 0);
}

// The caret's box on the screen (painted pure red) and the rows of text around it, read from the
// console's text area: the window less its scroll bar.
struct CaretView {
  int top = -1, bottom = -1, left = -1;
  bool seen() const { return top >= 0; }
  int row() const { return bottom - top + 1; }
};

bool red(uint32_t pixel) { return (pixel >> 16 & 0xFF) > 200 && (pixel >> 8 & 0xFF) < 60 && (pixel & 0xFF) < 60; }
bool ink(uint32_t pixel) { return (pixel >> 16 & 0xFF) < 128 && (pixel >> 8 & 0xFF) < 128 && (pixel & 0xFF) < 128; }

CaretView caret_in(const ScreenArea& area) {
  CaretView caret;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x)
      if (red(area.at(x, y))) {
        if (!caret.seen()) caret.top = y, caret.left = x;
        caret.bottom = y;
      }
  return caret;
}

// Whether the band of rows from `top` (`height` high) has ink between the columns.
bool inked(const ScreenArea& area, int top, int height, int from_x, int to_x) {
  for (int y = std::max(0, top); y < std::min(area.height(), top + height); ++y)
    for (int x = std::max(0, from_x); x < std::min(area.width(), to_x); ++x)
      if (ink(area.at(x, y))) return true;
  return false;
}

// Whether the area shows the caret at the end of a typed line wrapped onto three rows or more,
// taller than `row_before` (the font was zoomed): text just before the caret and none after it,
// the rows above it full up to the prompt's, and above that a short output line.
bool input_line_in_view(const ScreenArea& area, int row_before) {
  const CaretView caret = caret_in(area);
  if (!caret.seen() || caret.row() <= row_before) return false;
  const int row = caret.row(), full = area.width() * 2 / 3;
  if (!inked(area, caret.top, row, caret.left - 12, caret.left) || inked(area, caret.top, row, caret.left + 3, area.width()))
    return false;
  int rows_above = 0;
  while (inked(area, caret.top - (rows_above + 1) * row, row, full, area.width())) ++rows_above;
  const int prompt_top = caret.top - rows_above * row;
  return rows_above >= 2 && prompt_top - row >= 0 && inked(area, prompt_top, row, 0, 20) &&
         !inked(area, prompt_top - row, row, 60, area.width());
}

// After Ctrl+wheel zooms the font while a line is read, the input line and its caret stay in
// view: a line typed after four notches, wrapping onto a third row, shows whole above the
// area's bottom with its prompt, and the caret (made red and steady) stands only at its end,
// one zoomed row high. The screen is read until it shows so.
TEST(GuiConsole, AZoomKeepsTheInputLineAndItsCaretInView) {
  ConsoleRun console;
  std::unique_ptr<cases::LiveChild> child;
  ASSERT_TRUE(console.start_console(child)) << child->output();
  type_lines({"c: gui-console-ctx c/caret-clr: c/caret/color: 255.0.0 c/caret-rate: c/caret/rate: none repeat i 40 [print i]"});
  ASSERT_TRUE(child->await("40\r\n", kEndLimit)) << child->output();
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_EQ(std::sscanf(console_geometry().c_str(), "%d,%d %dx%d", &x, &y, &width, &height), 4);
  const auto text_area = [&] { return ScreenArea(x, y, width - 20, height); };
  int row_before = 0;
  ASSERT_TRUE(await_condition([&] { return (row_before = caret_in(text_area()).row()) > 1; }));
  run_on_display({"/usr/bin/xdotool", "mousemove", std::to_string(x + width / 2), std::to_string(y + height / 2),
                  "keydown", "ctrl", "click", "4", "click", "4", "click", "4", "click", "4", "keyup", "ctrl"});
  std::string words = "abcd";
  for (int k = 0; k < 33; ++k) words += " abcd";
  run_on_display({"/usr/bin/xdotool", "type", "--delay", "5", words});
  EXPECT_TRUE(await_condition([&] { return input_line_in_view(text_area(), row_before); }));
  run_on_display({"/usr/bin/xdotool", "key", "Escape"});
  type_lines({"q"});
  EXPECT_EQ(child->finish(kEndLimit), 0);
}

// Code that keeps the event loop from running (a long loop, forever) leaves no caret on the
// screen: the caret is hidden there before the code starts, not at the loop's next pass. The
// caret (made red and steady) shows while a line is read, the screen is read five times over a
// second while the code runs, then Escape or SIGINT halts it and the caret shows again.
TEST(GuiConsole, NoCaretShowsWhileCodeKeepsTheLoopFromRunning) {
  ConsoleRun console;
  std::unique_ptr<cases::LiveChild> child;
  ASSERT_TRUE(console.start_console(child)) << child->output();
  type_lines({"c: gui-console-ctx c/caret-clr: c/caret/color: 255.0.0 c/caret-rate: c/caret/rate: none"});
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_EQ(std::sscanf(console_geometry().c_str(), "%d,%d %dx%d", &x, &y, &width, &height), 4);
  const auto caret_seen = [&] { return caret_in(ScreenArea(x, y, width - 20, height)).seen(); };
  const std::string started = console.cache() + "/started";
  enum Stop { escape, sigint };
  const struct {
    const char* code;
    Stop stop;
  } rows[] = {{"loop 250000000 [x: 1]", escape}, {"forever []", sigint}};
  for (const auto& row : rows) {
    ASSERT_TRUE(await_condition(caret_seen)) << row.code;
    std::filesystem::remove(started);
    type_lines({("write %" + started + " {} " + row.code).c_str()});
    ASSERT_TRUE(await_file(started)) << row.code;
    for (int look = 0; look < 5; ++look) {
      EXPECT_FALSE(caret_seen()) << row.code << ", look " << look;
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
    }
    if (row.stop == escape)
      run_on_display({"/usr/bin/xdotool", "key", "Escape"});
    else
      child->send_signal(SIGINT);
    EXPECT_TRUE(child->await("(halted)\r\n", kEndLimit)) << row.code << child->output();
  }
  EXPECT_TRUE(await_condition(caret_seen));
  type_lines({"q"});
  EXPECT_EQ(child->finish(kEndLimit), 0);
}

// Output that an actor prints while a line is read stands below the input line until the next
// key moves the input under it; meanwhile the caret stays on the input line. On a cleared screen
// (the window without its menu bar) the line that opened a window of buttons is the first row
// and the input the second; the button is clicked three times and the console's empty area
// once. A timer beside the button writes where the caret face stands (its visibility, its top,
// the row's height) a few ticks after the console has the focus again with the three lines
// printed, and the screen then shows the caret (made red and steady) on the second row alone.
TEST(GuiConsole, OutputWhileALineIsReadLeavesTheCaretOnTheInputLine) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  ConsoleRun console;
  std::unique_ptr<cases::LiveChild> child;
  ASSERT_TRUE(console.start_console(child)) << child->output();
  const std::string placed = console.cache() + "/placed";
  const std::string buttons = "ticks: 0 bw: layout [title \"B\" button \"B\" [print \"B clicked\"] base 10x10 rate 10 on-time [if all "
                              "[c/focused? 5 = length? c/terminal/lines 3 = ticks: ticks + 1] [write %" + placed +
                              " form reduce [c/caret/visible? to-integer c/caret/offset/y c/terminal/line-h]]]]";
  type_lines({"c: gui-console-ctx c/win/menu: none c/caret-clr: c/caret/color: 255.0.0 c/caret-rate: c/caret/rate: none",
              buttons.c_str()});
  run_on_display({"/usr/bin/xdotool", "key", "ctrl+l"});
  type_lines({"view/no-wait bw ()"});
  ScreenRectangle button_window;
  ASSERT_TRUE(await_condition([&] { return (button_window = window_content("B")).found(); })) << child->output();
  for (int click = 0; click < 3; ++click) {
    run_on_display({"/usr/bin/xdotool", "mousemove", std::to_string(button_window.left + 20),
                    std::to_string(button_window.top + 15), "click", "1"});
    ASSERT_TRUE(child->await("B clicked\r\n", kEndLimit)) << click << child->output();
  }
  const ScreenRectangle text = window_content("Qel Console");
  ASSERT_TRUE(text.found());
  run_on_display({"/usr/bin/xdotool", "mousemove", std::to_string(text.left + 300), std::to_string(text.top + 300), "click", "1"});
  bool visible = false;
  int top = -1, row = 0;
  ASSERT_TRUE(await_condition([&] { return bool(std::istringstream(read_file(placed)) >> std::boolalpha >> visible >> top >> row); }))
      << child->output() << child->errors();
  EXPECT_TRUE(visible);
  EXPECT_EQ(top, row) << "the caret face stands in row " << top / row;
  const CaretView caret = caret_in(ScreenArea(text.left, text.top, text.width - 20, text.height));
  EXPECT_TRUE(caret.seen());
  EXPECT_EQ(caret.top / row, 1) << "the screen shows the caret from row " << caret.top / row;
  EXPECT_EQ(caret.bottom / row, 1) << "the screen shows the caret down to row " << caret.bottom / row;
  type_lines({"q"});
  EXPECT_EQ(child->finish(kEndLimit), 0);
}

// What a line prints before it computes away from the loop reaches the screen while the code
// runs, print's output and prin's alike, as the console face's timer would bring it: the screen
// cleared (Ctrl+L) and the window without its menu bar, the line typed is the first row and its
// output the second, read until it shows ink while the code waits for a file the test makes only
// then. The evaluation writes the row's height first.
TEST(GuiConsole, OutputBeforeALongComputationShowsWhileItRuns) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  ConsoleRun console;
  std::unique_ptr<cases::LiveChild> child;
  ASSERT_TRUE(console.start_console(child)) << child->output();
  const std::string started = console.cache() + "/started", done = console.cache() + "/done";
  type_lines({("c: gui-console-ctx c/win/menu: none go: does [write %" + started + " form c/terminal/line-h] hold: does [until [exists? %" +
               done + "]]").c_str()});
  for (const char* output : {"print {AAA}", "prin {AAA}"}) {
    std::filesystem::remove(started);
    std::filesystem::remove(done);
    run_on_display({"/usr/bin/xdotool", "key", "ctrl+l"});
    type_lines({(std::string("go ") + output + " hold").c_str()});
    ASSERT_TRUE(await_file(started)) << output;
    const int row = std::atoi(read_file(started).c_str());
    ASSERT_GT(row, 0) << output;
    const auto second_row_inked = [&] {
      const ScreenRectangle text = window_content("Qel Console");
      return text.found() && shows_text(ScreenArea(text.left, text.top + row, 60, row), 10);
    };
    EXPECT_TRUE(await_condition(second_row_inked)) << output;
    std::ofstream(done) << "";
    EXPECT_TRUE(child->await("== true\r\n", kEndLimit)) << output << child->output();
  }
  type_lines({"q"});
  EXPECT_EQ(child->finish(kEndLimit), 0);
}

// The terminal's on-time failing while code keeps the loop from running, where the flushes of
// the owed output at the halt key's safe points run it ten times a second: its error is printed
// once, the flushes leave on-time be for the rest of the evaluation, and the code runs on.
TEST(GuiConsole, AnOnTimeErrorWhileCodeRunsIsPrintedOnce) {
  ConsoleRun console;
  const cases::ChildResult result = console.run(R"qel(
t: gui-console-ctx/terminal
kept: :t/on-time
broken?: false
t/on-time: does [if broken? [do make error! "on-time broke"] kept]
print "before" broken?: true
started: now/precise until [0:0:1 < difference now/precise started]
broken?: false
print "after" quit
)qel");
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  const std::string& output = result.output;
  EXPECT_EQ(output.rfind("before\n*** User Error: on-time broke\n", 0), 0u) << output;
  EXPECT_EQ(output.find("Error: on-time broke", output.find("Error: on-time broke") + 1), std::string::npos) << output;
  EXPECT_TRUE(output.ends_with("\nafter\n")) << output;
}

// A key that closes a menu of the menu bar, or the context menu, is the menu's, and so is the
// click outside it that closes it: the line half typed goes on where it was.
TEST(GuiConsole, WhatClosesAMenuStaysWithTheMenu) {
  ConsoleRun console;
  std::unique_ptr<cases::LiveChild> child;
  ASSERT_TRUE(console.start_console(child)) << child->output();
  const std::string window = "eval $(xdotool search --onlyvisible --name '^Qel Console$' getwindowgeometry --shell); ";
  const std::string menu_shown = "; xdotool search --sync --onlyvisible --name '^qel$'";
  const std::string bar_menu = window + "xdotool mousemove $((X+" + std::to_string(kFileMenu) + ")) $((Y+12)) click 1" + menu_shown;
  const std::string context_menu = window + "xdotool mousemove $((X+300)) $((Y+300)) click 3" + menu_shown;
  struct Row {
    const char* word;
    std::string opens;
    bool click;  // closed by a click on the input line's start, else by Escape
  };
  for (const Row& row : {Row{"bar", bar_menu, false}, Row{"popup", context_menu, false}, Row{"click", bar_menu, true}}) {
    run_on_display({"/usr/bin/xdotool", "type", "--delay", "5", std::string("print \"") + row.word});
    // the input's row: the lowest that shows the prompt's ink
    int prompt_y = 0;
    ASSERT_TRUE(await_condition([&] {
      for (int y = 200 + 505; y > 225 && !prompt_y; --y)
        for (int x = 200; x < 215 && !prompt_y; ++x)
          if ((screen_pixel(x, y) & 0xFF) < 0x80) prompt_y = y;
      return prompt_y != 0;
    }));
    ASSERT_EQ(run_on_display({"/bin/sh", "-c", row.opens}, std::chrono::seconds(60)).exit_status, 0) << row.word;
    if (row.click) {
      // a click sooner than half a second after the menu opened is GTK's own menu click, not a user's
      run_on_display({"/usr/bin/xdotool", "sleep", "0.6", "mousemove", "202", std::to_string(prompt_y - 3), "click", "1"});
    } else {
      run_on_display({"/usr/bin/xdotool", "key", "Escape"});
    }
    type_lines({"x\""});
    EXPECT_TRUE(child->await(row.word + std::string("x\r\n"))) << row.word << "\n" << child->output();
  }
  EXPECT_EQ(child->output().find("(escape)"), std::string::npos) << child->output();
  type_lines({"q"});
  EXPECT_EQ(child->finish(kEndLimit), 0);
}

// Help > About: a click on each of the box's two links opens it with the desktop's opener (here one
// that notes what it was given), and Close ends the box, the console going on.
TEST(GuiConsole, TheAboutBoxOpensItsLinks) {
  ConsoleRun console;
  const std::string opened = console.cache() + "/opened";
  cases::TemporaryDirectory bin;
  std::ofstream(bin.path() + "/xdg-open") << "#!/bin/sh\nprintf '%s|%s\\n' \"$#\" \"$1\" >> " << opened << "\n";
  std::filesystem::permissions(bin.path() + "/xdg-open", std::filesystem::perms::owner_all);
  std::unique_ptr<cases::LiveChild> child;
  ASSERT_TRUE(console.start_console(child, {}, {{"PATH", bin.path() + ":" + std::getenv("PATH")}})) << child->output();
  pick_from_menu(kHelpMenu, MenuItem::last);
  const std::string about = "eval $(xdotool search --sync --onlyvisible --name '^About$' getwindowgeometry --shell); ";
  const auto lines_opened = [&](long count) {
    return await_condition([&] {
      const std::string text = read_file(opened);
      return std::count(text.begin(), text.end(), '\n') == count;
    });
  };
  ASSERT_EQ(run_on_display({"/bin/sh", "-c", about + "xdotool mousemove $((X+180)) $((Y+240)) click 1"}, kStartLimit).exit_status, 0);
  EXPECT_TRUE(lines_opened(1)) << read_file(opened);
  run_on_display({"/bin/sh", "-c", about + "xdotool mousemove $((X+180)) $((Y+270)) click 1"});
  EXPECT_TRUE(lines_opened(2)) << read_file(opened);
  EXPECT_EQ(read_file(opened), "1|https://qel-lang.org/\n1|https://qel-lang.org/source/\n");
  run_on_display({"/bin/sh", "-c", about + "xdotool mousemove $((X+180)) $((Y+312)) click 1"});
  EXPECT_TRUE(await_condition([] {
    return run_on_display({"/usr/bin/xdotool", "search", "--onlyvisible", "--name", "^About$"}).exit_status != 0;
  }));
  type_lines({"q"});
  EXPECT_EQ(child->finish(kEndLimit), 0) << child->output();
}

// One tick of the console face's timer as the drag test logs it: the terminal's top line, whether
// the left button is up, and the selection when it holds a span.
struct Tick {
  int top = 0;
  bool button_up = true;
  int span[4] = {0, 0, 0, 0};
  bool spanned = false;
};

std::vector<Tick> read_ticks(const std::string& path) {
  std::vector<Tick> ticks;
  std::istringstream lines(read_file(path));
  std::string line;
  while (std::getline(lines, line)) {
    Tick tick;
    char up[8] = {};
    const int read = std::sscanf(line.c_str(), "%d %7s [%d %d %d %d]", &tick.top, up, &tick.span[0], &tick.span[1],
                                 &tick.span[2], &tick.span[3]);
    tick.button_up = std::string(up) == "true";
    tick.spanned = read == 6;
    ticks.push_back(tick);
  }
  return ticks;
}

// A selection dragged past the text's top edge and held there: each tick of the console face's
// timer (the rate the console's launch gives it) scrolls one row towards older lines, and the
// selection's moving end follows onto the new top line while its anchor stays; the release stops
// the scrolling and keeps the selection.
TEST(GuiConsole, DragPastTheTopScrollsAndSelectsUntilRelease) {
  ConsoleRun console;
  const std::string ticks = console.cache() + "/ticks.txt";
  const std::string script = "Qel [] repeat i 100 [print i]\n"
                             "drag-terminal: gui-console-ctx/terminal\n"
                             "console-tick: :gui-console-ctx/console/actors/on-time\n"
                             "gui-console-ctx/console/actors/on-time: func [face [object!] event [event!]] [\n"
                             "\tconsole-tick face event\n"
                             "\twrite/append %" + ticks + " append form reduce [drag-terminal/top drag-terminal/mouse-up? "
                             "mold drag-terminal/selects] newline\n"
                             "\t'done\n]\n";
  std::unique_ptr<cases::LiveChild> child;
  ASSERT_TRUE(console.start_console(child, {"--gui", console.script(script)})) << child->output();
  ASSERT_TRUE(await_condition([&] { return !read_ticks(ticks).empty(); })) << child->output() << child->errors();
  const int first_top = read_ticks(ticks).back().top;
  // pressed in the text, then held 35 pixels above the text area (its top is below the menu bar)
  run_on_display({"/usr/bin/xdotool", "mousemove", "400", "600", "mousedown", "1", "mousemove", "400", "190"});
  ASSERT_TRUE(await_condition([&] {
    const std::vector<Tick> seen = read_ticks(ticks);
    return seen.back().spanned && !seen.back().button_up && seen.back().top <= first_top - 6;
  })) << read_file(ticks);
  run_on_display({"/usr/bin/xdotool", "mouseup", "1"});
  size_t released = 0;
  ASSERT_TRUE(await_condition([&] {
    const std::vector<Tick> seen = read_ticks(ticks);
    released = std::find_if(seen.begin(), seen.end(), [&](const Tick& t) { return t.spanned && t.button_up; }) - seen.begin();
    return seen.size() >= released + 5;
  })) << read_file(ticks);
  const std::vector<Tick> seen = read_ticks(ticks);
  std::vector<Tick> held;
  for (const Tick& tick : seen)
    if (tick.spanned && !tick.button_up) held.push_back(tick);
  ASSERT_GE(held.size(), 5u) << read_file(ticks);
  for (size_t i = 1; i < held.size(); ++i) {
    // after the pointer's moves, one row a tick, the end on the top line, the anchor in place
    if (i >= 2) {
      EXPECT_EQ(held[i].top, held[i - 1].top - 1) << read_file(ticks);
    }
    EXPECT_EQ(held[i].span[2], held[i].top) << read_file(ticks);
    EXPECT_EQ(held[i].span[0], held[0].span[0]);
    EXPECT_EQ(held[i].span[1], held[0].span[1]);
  }
  EXPECT_GT(held[0].span[0], held.back().span[2]);
  for (size_t i = released; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].top, held.back().top) << read_file(ticks);
    EXPECT_TRUE(seen[i].spanned && seen[i].button_up) << read_file(ticks);
  }
  type_lines({"q"});
  EXPECT_EQ(child->finish(kEndLimit), 0);
}

// Options > Choose Font… and File > Run…, their dialogs answered through the test hook: a font
// chosen becomes the console's (fewer columns fit at 14 points than at 11) and is saved by q; a
// dialog cancelled changes nothing, neither the font nor the terminal's lines.
TEST(GuiConsole, ChooseFontAndRunFromTheMenus) {
  ConsoleRun console;
  const std::string replies = console.cache() + "/replies", log = console.cache() + "/log";
  std::ofstream(replies) << "font\tDejaVu Sans Mono 14\ncancel\ncancel\n";
  std::unique_ptr<cases::LiveChild> child;
  ASSERT_TRUE(console.start_console(child, {}, {{"QEL_TEST_DIALOG_REPLY", replies}, {"QEL_TEST_DIALOG_LOG", log}}))
      << child->output();
  const auto dialogs_seen = [&](long count) {
    return await_condition([&] {
      const std::string text = read_file(log);
      return std::count(text.begin(), text.end(), '\n') == count;
    });
  };
  type_lines({"cols-at-11: system/console/size/x"});
  pick_from_menu(kOptionsMenu, MenuItem::first);  // Choose Font…
  ASSERT_TRUE(dialogs_seen(1)) << read_file(log);
  type_lines({"cols-at-14: system/console/size/x"});
  pick_from_menu(kOptionsMenu, MenuItem::first);
  ASSERT_TRUE(dialogs_seen(2)) << read_file(log);
  pick_from_menu(kFileMenu, MenuItem::first);  // Run…
  ASSERT_TRUE(dialogs_seen(3)) << read_file(log);
  const std::string lines = console.cache() + "/lines.txt";
  type_lines({("write %" + lines +
               " mold reduce [gui-console-ctx/console/font/size cols-at-14 < cols-at-11 cols-at-14 = "
               "system/console/size/x gui-console-ctx/terminal/lines]")
                  .c_str()});
  ASSERT_TRUE(await_file(lines)) << child->output();
  const std::string shown = read_file(lines);
  EXPECT_EQ(shown.rfind("[14 true true [", 0), 0u) << shown;
  // the cancelled dialogs left nothing between the second line's result and the next prompt
  EXPECT_TRUE(std::regex_search(shown, std::regex(R"(">> cols-at-14: system/console/size/x" "== \d+" \{>> write %)")))
      << shown;
  const std::string kinds = read_file(log);
  EXPECT_EQ(kinds.rfind("font\t", 0), 0u) << kinds;
  EXPECT_NE(kinds.find("\nfont\t"), std::string::npos) << kinds;
  EXPECT_NE(kinds.find("\nopen\t"), std::string::npos) << kinds;
  type_lines({"q"});
  EXPECT_EQ(child->finish(kEndLimit), 0);
  const std::string saved = read_file(console.settings());
  EXPECT_NE(saved.find("font-size: 14"), std::string::npos) << saved;
}

// A bold font chosen with Options > Choose Font is drawn bold, as the console's font/style says:
// the console's first rows (with the menu bar, the same in both) hold a third more ink than the
// same rows in the regular face at the same size. The settings file keeps its name and size.
TEST(GuiConsole, ABoldFontChosenIsDrawnBold) {
  ConsoleRun console;
  const std::string replies = console.cache() + "/replies", log = console.cache() + "/log";
  std::ofstream(replies) << "font\tDejaVu Sans Mono 13\nfont\tDejaVu Sans Mono Bold 13\n";
  std::unique_ptr<cases::LiveChild> child;
  ASSERT_TRUE(console.start_console(child, {}, {{"QEL_TEST_DIALOG_REPLY", replies}, {"QEL_TEST_DIALOG_LOG", log}}))
      << child->output();
  int x = 0, y = 0, width = 0, height = 0;
  ASSERT_EQ(std::sscanf(console_geometry().c_str(), "%d,%d %dx%d", &x, &y, &width, &height), 4);
  const auto top_ink = [&] {
    const ScreenArea rows(x, y, width - 20, 60);
    int count = 0;
    for (int row = 0; row < rows.height(); ++row)
      for (int column = 0; column < rows.width(); ++column) count += ink(rows.at(column, row));
    return count;
  };
  const auto chosen = [&](int n) {
    pick_from_menu(kOptionsMenu, MenuItem::first);  // Choose Font…
    const std::string shown = console.cache() + "/font-" + std::to_string(n);
    type_lines({("write %" + shown + " mold reduce [gui-console-ctx/font/size gui-console-ctx/font/style]").c_str()});
    EXPECT_TRUE(await_file(shown)) << child->output();
    return read_file(shown);
  };
  EXPECT_EQ(chosen(1), "[13 none]");
  const int regular = top_ink();
  EXPECT_EQ(chosen(2), "[13 bold]");
  EXPECT_TRUE(await_condition([&] { return top_ink() * 3 > regular * 4; })) << regular << " " << top_ink();
  type_lines({"q"});
  EXPECT_EQ(child->finish(kEndLimit), 0);
  const std::string saved = read_file(console.settings());
  EXPECT_NE(saved.find("font-name: \"DejaVu Sans Mono\""), std::string::npos) << saved;
  EXPECT_NE(saved.find("font-size: 13"), std::string::npos) << saved;
  EXPECT_EQ(saved.find("bold"), std::string::npos) << saved;
}

}  // namespace
}  // namespace qel::testing
