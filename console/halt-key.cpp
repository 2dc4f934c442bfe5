// halt-key.cpp: the routine watch-halt-key (see halt-key.h).
#include "console/halt-key.h"

#include <span>

#include "evaluator/routine.h"
#include "gui/backend/backend-start.h"

namespace qel {

namespace {

// watch-halt-key window: an object! or none!, as its one caller passes it.
RoutineResult watch_halt_key(std::span<const RoutineArgument> arguments) {
  const Cell& window = *arguments[0].cell;
  if (cell_type(window) != Type::object && cell_type(window) != Type::none) refuse_routine_argument(window, "window");
  if (Backend* backend = active_backend()) backend->watch_halt_key(window);
  return {};
}

}  // namespace

void register_halt_key_routine() { register_routine_once("watch-halt-key", watch_halt_key); }

}  // namespace qel
