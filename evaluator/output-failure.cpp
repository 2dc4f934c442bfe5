// output-failure.cpp: the error built from the OS's reason, as write raises it.
#include "evaluator/output-failure.h"

#include <cstring>

#include "datatypes/series/text-from-bytes.h"
#include "runtime/console-output.h"
#include "runtime/error-raise.h"
#include "runtime/gc-root.h"

namespace qel {

void raise_cannot_write(const Cell& destination, int reason) {
  GcRoot<Cell> text(string_from_os_text(std::strerror(reason)));
  raise_error(error_id("access", "cannot-write"), destination, *text);
}

void raise_if_output_failed() {
  if (const int reason = console_output_take_failure()) raise_cannot_write(make_cell(Type::none), reason);
}

void flush_output_or_raise() {
  console_flush();
  raise_if_output_failed();
}

}  // namespace qel
