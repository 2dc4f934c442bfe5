// halt-key.cpp: the routine watch-halt-key (see halt-key.h).
#include "console/halt-key.h"

#include <span>

#include "console/gui-print.h"
#include "evaluator/routine.h"
#include "gui/backend/backend-start.h"

namespace qel {

namespace {

// watch-halt-key window: an object! or none!, as its one caller passes it. The watch lasts while
// the console evaluates, and so does the flush of its owed output at the watch's safe points.
RoutineResult watch_halt_key(std::span<const RoutineArgument> arguments) {
  const Cell& window = *arguments[0].cell;
  if (cell_type(window) != Type::object && cell_type(window) != Type::none) refuse_routine_argument(window, "window");
  Backend* backend = active_backend();
  if (!backend) return {};
  backend->watch_halt_key(window);
  flush_owed_output_while(cell_type(window) == Type::object);
  return {};
}

}  // namespace

void register_halt_key_routine() { register_routine_once("watch-halt-key", watch_halt_key); }

}  // namespace qel
