// output-failure.cpp: the error built from the OS's reason, as write raises it.
#include "evaluator/output-failure.h"

#include <cstring>
#include <string_view>

#include "datatypes/series/text-from-bytes.h"
#include "datatypes/series/url.h"
#include "runtime/console-output.h"
#include "runtime/error-raise.h"
#include "runtime/gc-root.h"

namespace qel {

namespace {

// Standard output as a failed write names it: the file that is it here.
constexpr std::string_view kStandardOutputName = "/dev/stdout";

}  // namespace

void raise_cannot_write(const Cell& destination, int reason) {
  GcRoot<Cell> text(string_from_os_text(std::strerror(reason)));
  raise_error(error_id("access", "cannot-write"), destination, *text);
}

void raise_if_output_failed() {
  const int reason = console_output_take_failure();
  if (!reason) return;
  GcRoot<Cell> standard_output(file_from_os_name(kStandardOutputName));
  raise_cannot_write(*standard_output, reason);
}

void flush_output_or_raise() {
  console_flush();
  raise_if_output_failed();
}

}  // namespace qel
