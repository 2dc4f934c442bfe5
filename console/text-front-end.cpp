// text-front-end.cpp: the console's routines over standard input and output, and its start.
#include "console/text-front-end.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "boot/system-object.h"
#include "console/settings-file.h"
#include "console/terminal-line-input.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/series.h"
#include "datatypes/series/string-convert.h"
#include "datatypes/series/text-from-bytes.h"
#include "evaluator/interpreter.h"
#include "evaluator/library-values.h"
#include "evaluator/output-failure.h"
#include "evaluator/print-natives.h"
#include "evaluator/routine.h"
#include "runtime/console-input.h"
#include "runtime/console-output.h"
#include "runtime/gc-root.h"
#include "runtime/interrupt.h"
#include "runtime/stdout-print-hook.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

using Arguments = std::span<const RoutineArgument>;

// system/console/size from the terminal: columns x rows.
void refresh_console_size() {
  if (Cell* size = system_field_cell({"console", "size"}))
    *size = make_cell(Type::pair, 0, static_cast<uint32_t>(console_columns()), static_cast<uint32_t>(console_rows()));
}

// The strings of a history block, from its position on: the lines the editor browses.
std::vector<std::string> history_lines(const Cell& block) {
  std::vector<std::string> lines;
  for (int64_t at = series_clamped_index(block); at < block_total_cells(block); ++at) {
    const Cell& line = *block_cell_at(block, at);
    if (cell_type(line) == Type::string) lines.push_back(string_to_utf8(line));
  }
  return lines;
}

// Notes whether a line is open after a read: a terminal's read ends the line (the tty echoes the
// line end, or one is written), so does an echoed answer; a read that showed nothing after its
// question leaves the line as the question left it.
void note_line_after_read(const std::string& question, bool line_ended) {
  if (line_ended || console_input_is_terminal())
    print_set_last_line_flag(true);
  else if (!question.empty())
    print_set_last_line_flag(question.back() == '\n');
}

// read-answer question hide history echo: the answer to the question, none at the end of input;
// on a terminal read through the line editor, whose Up and Down browse the history block; from a
// pipe echoed when echo is asked. The size follows a resize seen since the last question.
RoutineResult read_answer(Arguments arguments) {
  flush_output_or_raise();  // a question after output that failed would go unseen
  if (console_resized()) refresh_console_size();
  const std::string question = string_to_utf8(*arguments[0].cell);
  const bool hide = arguments[1].integer != 0;
  const bool echo = arguments[3].integer != 0;
  std::optional<std::string> answer = line_editing_available()
                                          ? edit_terminal_line(question, hide, history_lines(*arguments[2].cell))
                                          : console_ask(question, hide, echo);
  note_line_after_read(question, echo && answer);
  *value_stack.base = answer ? string_from_utf8_bytes({reinterpret_cast<const uint8_t*>(answer->data()), answer->size()})
                             : make_cell(Type::none);
  return {};
}

// Whether standard error goes where standard output goes (the same terminal or file).
bool errors_join_output() {
  struct stat output{}, errors{};
  return ::fstat(STDOUT_FILENO, &output) == 0 && ::fstat(STDERR_FILENO, &errors) == 0 &&
         output.st_dev == errors.st_dev && output.st_ino == errors.st_ino;
}

// The warning standard error got when the settings file could not be loaded shows in the console
// too, once: a session whose standard error goes elsewhere would never see it. A script's
// standard output is the script's own, and never gets it.
void show_settings_warning() {
  const std::string& warning = settings_load_warning();
  if (warning.empty() || command_line_shape().script || errors_join_output()) return;
  const std::string line = warning + "\n";
  console_write_utf8(line.data(), line.size());
  console_flush_if_terminal();
}

// console-title text: the title of the terminal the console runs in; nowhere else can show one.
RoutineResult console_title(Arguments arguments) {
  if (::isatty(STDOUT_FILENO) != 1) return {};
  const std::string title = terminal_title_sequence(string_to_utf8(*arguments[0].cell));
  console_write_utf8(title.data(), title.size());
  console_flush();
  return {};
}

// console-interrupted?: whether Ctrl+C halted what ran since it was last asked.
RoutineResult console_interrupted(Arguments) { return {interrupt_halted() ? 1 : 0, 0}; }

// flush-output: what was printed goes out now, or the output's failure is raised.
RoutineResult flush_output(Arguments) {
  flush_output_or_raise();
  return {};
}

constexpr NamedRoutine kConsoleRoutines[] = {
    {"read-answer", read_answer},
    {"console-title", console_title},
    {"console-interrupted?", console_interrupted},
    {"flush-output", flush_output},
};

}  // namespace

std::string terminal_title_sequence(std::string_view title) {
  std::string sequence = "\x1B]0;";
  for (size_t i = 0; i < title.size(); ++i) {
    const auto byte = static_cast<uint8_t>(title[i]);
    if (byte < 0x20 || byte == 0x7F) continue;
    const auto next = i + 1 < title.size() ? static_cast<uint8_t>(title[i + 1]) : 0;
    if (byte == 0xC2 && next >= 0x80 && next <= 0x9F) {  // U+0080 to U+009F, the C1 controls
      ++i;
      continue;
    }
    sequence += title[i];
  }
  return sequence + '\a';
}

void register_console_routines() {
  for (const NamedRoutine& routine : kConsoleRoutines) register_routine_once(routine.name, routine.function);
}

void text_front_end_launch() {
  stdout_print_hook_install();
  // `qel script | head -1` ends as a pipeline expects; `qel script > /dev/full` fails
  console_output_answer_for_failures(true);
  if (line_editing_available()) line_editing_install();
  console_watch_terminal_signals();
  refresh_console_size();
  show_settings_warning();
  print_set_last_line_flag(true);  // nothing printed yet: no line is open
  const Cell launch = system_field({"console", "launch"});
  if (cell_type(launch) == Type::function) call_function_with(launch, {});
}

}  // namespace qel
