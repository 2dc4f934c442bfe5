// command-line-answers.cpp: --help, --version and the note for an option nothing takes. They
// answer from what the executable holds as it starts (texts and the build stamp), so neither the
// boot image nor the library is touched: asking costs no start-up.
#include "console/command-line-answers.h"

#include <string>
#include <string_view>

#include "runtime/build-stamp.h"
#include "runtime/command-line-options.h"
#include "runtime/os.h"

namespace qel {

namespace {

constexpr std::string_view kUsage =
    "Usage: qel [options] [script.qel [arguments]]\n"
    "\n"
    "  qel                      the console: in a window when there is a display, else in the\n"
    "                           terminal\n"
    "  qel script.qel [args]    runs the script; its arguments are in system/options/args\n"
    "  qel --cli                the console in the terminal, even with a display\n"
    "  qel --gui                the console in a window (a display is needed)\n"
    "  qel --catch script.qel   runs the script, then the console stays, even after an error\n"
    "  qel -- --odd-name.qel    \"--\" ends the options: the next argument is the script\n"
    "  qel --help               this text\n"
    "  qel --version            the version and the build\n"
    "\n"
    "Options stand before the script's name; what follows the name is the script's.\n"
    "\n"
    "Environment:\n"
    "  QEL_VIEW=headless|gtk    the GUI back end; without it, GTK when DISPLAY or\n"
    "                           WAYLAND_DISPLAY is set, else headless (windows draw nowhere)\n"
    "\n"
    "The console keeps its settings and its input history in\n"
    "$XDG_CACHE_HOME/qel/Qel-Console/console-cfg.qel (~/.cache/qel/Qel-Console/console-cfg.qel\n"
    "when XDG_CACHE_HOME is not set).\n";

// The commit's id is shown to this many hex digits, enough to find it.
constexpr size_t kCommitDigits = 12;

void write_standard_output(std::string_view text) { os_write_all(kStandardOutput, text.data(), text.size()); }

// The one line --version prints: the version and the build, as system/version and system/build
// tell them.
std::string version_line() {
  std::string line = std::string("Qel ") + build_version() + ", built " + build_stamp() + " UTC";
  if (const std::optional<BuildGit> git = build_git())
    line += " from commit " + std::string(git->commit.substr(0, kCommitDigits)) + " (" + std::string(git->branch) + ")";
  line += ", Linux x86-64";
  if (build_debug()) line += ", debug";
  return line + "\n";
}

}  // namespace

std::optional<int> answer_command_line(std::span<char* const> arguments) {
  std::optional<std::string_view> answer;
  walk_command_line(arguments, [&](std::string_view argument, bool option) {
    if (option && !answer && option_taker(argument) == OptionTaker::answer) answer = argument;
  });
  if (answer) {
    write_standard_output(*answer == "--help" ? std::string(kUsage) : version_line());
    return 0;
  }
  walk_command_line(arguments, [](std::string_view argument, bool option) {
    if (option && option_taker(argument) == OptionTaker::nobody)
      write_standard_error("qel: no such option: " + std::string(argument) + " (ignored; qel --help lists them)\n");
  });
  return std::nullopt;
}

}  // namespace qel
