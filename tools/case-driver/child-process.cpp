// child-process.cpp: fork and exec with pipes, a poll loop over them, and the time limit; the live
// child on pipes or a pseudo-terminal.
#include "tools/case-driver/child-process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <tuple>

extern char** environ;

namespace qel::cases {

bool under_torture() {
  const char* torture = std::getenv("QEL_GC_TORTURE");
  return torture != nullptr && *torture != '\0';
}

std::chrono::milliseconds child_limit() { return std::chrono::seconds(under_torture() ? 240 : 60); }

namespace {

// The environment the child gets: ours with the changes applied.
std::vector<std::string> child_environment(const EnvironmentChanges& changes) {
  // A map keeps one value per name, so a change overrides an inherited entry, and the list built
  // below comes out sorted by name.
  std::map<std::string, std::string> variables;
  for (char** entry = environ; *entry; ++entry) {
    std::string text(*entry);
    size_t equals = text.find('=');
    // Entries without '=' are dropped; a value may itself hold '=', since only the first one
    // splits name from value.
    if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
  }
  // Changes apply in order, so a later change to the same name wins; removing a name that is
  // absent does nothing.
  for (const auto& [name, value] : changes) {
    if (value) variables[name] = *value;
    else variables.erase(name);
  }
  std::vector<std::string> result;
  for (const auto& [name, value] : variables) result.push_back(name + "=" + value);
  return result;
}

// Pointers to NUL-terminated texts, ending in a null pointer.
std::vector<char*> pointers(std::vector<std::string>& texts) {
  std::vector<char*> result;
  // The pointers aim into the strings of texts, so texts must stay alive and unchanged while the
  // result is used; the callers keep both as locals until after the fork.
  for (std::string& text : texts) result.push_back(text.data());
  result.push_back(nullptr);
  return result;
}

// Setting fd to -1 makes a second call do nothing, and poll skips negative descriptors, so a
// closed stream drops out of the loops.
void close_if_open(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Writes a message on standard error from the forked child, where only async-signal-safe calls
// may run.
void child_complain(const char* what, const char* detail) {
  for (const char* text : {what, ": ", detail, "\n"}) {
    [[maybe_unused]] ssize_t ignored = ::write(STDERR_FILENO, text, std::strlen(text));
  }
}

// In the child: the pipes become standard input, output and error, the working directory is
// entered, then the program runs.
[[noreturn]] void exec_child(int in, int out, int err, const char* directory, std::vector<char*>& argv,
                             std::vector<char*>& envp) {
  ::dup2(in, STDIN_FILENO);
  ::dup2(out, STDOUT_FILENO);
  ::dup2(err, STDERR_FILENO);
  // An empty directory keeps the caller's working directory; chdir runs after dup2, so the
  // complaint reaches the child's standard error pipe, and a failed chdir or execve exits with
  // 127.
  if (*directory && ::chdir(directory) != 0) {
    child_complain("cannot enter working directory", directory);
    ::_exit(127);
  }
  ::execve(argv[0], argv.data(), envp.data());
  ::_exit(127);
}

}  // namespace

// Input is fed and both output pipes are drained in one poll loop, so a child that fills an output
// pipe while its input is still being written does not block against this process.
ChildResult run_child(const ChildRun& run) {
  ChildResult result;
  std::vector<std::string> arguments = run.arguments;
  std::vector<std::string> environment = child_environment(run.environment);
  std::vector<char*> argv = pointers(arguments);
  std::vector<char*> envp = pointers(environment);
  int in[2], out[2], err[2];
  // O_CLOEXEC keeps every pipe end out of the exec'ed program, except the three that dup2 puts on
  // 0, 1 and 2, since dup2 does not copy the flag.
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) {
    result.failure = std::string("pipe: ") + std::strerror(errno);
    return result;
  }
  pid_t pid = ::fork();
  if (pid == 0) exec_child(in[0], out[1], err[1], run.working_directory.c_str(), argv, envp);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  int to_child = in[1], from_out = out[0], from_err = err[0];
  if (pid < 0) {
    result.failure = std::string("fork: ") + std::strerror(errno);
    close_if_open(to_child), close_if_open(from_out), close_if_open(from_err);
    return result;
  }
  ::fcntl(to_child, F_SETFL, O_NONBLOCK);
  ::signal(SIGPIPE, SIG_IGN);  // a child that ends early must not end the caller on its next write
  // Counts input bytes already delivered; once it reaches input.size() the write end closes and
  // the child reads end of file.
  size_t written = 0;
  if (run.input.empty()) close_if_open(to_child);
  auto deadline = std::chrono::steady_clock::now() + run.time_limit;
  while (from_out >= 0 || from_err >= 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // At the limit the child is killed and waitpid below reaps it, so signal reports SIGKILL
    // alongside timed_out.
    if (left.count() <= 0) {
      result.timed_out = true;
      ::kill(pid, SIGKILL);
      break;
    }
    pollfd fds[3] = {{to_child, POLLOUT, 0}, {from_out, POLLIN, 0}, {from_err, POLLIN, 0}};
    // EINTR just goes round again; any other poll failure leaves the loop, and the child is then
    // waited for.
    if (::poll(fds, 3, static_cast<int>(left.count())) < 0 && errno != EINTR) break;
    // POLLERR or POLLHUP means the reader is gone: the write fails with EPIPE, because SIGPIPE is
    // ignored, and the input counts as done.
    if (to_child >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(to_child, run.input.data() + written, run.input.size() - written);
      if (n > 0) written += static_cast<size_t>(n);
      if (n < 0 && errno != EAGAIN) written = run.input.size();
      if (written == run.input.size()) close_if_open(to_child);
    }
    // Each tuple names the descriptor, the string it appends to and its slot in fds, so both
    // streams share one body.
    for (auto [fd, text, poll_index] : {std::tuple{&from_out, &result.output, 1}, std::tuple{&from_err, &result.errors, 2}}) {
      // A hang-up with no data left makes read return 0, which closes that stream; the loop ends
      // once both output streams are closed.
      if (*fd < 0 || !(fds[poll_index].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char chunk[65536];
      ssize_t n = ::read(*fd, chunk, sizeof chunk);
      if (n > 0) text->append(chunk, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR) close_if_open(*fd);
    }
  }
  close_if_open(to_child), close_if_open(from_out), close_if_open(from_err);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A reaped child either exited or was signalled, so one of exit_status (else -1) and signal
  // (else 0) is set.
  if (WIFEXITED(status)) result.exit_status = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}


// --- The live child ------------------------------------------------------------------------------

LiveChild::LiveChild(const LiveStart& start) {
  std::vector<std::string> arguments = start.arguments;
  std::vector<std::string> environment = child_environment(start.environment);
  std::vector<char*> argv = pointers(arguments);
  std::vector<char*> envp = pointers(environment);
  ::signal(SIGPIPE, SIG_IGN);
  if (start.terminal) {
    int terminal = -1;
    winsize size{24, 80, 0, 0};
    // input_ gets the controlling side and terminal the child's side, sized 24 rows by 80 columns;
    // on failure pid_ stays -1, so started() is false.
    if (::openpty(&input_, &terminal, nullptr, nullptr, &size) != 0) return;
    ::fcntl(input_, F_SETFD, FD_CLOEXEC);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::setsid();  // a session of its own, whose controlling terminal the pseudo-terminal becomes
      ::ioctl(terminal, TIOCSCTTY, 0);
      exec_child(terminal, terminal, terminal, "", argv, envp);
    }
    ::close(terminal);
    // One descriptor both takes typed text and yields output, so errors arrive mixed into output
    // and errors_fd_ stays -1.
    output_fd_ = input_;
    return;
  }
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 || ::pipe2(err, O_CLOEXEC) != 0) return;
  pid_ = ::fork();
  if (pid_ == 0) exec_child(in[0], out[1], err[1], "", argv, envp);
  ::close(in[0]);
  ::close(out[1]);
  ::close(err[1]);
  input_ = in[1];
  output_fd_ = out[0];
  errors_fd_ = err[0];
}

LiveChild::~LiveChild() {
  if (pid_ > 0 && !ended_) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  // On a terminal input_ is the same descriptor as output_fd_, which is closed once, on the next
  // line.
  if (input_ != output_fd_) close_if_open(input_);
  close_if_open(output_fd_);
  close_if_open(errors_fd_);
}

void LiveChild::type(std::string_view text) {
  // Writes block and are retried on EINTR; any other failure or a zero-byte write drops the rest
  // of the text without a report.
  for (size_t written = 0; written < text.size();) {
    const ssize_t n = ::write(input_, text.data() + written, text.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    written += static_cast<size_t>(n);
  }
}

bool LiveChild::answer(std::string_view question, std::string_view line) {
  if (!await(question)) return false;
  type(line);
  type("\n");
  return true;
}

void LiveChild::close_input() {
  if (input_ == output_fd_) {
    type("\x04");  // end of input, as the terminal's user types it at the start of a line
    return;
  }
  close_if_open(input_);
}

void LiveChild::stop_reading_output() {
  if (input_ != output_fd_) close_if_open(output_fd_);
}

void LiveChild::send_signal(int number) {
  if (pid_ > 0) ::kill(pid_, number);
}

// Reads what the child has written, waiting at most `timeout` for it; answers whether anything
// came or a stream ended.
bool LiveChild::read_some(std::chrono::milliseconds timeout) {
  pollfd fds[2] = {{output_fd_, POLLIN, 0}, {errors_fd_, POLLIN, 0}};
  // A timeout or a poll failure returns false without reading anything.
  if (::poll(fds, 2, static_cast<int>(timeout.count())) <= 0) return false;
  for (auto [fd, text, index] : {std::tuple{&output_fd_, &output_, 0}, std::tuple{&errors_fd_, &errors_, 1}}) {
    if (*fd < 0 || !(fds[index].revents & (POLLIN | POLLHUP | POLLERR))) continue;
    char chunk[65536];
    const ssize_t n = ::read(*fd, chunk, sizeof chunk);
    if (n > 0) {
      text->append(chunk, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {  // a pseudo-terminal whose child is gone reads EIO
      // On a terminal this descriptor is input_ too, so its end also ends input; the echo mode is
      // saved first because tcgetattr cannot ask a closed descriptor.
      if (*fd == input_) {
        echoed_at_end_ = terminal_echoes();
        input_ = -1;
      }
      close_if_open(*fd);
    }
  }
  return true;
}

bool LiveChild::terminal_echoes() const {
  termios modes{};
  // Once the descriptor is gone the saved mode answers; on pipes echoed_at_end_ stays false.
  if (input_ < 0 || input_ != output_fd_ || ::tcgetattr(input_, &modes) != 0) return echoed_at_end_;
  return (modes.c_lflag & ECHO) != 0;
}

bool LiveChild::await(std::string_view text, std::chrono::milliseconds limit) {
  const auto deadline = std::chrono::steady_clock::now() + limit;
  for (;;) {
    // Searching from mark_ makes each await use up its match. Example: with output "a> a> " and
    // text "a> ", the first await sets mark_ to 3, the second to 6, and a third waits for more.
    const size_t found = output_.find(text, mark_);
    if (found != std::string::npos) {
      mark_ = found + text.size();
      return true;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    // With both streams ended no more text can come, so waiting longer is pointless.
    if (left.count() <= 0 || (output_fd_ < 0 && errors_fd_ < 0)) return false;
    read_some(left);
  }
}

int LiveChild::finish(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return -1;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // WNOHANG keeps the wait from blocking, so reading goes on meanwhile and a child stuck on a full
  // pipe can write on and exit.
  while (::waitpid(pid_, &status, WNOHANG) != pid_) {
    if (std::chrono::steady_clock::now() >= deadline) return -1;  // the destructor kills it
    if (!read_some(std::chrono::milliseconds(20))) ::usleep(1000);
  }
  // Tells the destructor that the pid is already reaped and must be neither killed nor waited for.
  ended_ = true;
  // After the end, reading continues until both streams close or 100 ms pass with nothing, which
  // collects the child's last writes.
  while ((output_fd_ >= 0 || errors_fd_ >= 0) && read_some(std::chrono::milliseconds(100))) {
  }
  if (WIFSIGNALED(status)) ending_signal_ = WTERMSIG(status);
  // Example: a child ended by SIGINT, signal 2, gives 130.
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TemporaryDirectory::TemporaryDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "qel-case-XXXXXX").string();
  // mkdtemp replaces XXXXXX in place and creates the directory; on failure path_ stays empty and
  // the destructor removes nothing.
  if (::mkdtemp(pattern.data())) path_ = pattern;
}

TemporaryDirectory::~TemporaryDirectory() {
  std::error_code ignored;
  // The error code takes any removal failure, so the destructor does not throw.
  if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
}

EnvironmentChanges console_test_environment(long columns, const TemporaryDirectory& home) {
  // HOME and XDG_CACHE_HOME point into the fresh directory, so files the program writes there go
  // with it; removing DISPLAY and WAYLAND_DISPLAY leaves the child no display to use.
  return {{"COLUMNS", std::to_string(columns)},
          {"HOME", home.path()},
          {"XDG_CACHE_HOME", home.path() + "/.cache"},
          {"DISPLAY", std::nullopt},
          {"WAYLAND_DISPLAY", std::nullopt}};
}

}  // namespace qel::cases
