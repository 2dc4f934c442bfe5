// backend-start.cpp: the active back end and the start the environment chooses.
#include "gui/backend/backend-start.h"

#include <string>
#include <utility>

#include "evaluator/interpreter.h"
#include "evaluator/library-values.h"
#include "evaluator/system-values.h"
#include "gui/backend-headless/headless-backend.h"
#include "gui/backend/backend-choice.h"
#include "runtime/error-raise.h"
#include "runtime/services.h"

namespace qel {

namespace {

// Owns the back end. It stays null until a start installs one, and reset_backend frees it.
std::unique_ptr<Backend> active;
// This is true only until the first start_chosen_backend call after a reset, and that call is
// treated as the start-up's own.
bool startup_call_pending = true;

// The display named in a start failure.
std::string display_name(const BackendChoice& choice) { return choice.display.empty() ? "(none)" : choice.display; }

[[noreturn]] void raise_refused_view(const BackendChoice& choice) {
  raise_error(error_id("script", "bad-view-env"),
              text_of("VIEW - QEL_VIEW is " + choice.refused_value + "; accepted: headless gtk"),
              text_of(choice.refused_value));
}

}  // namespace

void raise_no_display() {
  // The environment is read again here, so the message names the display that the current
  // environment would open.
  const std::string display = display_name(choose_backend_from_environment());
  raise_error(error_id("script", "no-display"),
              text_of("VIEW - cannot start the GTK back end on display " + display +
                      "; QEL_VIEW=headless runs without one"),
              text_of(display));
}

Backend* active_backend() { return active.get(); }

Backend& started_backend() {
  if (!active) {
    // init is expected to install a back end through start_chosen_backend. If it is not a
    // function, or installs nothing, no-display is raised.
    const Cell init = system_field({"view", "platform", "init"});
    if (cell_type(init) == Type::function) call_function_with(init, {});
    if (!active) raise_no_display();
  }
  return *active;
}

void install_backend(std::unique_ptr<Backend> backend) { active = std::move(backend); }

void wait_in_event_loop(double seconds) {
  // Before any back end starts, the services' own wait is used instead.
  if (active) active->wait_events(seconds);
  else stand_in_services().wait_events(seconds);
}

bool start_chosen_backend() {
  // Only the first call sees true, and every later call sees false.
  const bool at_startup = std::exchange(startup_call_pending, false);
  if (!active) {
    const BackendChoice choice = choose_backend_from_environment();
    // At start-up, a GTK or refused choice installs nothing and answers false. The next call is
    // then not the start-up's, so it loads GTK or raises bad-view-env.
    if (choice.kind != BackendKind::headless && at_startup) return false;
    if (choice.kind == BackendKind::refused) raise_refused_view(choice);
    if (choice.kind == BackendKind::headless) install_backend(make_headless_backend());
    else services().gui_init();
    // If gui_init did not install a back end, no-display is raised and active stays null, so a
    // later use tries again.
    if (!active) raise_no_display();
  }
  // start runs on every call, even when the back end was already active.
  active->start();
  return true;
}

void reset_backend() {
  active.reset();
  startup_call_pending = true;
}

}  // namespace qel
