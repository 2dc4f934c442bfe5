// gtk-display.cpp: the tests' X server and the runs on it (gtk-display.h).
#include "tests/gui/gtk-display.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

namespace qel::testing {

// Builds the path from QEL_SOURCE_DIR, so "prelude.qel" becomes QEL_SOURCE_DIR followed by
// "/tests/fixtures/gtk/prelude.qel".
std::string gtk_fixture(const char* name) { return std::string(QEL_SOURCE_DIR) + "/tests/fixtures/gtk/" + name; }

// The whole file is read in binary, so bytes such as a Picture's pixels come back unchanged.
std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The newline between them keeps the prelude's last line and the body's first line apart.
std::string gtk_script_text(const std::string& body) { return read_file(gtk_fixture("prelude.qel")) + "\n" + body + "\n"; }

namespace {

// The tests' server and a home with GTK's settings, for the whole test process.
class XServer : public ::testing::Environment {
 public:
  // home_ doubles as the started flag. A failed start is not tried again: later calls return
  // whatever display the server object holds.
  const std::string& display() {
    if (!home_) start();
    return server_.display();
  }
  // Calling display() first makes sure the home folder exists before its path is read.
  const std::string& home() {
    display();
    return home_->path();
  }

  // GoogleTest calls this once after all the process's tests, so one server serves them all.
  void TearDown() override { server_.stop(); }

 private:
  // GTK's settings.ini is copied under config/gtk-3.0 before Xvfb starts. gtk_environment points
  // XDG_CONFIG_HOME at that config folder. A server that will not start is recorded as a test
  // failure, not thrown.
  void start() {
    home_ = std::make_unique<cases::TemporaryDirectory>();
    std::filesystem::create_directories(home_->path() + "/config/gtk-3.0");
    std::filesystem::copy_file(gtk_fixture("settings.ini"), home_->path() + "/config/gtk-3.0/settings.ini");
    if (!server_.start()) ADD_FAILURE() << "Xvfb did not start";
  }

  std::unique_ptr<cases::TemporaryDirectory> home_;
  cases::XvfbServer server_;
};

// Registered during static initialisation. GoogleTest takes ownership of the environment; the
// pointer is kept for the functions below.
XServer* server = static_cast<XServer*>(::testing::AddGlobalTestEnvironment(new XServer));

}  // namespace

const std::string& test_display() { return server->display(); }

cases::EnvironmentChanges gtk_environment() {
  // Asking for home first starts the server, so the display named in DISPLAY exists by the time a
  // child uses it.
  const std::string& home = server->home();
  return {{"DISPLAY", test_display()},
          {"WAYLAND_DISPLAY", std::nullopt},
          {"QEL_VIEW", std::nullopt},
          {"GDK_BACKEND", "x11"},
          {"GTK_THEME", "Adwaita"},
          {"NO_AT_BRIDGE", "1"},
          {"GSETTINGS_BACKEND", "memory"},
          {"G_DEBUG", "fatal-criticals"},
          {"GTK_IM_MODULE", "gtk-im-context-simple"},
          {"FONTCONFIG_FILE", gtk_fixture("fonts.conf")},
          {"HOME", home},
          {"XDG_CONFIG_HOME", home + "/config"},
          {"XDG_CACHE_HOME", home + "/cache"},
          {"COLUMNS", "200"}};
}

namespace {

// The base list is taken by value, so the caller's copy stays unchanged; the test's own changes
// follow the shared ones.
cases::EnvironmentChanges with(cases::EnvironmentChanges environment, const cases::EnvironmentChanges& more) {
  environment.insert(environment.end(), more.begin(), more.end());
  return environment;
}

}  // namespace

cases::ChildResult run_gtk_script(const std::string& body, const cases::EnvironmentChanges& more,
                                  std::chrono::milliseconds limit) {
  // The folder holds script.qel and is handed to the run as its folder. It must outlive run_child,
  // which it does because run_child returns before the function ends.
  cases::TemporaryDirectory folder;
  const std::string path = folder.path() + "/script.qel";
  std::ofstream(path) << gtk_script_text(body);
  cases::ChildRun run{{QEL_BINARY, path}, "", with(gtk_environment(), more), limit, folder.path()};
  return cases::run_child(run);
}

std::chrono::milliseconds long_script_limit() {
  // A torture copy runs much slower, so it gets 270 seconds instead of 100.
  return std::chrono::seconds(cases::under_torture() ? 270 : 100);
}

LiveGtkScript::LiveGtkScript(const std::string& body, const cases::EnvironmentChanges& more)
    : child_([&] {
        const std::string path = folder_.path() + "/script.qel";
        std::ofstream(path) << gtk_script_text(body);
        return cases::LiveStart{{QEL_BINARY, path}, with(gtk_environment(), more)};
      }()) {}

Picture::Picture(const std::string& path, int width, int height) : width_(width), height_(height) {
  const std::string bytes = read_file(path);
  // The file must hold exactly width*height*3 bytes; for example, 2x2 needs 12. Any other size, or
  // a non-positive dimension, leaves the picture empty.
  if (width <= 0 || height <= 0 || bytes.size() != size_t(width) * size_t(height) * 3) return;
  // Each byte is cast through uint8_t so a signed char above 127 is not sign-extended when packed
  // as R<<16|G<<8|B.
  for (size_t k = 0; k < bytes.size(); k += 3)
    pixels_.push_back(uint32_t(uint8_t(bytes[k])) << 16 | uint32_t(uint8_t(bytes[k + 1])) << 8 | uint8_t(bytes[k + 2]));
}

bool colours_differ(uint32_t a, uint32_t b, int tolerance) {
  // With tolerance 99, 0x646464 against black differs, since 100 > 99, while 0x636363 does not.
  for (int shift : {0, 8, 16})
    if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > tolerance) return true;
  return false;
}

