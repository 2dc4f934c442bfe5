// process-natives.cpp: the argument side of call and browse; the process layer does the rest.
#include "evaluator/process-natives.h"

#include <string>

#include "datatypes/series/string-convert.h"
#include "runtime/action-entries.h"
#include "runtime/error-raise.h"
#include "runtime/services.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

// The refinements array's slots in this order: wait, show, console and shell are read as flags,
// while input, output and error pass their arguments.
enum CallRefinement { kWait, kShow, kConsole, kShell, kInput, kOutput, kError };

}  // namespace

Status native_call(const int32_t* refinements) {
  const Cell& command = value_stack.base[0];
  // The command is turned into an OS name; a file! command is also passed as its own cell, and any
  // other type passes null there.
  CallRequest request{string_to_os_name(command),
                      cell_type(command) == Type::file ? &command : nullptr,
                      refinement_flag(refinements[kWait]),
                      refinement_flag(refinements[kShow]),
                      refinement_flag(refinements[kConsole]),
                      refinement_flag(refinements[kShell]),
                      refinement_argument(refinements[kInput]),
                      refinement_argument(refinements[kOutput]),
                      refinement_argument(refinements[kError])};
  // An empty command name skips the process layer and answers 0; otherwise call answers the
  // service's integer result.
  int32_t result = request.command.empty() ? 0 : services().call_command(request);
  stack_set_result_only(make_cell(Type::integer, 0, static_cast<uint32_t>(result)));
  return {};
}

Status native_browse(const int32_t*) {
  const Cell& target = value_stack.base[0];
  // A failed open raises access cannot-open with the target; otherwise browse answers unset.
  if (!services().open_in_browser(string_to_os_name(target))) raise_error(error_id("access", "cannot-open"), target);
  stack_set_result_only(make_cell(Type::unset));
  return {};
}

}  // namespace qel
