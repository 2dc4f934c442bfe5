// settings-file.cpp: the settings file's routines: the terminal test, the warnings (the load's
// kept for the consoles to show), a write that makes the missing folders private to the user and
// replaces the file (a link's target) by renaming a complete copy over it, and the move that sets
// a file that cannot be loaded aside.
#include "console/settings-file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "datatypes/series/binary.h"
#include "datatypes/series/text-from-bytes.h"
#include "datatypes/series/url.h"
#include "evaluator/routine.h"
#include "runtime/console-input.h"
#include "runtime/os.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

using Arguments = std::span<const RoutineArgument>;

// console-terminal?: whether a person types the answers.
RoutineResult console_terminal(Arguments) { return {console_input_is_terminal() ? 1 : 0, 0}; }

// Makes each missing folder of the path's directory part, readable by the user alone: the
// history is what the user typed.
bool make_folders(const std::string& path) {
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1))
    if (::mkdir(path.substr(0, slash).c_str(), 0700) != 0 && errno != EEXIST) return false;
  return true;
}

// The most links followed to the file a path names, as the kernel follows at most.
constexpr int kMostLinks = 40;

// Follows the path, link by link, to the file it names: a settings file that is a link to
// another is written there, and the link stays. Answers 0, or errno's reason.
int follow_links(std::string& path) {
  for (int hops = 0; hops < kMostLinks; ++hops) {
    char target[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), target, sizeof target);
    if (n < 0) return errno == EINVAL || errno == ENOENT ? 0 : errno;  // no link: the file itself
    if (static_cast<size_t>(n) == sizeof target) return ENAMETOOLONG;
    const std::string_view link(target, static_cast<size_t>(n));
    path = link.front() == '/' ? std::string(link) : path.substr(0, path.rfind('/') + 1).append(link);
  }
  return ELOOP;
}

// Writes the bytes to a fresh file beside the target and renames it over the target, so that
// the target is the old file or the new one, whole; answers errno's reason, 0 on success. The
// fresh file takes an existing target's permissions (a new one stays the user's alone); a hard
// link to the old file keeps the old text, as any replacing write leaves it.
int replace_file(std::string path, const std::vector<uint8_t>& bytes) {
  if (const int reason = follow_links(path)) return reason;
  if (!make_folders(path)) return errno;
  std::string temporary = path + ".XXXXXX";
  const int fd = ::mkstemp(temporary.data());
  if (fd < 0) return errno;
  struct stat target {};
  int reason = 0;
  if (::stat(path.c_str(), &target) == 0 && ::fchmod(fd, target.st_mode & 07777) != 0) reason = errno;
  if (reason == 0) reason = os_write_all(fd, bytes.data(), bytes.size());
  if (reason == 0 && ::fsync(fd) != 0) reason = errno;
  if (::close(fd) != 0 && reason == 0) reason = errno;
  if (reason == 0 && ::rename(temporary.c_str(), path.c_str()) != 0) reason = errno;
  if (reason != 0) ::unlink(temporary.c_str());
  return reason;
}

// One warning line on standard error about the settings file; answers the line, without its
// line end.
std::string warn(const std::string& text) {
  std::string line = "*** Warning: the console settings " + text;
  write_standard_error(line + "\n");
  return line;
}

// The warning the load of the settings gave (empty: none).
std::string& load_warning() {
  static std::string line;
  return line;
}

// settings-save file data: the file becomes the bytes; when it cannot, one warning line goes to
// standard error and the answer is false. Saving never stops the program: quit goes on.
RoutineResult settings_save(Arguments arguments) {
  const std::string path = file_to_os_path(*arguments[0].cell);
  const int reason = replace_file(path, binary_copy_bytes(*arguments[1].cell));
  if (reason == 0) return {1, 0};
  warn("could not be saved in " + path + ": " + std::strerror(reason));
  return {0, 0};
}

// The most names tried for a file set aside: NAME.bad, then NAME.bad.2 and on.
constexpr int kMostAsideNames = 100;

// Renames the file to the name without replacing a file of that name; answers errno's reason.
int rename_without_replacing(const std::string& from, const std::string& to) {
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return 0;
  if (errno != EINVAL) return errno;
  // a file system without the flag: a second link, then the first goes
  if (::link(from.c_str(), to.c_str()) != 0) return errno;
  return ::unlink(from.c_str()) == 0 ? 0 : errno;
}

// Moves the file (a link's target) to the first free name of NAME.bad, NAME.bad.2 ...: a file
// set aside before is never replaced. Answers the new name, empty when the file stays.
std::string set_aside(std::string path) {
  if (follow_links(path) != 0) return {};
  for (int n = 1; n <= kMostAsideNames; ++n) {
    const std::string aside = path + ".bad" + (n == 1 ? "" : "." + std::to_string(n));
    const int reason = rename_without_replacing(path, aside);
    if (reason == 0) return aside;
    if (reason != EEXIST) return {};
  }
  return {};
}

// settings-set-aside file: a file that cannot be loaded is kept under another name, so that the
// run starts from the defaults and quit writes a fresh file, nothing of the old one lost; one
// warning names both. When it cannot be moved it stays as it is, and the warning says so. Answers
// whether it was moved.
RoutineResult settings_set_aside(Arguments arguments) {
  const std::string path = file_to_os_path(*arguments[0].cell);
  const std::string aside = set_aside(path);
  load_warning() =
      warn("in " + path + " could not be loaded; " + (aside.empty() ? "the file is left as it is" : "the file is kept as " + aside));
  return {aside.empty() ? 0 : 1, 0};
}

// settings-load-warning: the warning line settings-set-aside gave this run, none when it gave
// none.
RoutineResult settings_load_warning_routine(Arguments) {
  const std::string& line = load_warning();
  *value_stack.base = line.empty() ? make_cell(Type::none) : string_from_os_text(line);  // a path's bytes may be no UTF-8
  return {};
}

constexpr NamedRoutine kSettingsRoutines[] = {
    {"console-terminal?", console_terminal},
    {"settings-save", settings_save},
    {"settings-set-aside", settings_set_aside},
    {"settings-load-warning", settings_load_warning_routine},
};

}  // namespace

const std::string& settings_load_warning() { return load_warning(); }

void register_settings_routines() {
  for (const NamedRoutine& routine : kSettingsRoutines) register_routine_once(routine.name, routine.function);
}

}  // namespace qel
