// safe-call.h: do-safe's guards around code run for an event (a global handler, an actor): a
// throw named console that escapes it is taken, and when it is the console's halt-request the
// innermost event loop ends; an error that escapes it, or any other exit, is printed. Either
// way the answer is no value: nothing raised while an event is handled reaches the event loop.
#pragma once

#include <functional>
#include <span>

#include "runtime/cell.h"
#include "runtime/throw.h"

namespace qel {

// Runs the body, which leaves its value in the cell it is given, under the guards; answers that
// value, or unset after a throw or an error.
Cell run_safely(const std::function<Status(Cell& value)>& body);

// The function called with the arguments under the guards.
Cell call_safely(const Cell& function, std::span<const Cell> arguments);

// Whether the value can be called (a function, native, action, op or routine).
bool is_callable(const Cell& value);

}  // namespace qel
