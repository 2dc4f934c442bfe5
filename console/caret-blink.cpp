// caret-blink.cpp: the routine get-caret-blink-time (see caret-blink.h).
#include "console/caret-blink.h"

#include <span>

#include "evaluator/routine.h"
#include "gui/backend/backend-start.h"

namespace qel {

namespace {

// get-caret-blink-time: the back end's answer; the GUI starts first when it has not yet.
RoutineResult get_caret_blink_time(std::span<const RoutineArgument>) {
  return {started_backend().caret_blink_time(), 0};
}

}  // namespace

void register_caret_blink_routine() { register_routine_once("get-caret-blink-time", get_caret_blink_time); }

}  // namespace qel
