// gui-fixture.h: a runtime booted with the GUI's modules under a chosen environment, with
// event! registered as the start-up's step after the library registers it.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "evaluator/library-values.h"
#include "tests/evaluator/eval-fixture.h"

namespace qel::testing {

// Sets environment variables (none: unset) for a scope, putting the old values back after it.
class EnvironmentScope {
 public:
  explicit EnvironmentScope(std::vector<std::pair<std::string, std::optional<std::string>>> changes) {
    for (auto& [name, value] : changes) {
      const char* old = std::getenv(name.c_str());
      saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
      set(name, value);
    }
  }
  ~EnvironmentScope() {
    for (auto& [name, value] : saved_) set(name, value);
  }

 private:
  static void set(const std::string& name, const std::optional<std::string>& value) {
    if (value) ::setenv(name.c_str(), value->c_str(), 1);
    else ::unsetenv(name.c_str());
  }
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// The GUI with no display and no QEL_VIEW: the headless back end.
inline std::vector<std::pair<std::string, std::optional<std::string>>> headless_environment() {
  return {{"QEL_VIEW", std::nullopt}, {"DISPLAY", std::nullopt}, {"WAYLAND_DISPLAY", std::nullopt}};
}

class GuiTest : public EvalTest {
 protected:
  explicit GuiTest(std::vector<std::pair<std::string, std::optional<std::string>>> environment = headless_environment())
      : environment_(std::move(environment)) {}

  void boot_library() override {
    boot_test_library();
    services().init_event_datatype();
    // The tests reach the GUI's C++ directly, which in a run only the GUI engine's own code does:
    // the engine is built first, as the first read of one of its words builds it.
    library_value(LibraryValue::face_template);
  }

 private:
  EnvironmentScope environment_;
};

}  // namespace qel::testing
