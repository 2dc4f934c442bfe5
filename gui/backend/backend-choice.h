// backend-choice.h: which back end the GUI starts: QEL_VIEW names it (headless or gtk);
// without it, a display (DISPLAY or WAYLAND_DISPLAY not empty) means GTK, none means headless.
#pragma once

#include <functional>
#include <optional>
#include <string>

namespace qel {

enum class BackendKind { headless, gtk, refused };

struct BackendChoice {
  BackendKind kind;
  std::string refused_value;  // QEL_VIEW's value when it names no back end
  std::string display;        // the display GTK would open: DISPLAY, else WAYLAND_DISPLAY
};

// An environment variable's value; none when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char* name)>;

// The choice the environment makes.
BackendChoice choose_backend(const EnvironmentLookup& lookup);
// The same from the process's environment.
BackendChoice choose_backend_from_environment();

}  // namespace qel
