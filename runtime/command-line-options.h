// command-line-options.h: the options that stand before a script's name on the command line, and
// what takes each of them.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>

namespace qel {

// What takes an option: the choice of front end (never the script's), the console engine, an
// answer given before anything is built, the end of the options ("--"), or nothing at all.
enum class OptionTaker : uint8_t { front_end, engine, answer, end_of_options, nobody };

OptionTaker option_taker(std::string_view option);

// Calls each(argument, option) for every argument in order (the program's path left out),
// `option` telling whether it stands among the options: from the first argument on, those that
// begin with "--", up to the first that does not. The argument after a "--" is never an option:
// it names the script, even when it begins with "--".
template <class Each>
void walk_command_line(std::span<char* const> arguments, Each each) {
  bool options = true;
  for (size_t k = 0; k < arguments.size(); ++k) {
    const std::string_view argument = arguments[k];
    options = options && argument.starts_with("--") && !(k > 0 && std::string_view(arguments[k - 1]) == "--");
    each(arguments[k], options);
  }
}

}  // namespace qel
