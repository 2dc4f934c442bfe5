// event-dispatch.cpp: the call of system/view/awake for one event.
#include "gui/backend/event-dispatch.h"

#include "evaluator/interpreter.h"
#include "evaluator/library-values.h"
#include "gui/backend/event.h"
#include "runtime/exits.h"
#include "runtime/gc-root.h"
#include "runtime/services.h"
#include "runtime/symbols.h"
#include "runtime/throw.h"
#include "runtime/value-stack.h"

namespace qel {

Cell dispatch_event(const Cell& event) {
  const Cell awake = system_field({"view", "awake"});
  if (cell_type(awake) != Type::function) return make_cell(Type::none);
  GcRoot<Cell> handed(event), result(make_cell(Type::none));
  HeldEvent held(os_event_snapshot(event));
  // A try/all frame: a break, return or throw aimed past awake ends here as an error.
  const Caught caught = trap_errors([&] { *result = call_function_with(awake, {&*handed, 1}); }, kFrameTryAll);
  if (caught.taken == kThrowError) {
    GcRoot<Cell> error(*stack_last_value());
    stack_drop(1);
    services().print(*error);
  }
  return cell_type(*result) == Type::unset ? make_cell(Type::none) : *result;
}

bool answers_stop(const Cell& answer) {
  return cell_type(answer) == Type::word && symbol_canonical(answer.w2) == symbol_canonical(symbol_intern_cstring("stop"));
}

}  // namespace qel
