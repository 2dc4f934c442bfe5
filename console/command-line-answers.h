// command-line-answers.h: what the command line's options answer before anything is built:
// --help and --version, and a note for an option nothing takes.
#pragma once

#include <optional>
#include <span>

namespace qel {

// Answers --help or --version, whichever comes first among the options, on standard output,
// and gives the status to end with (0). Otherwise notes on standard error, one line each, the
// options nothing takes, and gives none: the program goes on. `arguments` leaves the program's
// path out.
std::optional<int> answer_command_line(std::span<char* const> arguments);

}  // namespace qel
