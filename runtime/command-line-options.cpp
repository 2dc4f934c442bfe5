// command-line-options.cpp: the table of the command line's options.
#include "runtime/command-line-options.h"

#include <algorithm>

namespace qel {

namespace {

// One row of the option table: the exact spelling an argument must match, and the part of the
// program that takes it.
struct KnownOption {
  std::string_view name;
  OptionTaker taker;
};

constexpr KnownOption kKnownOptions[] = {
    {"--cli", OptionTaker::front_end},   {"--gui", OptionTaker::front_end},
    {"--catch", OptionTaker::engine},    {"--help", OptionTaker::answer},
    {"--version", OptionTaker::answer},  {"--", OptionTaker::end_of_options},
};

}  // namespace

// Matches the whole argument exactly, so a prefix such as "--ver" or a form carrying "=value"
// finds no row and answers nobody.
OptionTaker option_taker(std::string_view option) {
  const auto* known = std::find_if(std::begin(kKnownOptions), std::end(kKnownOptions),
                                   [&](const KnownOption& row) { return row.name == option; });
  return known == std::end(kKnownOptions) ? OptionTaker::nobody : known->taker;
}

}  // namespace qel
