// output-failure.h: the access error of a write that failed, and the check that makes the print
// after a failed write of standard output fail.
#pragma once

#include "runtime/cell.h"

namespace qel {

// access cannot-write naming the destination and the OS's reason.
[[noreturn]] void raise_cannot_write(const Cell& destination, int reason);

// Raises access cannot-write for standard output, named as %/dev/stdout, when a write of it
// failed since this was last asked (console_output_take_failure: only where the run answers for
// its output, the text console and the scripts it runs).
void raise_if_output_failed();

// The same after what print staged went out: at the points where the output must have reached
// its reader (a write past print's staging, a question, the end of a script).
void flush_output_or_raise();

}  // namespace qel