// The screen's waits: a paint or a window that never comes. A torture copy on a busy machine may
// take many seconds to paint.
constexpr std::chrono::seconds kScreenLimit{30};

bool await_condition(const std::function<bool()>& holds) {
  const auto deadline = std::chrono::steady_clock::now() + kScreenLimit;
  // The first look happens before any sleep, so a condition that already holds returns at once.
  // After the deadline the last look decides.
  bool held = holds();
  while (!held && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    held = holds();
  }
  return held;
}

bool shows_text(const ScreenArea& area, int least) {
  int ink = 0, ground = 0;
  for (int y = 0; y < area.height(); ++y)
    for (int x = 0; x < area.width(); ++x) {
      const uint32_t pixel = area.at(x, y);
      // Ink is a pixel whose components are each at most 99; ground is one whose components are
      // each at least 200. An unpainted black window has no ground and fails.
      ink += !colours_differ(pixel, 0x000000, 99);
      ground += !colours_differ(pixel, 0xFFFFFF, 55);
    }
  return ink >= least && ground >= least;
}

uint32_t await_pixel(int x, int y, uint32_t colour) {
  const auto deadline = std::chrono::steady_clock::now() + kScreenLimit;
  uint32_t pixel = screen_pixel(x, y);
  // The caller compares the returned pixel with the colour to learn whether the wait succeeded.
  while (pixel != colour && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    pixel = screen_pixel(x, y);
  }
  return pixel;
}

// A window manager or settings daemon may take many seconds to start on a loaded machine.
bool await_selection(const char* selection) {
  const auto deadline = std::chrono::steady_clock::now() + kScreenLimit;
  while (!selection_owned(selection) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  // Ownership is read once more after the loop, so an owner that appears right at the deadline
  // still counts.
  return selection_owned(selection);
}

cases::ChildResult run_on_display(std::vector<std::string> arguments, std::chrono::milliseconds limit) {
  return cases::run_child({std::move(arguments), "", gtk_environment(), limit});
}

ScreenRectangle shown_probe(LiveGtkScript& script) {
  ScreenRectangle content;
  // If "ready" never arrives within 60 seconds, the rectangle stays not found(). The lambda's
  // assignment keeps the last rectangle looked up.
  if (script.child().await("ready\n", std::chrono::seconds(60)))
    await_condition([&] { return (content = window_content("Probe")).found(); });
  return content;
}

std::string face_at(const std::string& spec, int x, int y, int width, int height) {
  // For example, face_at("color: red", 10, 20, 30, 40) gives "make face! [color: red offset: 10x20
  // size: 30x40]".
  return "make face! [" + spec + " offset: " + std::to_string(x) + "x" + std::to_string(y) + " size: " +
         std::to_string(width) + "x" + std::to_string(height) + "]";
}

WindowManager::WindowManager() : manager_({{"/usr/bin/openbox", "--sm-disable"}, gtk_environment()}) {
  // Ready needs both a started process and the WM_S0 selection owned within 30 seconds.
  ready_ = manager_.started() && await_selection("WM_S0");
}

SettingsDaemon::SettingsDaemon(const std::string& configuration) {
  // The configuration is written before the daemon starts, because it is given the file's path
  // with -c.
  std::ofstream(folder_.path() + "/xsettingsd.conf") << configuration;
  daemon_ = std::make_unique<cases::LiveChild>(
      cases::LiveStart{{"/usr/bin/xsettingsd", "-c", folder_.path() + "/xsettingsd.conf"}, gtk_environment()});
  ready_ = daemon_->started() && await_selection("_XSETTINGS_S0");
}

}  // namespace qel::testing
