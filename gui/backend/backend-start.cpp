// backend-start.cpp: the active back end, the start the environment chooses, and the GTK
// module's loading.
#include "gui/backend/backend-start.h"

#include <unistd.h>

#include <array>
#include <string>
#include <utility>

#include "evaluator/interpreter.h"
#include "evaluator/library-values.h"
#include "evaluator/system-values.h"
#include "gui/backend-headless/headless-backend.h"
#include "gui/backend/backend-choice.h"
#include "runtime/error-raise.h"
#include "runtime/services.h"
#include "runtime/shared-library.h"

namespace qel {

namespace {

std::unique_ptr<Backend> active;
bool startup_call_pending = true;

// The display named in a start failure.
std::string display_name(const BackendChoice& choice) { return choice.display.empty() ? "(none)" : choice.display; }

[[noreturn]] void raise_no_display() {
  const std::string display = display_name(choose_backend_from_environment());
  raise_error(error_id("script", "no-display"),
              text_of("VIEW - cannot start the GTK back end on display " + display +
                      "; QEL_VIEW=headless runs without one"),
              text_of(display));
}

[[noreturn]] void raise_refused_view(const BackendChoice& choice) {
  raise_error(error_id("script", "bad-view-env"),
              text_of("VIEW - QEL_VIEW is " + choice.refused_value + "; accepted: headless gtk"),
              text_of(choice.refused_value));
}

// The folder of the running program, ending in "/"; empty when it cannot be read.
std::string program_folder() {
  std::array<char, 4096> path{};
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
  if (length <= 0) return {};
  const std::string file(path.data(), static_cast<size_t>(length));
  return file.substr(0, file.rfind('/') + 1);
}

}  // namespace

Backend* active_backend() { return active.get(); }

Backend& started_backend() {
  if (!active) {
    const Cell init = system_field({"view", "platform", "init"});
    if (cell_type(init) == Type::function) call_function_with(init, {});
    if (!active) raise_no_display();
  }
  return *active;
}

void install_backend(std::unique_ptr<Backend> backend) { active = std::move(backend); }

bool start_chosen_backend() {
  const bool at_startup = std::exchange(startup_call_pending, false);
  if (!active) {
    const BackendChoice choice = choose_backend_from_environment();
    if (choice.kind != BackendKind::headless && at_startup) return false;
    if (choice.kind == BackendKind::refused) raise_refused_view(choice);
    if (choice.kind == BackendKind::headless) install_backend(make_headless_backend());
    else services().gui_init();
    if (!active) raise_no_display();
  }
  active->start();
  return true;
}

void reset_backend() {
  active.reset();
  startup_call_pending = true;
}

void start_gtk_module() {
  const std::string file = program_folder() + kGtkModuleFile;
  const std::array<const char*, 1> names = {kGtkModuleStart};
  std::array<void*, 1> functions{};
  if (!shared_library_load(file.c_str(), names, functions)) raise_no_display();
  Backend* backend = reinterpret_cast<Backend* (*)()>(functions[0])();
  if (!backend) raise_no_display();
  install_backend(std::unique_ptr<Backend>(backend));
}

}  // namespace qel
