// error-raise.cpp: the one way runtime code raises a language error.
#include "runtime/error-raise.h"

#include <utility>

#include "runtime/call-stack.h"
#include "runtime/exits.h"
#include "runtime/quit.h"
#include "runtime/root-block.h"
#include "runtime/runtime-record.h"
#include "runtime/scoped-restore.h"
#include "runtime/services.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

constexpr uint32_t kTraceErrorEvent = 0x1000;

bool building_error = false;  // an error is being built
bool making_spare = false;    // the spare no-memory error is being built (below)

// What ends the making of the spare when memory runs out meanwhile.
struct SpareRefused {};

// A no-memory error made beside the first one built, while the reserve had room for both, and
// kept in a root slot: what is raised when memory runs out while an error is being built, where
// building another would need memory again. It is the same error each time, its where and near
// those of its first raise.
uint32_t spare_slot = 0;
uint32_t spare_generation = 0;  // the root block's generation when it was made (0: none)

bool spare_made() { return spare_generation != 0 && spare_generation == root_block_generation(); }

// Makes the spare unless it is made; where memory runs out meanwhile there is none yet.
void make_spare(ErrorId id) {
  if (spare_made()) return;
  ScopedRestore<bool> making(making_spare);
  making_spare = true;
  try {
    spare_slot = root_slot_append(services().error_build(id, {}));
    spare_generation = root_block_generation();
  } catch (const SpareRefused&) {
  }
}

// The error, built. Memory that runs out while an error is built raises the spare no-memory
// error, or, before one was made, ends the process as out of memory instead of recursing. So does
// memory that runs out with no frame on the call stack (a start-up step), where nothing could
// take the error.
Cell built_error(ErrorId id, std::span<const Cell> args) {
  const bool no_memory = id == error_id("internal", "no-memory");
  if (no_memory && making_spare) throw SpareRefused{};
  if (no_memory && building_error && spare_made()) return *root_slot(spare_slot);
  if (no_memory && (building_error || call_stack_empty())) quit_with_runtime_error(kErrorOutOfMemory, 0);
  ScopedRestore<bool> building(building_error);
  building_error = true;
  const Cell error = services().error_build(id, args);
  if (no_memory) make_spare(id);
  return error;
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
