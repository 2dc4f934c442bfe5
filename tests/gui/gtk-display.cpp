// gtk-display.cpp: the tests' X server and the runs on it (gtk-display.h).
#include "tests/gui/gtk-display.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>

namespace qel::testing {

namespace {

std::string fixture(const char* name) { return std::string(QEL_SOURCE_DIR) + "/tests/fixtures/gtk/" + name; }

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Xvfb on a display it picks itself (it writes the number on the descriptor it is given), and a
// home with GTK's settings, for the whole test process.
class XServer : public ::testing::Environment {
 public:
  const std::string& display() {
    if (display_.empty()) start();
    return display_;
  }
  const std::string& home() {
    display();
    return home_->path();
  }

  void TearDown() override {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGTERM);
    ::waitpid(pid_, nullptr, 0);
    pid_ = -1;
  }

 private:
  void start() {
    home_ = std::make_unique<cases::TemporaryDirectory>();
    std::filesystem::create_directories(home_->path() + "/config/gtk-3.0");
    std::filesystem::copy_file(fixture("settings.ini"), home_->path() + "/config/gtk-3.0/settings.ini");
    int pipe_ends[2];
    if (::pipe(pipe_ends) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(pipe_ends[0]);
      const std::string fd = std::to_string(pipe_ends[1]);
      ::execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "1280x800x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipe_ends[1]);
    std::string number;
    pollfd wait_for{pipe_ends[0], POLLIN, 0};
    char c = 0;
    while (::poll(&wait_for, 1, 10000) > 0 && ::read(pipe_ends[0], &c, 1) == 1 && c != '\n') number += c;
    ::close(pipe_ends[0]);
    if (number.empty()) {
      ADD_FAILURE() << "Xvfb did not start";
      return;
    }
    display_ = ":" + number;
  }

  std::unique_ptr<cases::TemporaryDirectory> home_;
  std::string display_;
  pid_t pid_ = -1;
};

XServer* server = static_cast<XServer*>(::testing::AddGlobalTestEnvironment(new XServer));

}  // namespace

const std::string& test_display() { return server->display(); }

cases::EnvironmentChanges gtk_environment() {
  const std::string& home = server->home();
  return {{"DISPLAY", test_display()},
          {"WAYLAND_DISPLAY", std::nullopt},
          {"QEL_VIEW", std::nullopt},
          {"GDK_BACKEND", "x11"},
          {"GTK_THEME", "Adwaita"},
          {"NO_AT_BRIDGE", "1"},
          {"G_DEBUG", "fatal-criticals"},
          {"GTK_IM_MODULE", "gtk-im-context-simple"},
          {"FONTCONFIG_FILE", fixture("fonts.conf")},
          {"HOME", home},
          {"XDG_CONFIG_HOME", home + "/config"},
          {"XDG_CACHE_HOME", home + "/cache"},
          {"COLUMNS", "200"}};
}

namespace {

std::string script_text(const std::string& body) { return read_file(fixture("prelude.qel")) + "\n" + body + "\n"; }

cases::EnvironmentChanges with(cases::EnvironmentChanges environment, const cases::EnvironmentChanges& more) {
  environment.insert(environment.end(), more.begin(), more.end());
  return environment;
}

}  // namespace

cases::ChildResult run_gtk_script(const std::string& body, const cases::EnvironmentChanges& more,
                                  std::chrono::milliseconds limit) {
  cases::TemporaryDirectory folder;
  const std::string path = folder.path() + "/script.qel";
  std::ofstream(path) << script_text(body);
  cases::ChildRun run{{QEL_BINARY, path}, "", with(gtk_environment(), more), limit};
  return cases::run_child(run);
}

LiveGtkScript::LiveGtkScript(const std::string& body, const cases::EnvironmentChanges& more)
    : child_([&] {
        const std::string path = folder_.path() + "/script.qel";
        std::ofstream(path) << script_text(body);
        return cases::LiveStart{{QEL_BINARY, path}, with(gtk_environment(), more)};
      }()) {}

cases::ChildResult run_on_display(std::vector<std::string> arguments, std::chrono::milliseconds limit) {
  return cases::run_child({std::move(arguments), "", gtk_environment(), limit});
}

}  // namespace qel::testing
