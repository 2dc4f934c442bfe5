// error-raise.cpp: the one way runtime code raises a language error.
#include "runtime/error-raise.h"

#include <utility>

#include "runtime/call-stack.h"
#include "runtime/exits.h"
#include "runtime/quit.h"
#include "runtime/runtime-record.h"
#include "runtime/services.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

constexpr uint32_t kTraceErrorEvent = 0x1000;

bool building_error = false;  // an error is being built

// Marks an error being built for as long as the builder runs.
struct BuildingError {
  bool outer = std::exchange(building_error, true);
  ~BuildingError() { building_error = outer; }
};

// The error, built. Memory that runs out while an error is built would raise no-memory, whose
// own error needs memory again: the process ends as out of memory instead of recursing. So does
// memory that runs out with no frame on the call stack (a start-up step), where nothing could
// take the error.
Cell built_error(ErrorId id, std::span<const Cell> args) {
  if ((building_error || call_stack_empty()) && id == error_id("internal", "no-memory"))
    quit_with_runtime_error(kErrorOutOfMemory, 0);
  BuildingError building;
  return services().error_build(id, args);
}

}  // namespace

void raise_error_cells(ErrorId id, std::span<const Cell> args) {
  Cell* held = stack_push_value(built_error(id, args));  // rooted while the tracer runs
  uint32_t thrown = runtime.thrown_code;
  runtime.thrown_code = 0;
  services().trace_event(kTraceErrorEvent, {held, 1});
  runtime.thrown_code = thrown;
  Cell error = *held;
  value_stack.top = held;
  throw_error_value(error);
}

}  // namespace qel
