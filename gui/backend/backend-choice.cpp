// backend-choice.cpp: the rule that picks the back end from the environment.
#include "gui/backend/backend-choice.h"

#include "runtime/os-environment.h"

namespace qel {

namespace {

// The variable's value when it is set and not empty.
std::optional<std::string> non_empty(const EnvironmentLookup& lookup, const char* name) {
  std::optional<std::string> value = lookup(name);
  if (value && value->empty()) return std::nullopt;
  return value;
}

}  // namespace

BackendChoice choose_backend(const EnvironmentLookup& lookup) {
  BackendChoice choice{BackendKind::headless, {}, {}};
  const std::optional<std::string> display = non_empty(lookup, "DISPLAY");
  const std::optional<std::string> wayland = non_empty(lookup, "WAYLAND_DISPLAY");
  choice.display = display ? *display : wayland ? *wayland : std::string();
  if (const std::optional<std::string> view = non_empty(lookup, "QEL_VIEW")) {
    if (*view == "headless") return choice;
    choice.kind = *view == "gtk" ? BackendKind::gtk : BackendKind::refused;
    if (choice.kind == BackendKind::refused) choice.refused_value = *view;
    return choice;
  }
  if (display || wayland) choice.kind = BackendKind::gtk;
  return choice;
}

BackendChoice choose_backend_from_environment() {
  return choose_backend([](const char* name) { return os_get_env(name); });
}

}  // namespace qel
