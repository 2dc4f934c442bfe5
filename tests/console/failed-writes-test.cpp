// failed-writes-test.cpp: writes that fail after the file opened, past the file-size limit and on
// a full file system: the error says why, an append leaves the file as it was, a save never
// passes for done.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/resource.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/console/console-run.h"

namespace qel {
namespace {

// What the script prints: for each kind of write the error's id and reason, then the length of
// keep.txt, which held twelve bytes before.
constexpr const char* kWrites =
    "Qel []\n"
    "big: append/dup copy \"\" \"x\" 100000\n"
    "show: func [e] [print either error? e [form reduce [e/id e/arg2]] [\"written\"]]\n"
    "show try [write/append %keep.txt big]\n"
    "show try [save %v.qel append/dup copy [] 1 20000]\n"
    "show try [write %plain.txt big]\n"
    "print size? %keep.txt\n";

// Runs the script in the folder, each process with the file-size limit given (in bytes; 0: as
// this one has it).
cases::ChildResult run_writes(const std::string& folder, rlim_t file_size_limit) {
  const std::string script = folder + "/writes.qel";
  std::ofstream(script) << kWrites;
  std::ofstream(folder + "/keep.txt") << "twelve bytes";
  cases::TemporaryDirectory home;
  cases::ChildRun run{{QEL_BINARY, script}, "", cases::console_test_environment(80, home)};
  run.working_directory = folder;
  rlimit before{};
  ::getrlimit(RLIMIT_FSIZE, &before);
  if (file_size_limit) {
    rlimit limited = before;
    limited.rlim_cur = file_size_limit;
    ::setrlimit(RLIMIT_FSIZE, &limited);  // the child inherits it
  }
  cases::ChildResult result = cases::run_child(run);
  ::setrlimit(RLIMIT_FSIZE, &before);
  return result;
}

// The file-size limit refuses each write past 8 KB: the program goes on and says why.
TEST(FailedWrites, PastTheFileSizeLimit) {
  cases::TemporaryDirectory folder;
  cases::ChildResult result = run_writes(folder.path(), 8192);
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_EQ(result.output,
            "cannot-write File too large\n"
            "cannot-write File too large\n"
            "cannot-write File too large\n"
            "12\n");
}

// A small file system mounted for the test (where the system lets this process mount one).
class SmallFileSystem {
 public:
  explicit SmallFileSystem(const std::string& at) : at_(at) {
    std::filesystem::create_directory(at_);
    mounted_ = ::mount("tmpfs", at_.c_str(), "tmpfs", 0, "size=64k") == 0;
    if (!mounted_) reason_ = std::strerror(errno);
  }
  ~SmallFileSystem() {
    if (mounted_) ::umount2(at_.c_str(), MNT_DETACH);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;
  bool mounted() const { return mounted_; }
  const std::string& reason() const { return reason_; }

 private:
  std::string at_;
  bool mounted_ = false;
  std::string reason_;
};

// On a 64 KB file system left with one free page, an append of 100,000 characters fills what is
// free and then fails: keep.txt is put back to its twelve bytes; the save and the plain write
// fail the same way, never passing for done.
TEST(FailedWrites, OnAFullFileSystem) {
  cases::TemporaryDirectory folder;
  const std::string disk = folder.path() + "/disk";
  SmallFileSystem small(disk);
  if (!small.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here (" << small.reason() << ")";
  std::ofstream(disk + "/keep.txt") << "twelve bytes";
  std::ofstream(disk + "/filler", std::ios::binary) << std::string(56 << 10, 'f');
  cases::ChildResult result = run_writes(disk, 0);
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_EQ(result.output,
            "cannot-write No space left on device\n"
            "cannot-write No space left on device\n"
            "cannot-write No space left on device\n"
            "12\n");
}

}  // namespace
}  // namespace qel
