// command-line.cpp: joining argv back into one line that splits again into the same words.
#include "loader/command-line.h"

#include <string_view>

#include "datatypes/series/text-from-bytes.h"
#include "runtime/runtime-record.h"

namespace qel {

namespace {

bool needs_quotes(std::string_view argument) {
  // An empty argument is quoted so that it does not vanish on splitting. Space and tab would split
  // a word, and a bare double quote would start quoting.
  return argument.empty() || argument.find_first_of(" \t\"") != std::string_view::npos;
}

}  // namespace

std::string command_line_text(std::span<char* const> arguments) {
  std::string line;
  for (const char* argument : arguments) {
    std::string_view text(argument);
    if (!line.empty()) line += ' ';
    if (!needs_quotes(text)) {
      line += text;
      continue;
    }
    line += '"';
    for (char c : text) {
      // Only the double quote is escaped, so a"b becomes "a\"b"; backslashes pass through
      // unchanged.
      if (c == '"') line += '\\';
      line += c;
    }
    line += '"';
  }
  return line;
}

Cell os_command_line() {
  // A null argument vector gives an empty span whatever the count says, so the line is empty.
  std::span<char* const> arguments(runtime.argument_vector, runtime.argument_vector ? runtime.argument_count : 0);
  return string_from_os_text(command_line_text(arguments));
}

}  // namespace qel
