// safe-call.cpp: do-safe's guards: a try/all around a catch of console throws.
#include "gui/backend/safe-call.h"

#include "evaluator/interpreter.h"
#include "evaluator/library-values.h"
#include "runtime/call-stack.h"
#include "runtime/contexts.h"
#include "runtime/exits.h"
#include "runtime/gc-root.h"
#include "runtime/halt-exit.h"
#include "runtime/interrupt.h"
#include "runtime/services.h"
#include "runtime/symbols.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

bool is_word_named(const Cell& value, const char* name) {
  return is_any_word(cell_type(value)) &&
         symbol_canonical(value.w2) == symbol_canonical(symbol_intern_cstring(name));
}

// stop-events: the platform's exit-event-loop, as scripts call it.
void stop_events() {
  const Cell exit = system_field({"view", "platform", "exit-event-loop"});
  if (is_callable(exit)) call_function_with(exit, {});
}

// A catch frame marked for the console around the body, as `catch/name body 'console` opens:
// Ctrl+C's halt lands there as the throw of halt-request. A throw of another name goes on from
// here (the try/all around it turns it into an error). Answers whether a console throw was
// taken; its value ends the innermost event loop when it is halt-request.
Status catch_console_throw(const std::function<Status(Cell& value)>& body, Cell& value, bool& thrown) {
  const bool nested = halt_target_open();
  stack_open_frame(anon_symbol(), 0, kFrameCatch | kFrameConsoleMark);
  const Caught caught = catch_site(kThrowUser, [&] { return take_halt(nested, [&] { return body(value); }); });
  QEL_TRY(caught.passed);
  if (caught.taken == kThrowUser) {
    const Cell thrown_value = value_stack.base[0];
    const Cell name = value_stack.base[1];
    if (!is_word_named(name, "console")) {
      stack_close_frame();
      stack_set_result_only(thrown_value);
      stack_push_value(name);
      return unwind_throw(kThrowUser);
    }
    set_throw_mark(0);
    thrown = true;
    value = thrown_value;
  }
  stack_close_frame();
  return {};
}

}  // namespace

bool is_callable(const Cell& value) {
  switch (cell_type(value)) {
    case Type::function:
    case Type::native:
    case Type::action:
    case Type::op:
    case Type::routine: return true;
    default: return false;
  }
}

Cell run_safely(const std::function<Status(Cell& value)>& body) {
  Cell* const top = value_stack.top;
  GcRoot<Cell> value(make_cell(Type::unset));
  bool thrown = false;
  const Caught caught =
      trap_errors([&] { return catch_console_throw(body, *value, thrown); }, kFrameTryAll);
  if (caught.taken == kThrowError) {
    GcRoot<Cell> error(*stack_last_value());
    value_stack.top = top;
    services().print(*error);
    return make_cell(Type::unset);
  }
  value_stack.top = top;
  if (caught.taken != 0) throw_code(caught.taken);  // an exit the try/all did not stop
  if (!thrown) return *value;
  if (is_word_named(*value, "halt-request")) {
    stop_events();
    interrupt_pass_halt_on();
  }
  return make_cell(Type::unset);
}

Cell call_safely(const Cell& function, std::span<const Cell> arguments) {
  GcRoot<Cell> called(function);
  return run_safely([&](Cell& value) -> Status {
    value = call_function_with(*called, arguments);
    return {};
  });
}

}  // namespace qel
