// terminal-line-input.cpp: the line editor on the terminal: its mode, its input and its writes.
#include "console/terminal-line-input.h"

#include <termios.h>
#include <unistd.h>

#include "console/line-editor.h"
#include "console/text-columns.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/string-convert.h"
#include "datatypes/series/text-from-bytes.h"
#include "evaluator/interpreter.h"
#include "evaluator/library-values.h"
#include "evaluator/print-natives.h"
#include "runtime/console-input.h"
#include "runtime/console-output.h"
#include "runtime/exits.h"
#include "runtime/gc-root.h"
#include "runtime/os-environment.h"
#include "runtime/os.h"
#include "runtime/print-hooks.h"
#include "runtime/series.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

// How long an ESC waits for the rest of a key's sequence before it counts as the Escape key;
// a sequence's bytes come together, a person's next key much later.
constexpr int kEscapeWaitMs = 100;

// The columns of the row the last prin left open (print says whether one is).
size_t open_row_columns = 0;

void follow_open_row(const Cell& text, bool newline) {
  if (newline) {
    open_row_columns = 0;
    return;
  }
  const std::string printed = string_to_utf8(text);
  const size_t row_end = printed.rfind('\n');
  if (row_end == std::string::npos)
    open_row_columns += text_columns(printed);
  else
    open_row_columns = text_columns(std::string_view(printed).substr(row_end + 1));
}

// The question's last row.
std::string_view last_row(std::string_view question) {
  const size_t row_end = question.rfind('\n');
  return row_end == std::string_view::npos ? question : question.substr(row_end + 1);
}

// The columns the question's last row takes, after what an open row holds already.
size_t question_columns(std::string_view question) {
  const bool open_row = !print_last_line_flag() && question.find('\n') == std::string_view::npos;
  return (open_row ? open_row_columns : 0) + text_columns(last_row(question));
}

// A string! of the UTF-8 text, positioned at the character `at`.
Cell text_at(std::string_view text, size_t at) {
  Cell string = string_from_utf8_bytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
  string.w1 = static_cast<uint32_t>(at);
  return string;
}

// Tab's search: the console's completion, the one the GUI console's Tab calls, given the input
// positioned at the caret. Its first item is the new input (from its head) positioned at the
// new caret, the candidates follow it when several match. A completion that fails (a folder
// that cannot be read) does nothing, as a key that found nothing.
std::optional<Completion> complete_input(std::string_view text, size_t caret) {
  const Cell complete = library_field(LibraryValue::complete_context, "complete-input");
  if (cell_type(complete) != Type::function) return std::nullopt;
  GcRoot<Cell> input(text_at(text, caret)), found(make_cell(Type::none));
  Cell* const top = value_stack.top;
  const Caught caught = trap_errors([&] {
    const Cell arguments[] = {*input, make_cell(Type::logic, 1)};
    *found = call_function_with(complete, arguments);
  });
  value_stack.top = top;  // the error, pushed by the trap
  if (caught.taken != 0 || cell_type(*found) != Type::block || series_clamped_index(*found) >= block_total_cells(*found))
    return std::nullopt;
  Completion completion;
  for (int64_t at = series_clamped_index(*found); at < block_total_cells(*found); ++at) {
    Cell item = *block_cell_at(*found, at);
    if (cell_type(item) != Type::string && cell_type(item) != Type::file) return std::nullopt;  // names only
    if (at == series_clamped_index(*found)) {
      completion.caret = static_cast<size_t>(series_clamped_index(item));
      item.w1 = 0;
      completion.text = string_to_utf8(item);
    } else {
      completion.candidates.push_back(string_to_utf8(item));
    }
  }
  return completion;
}

void write_screen(LineEditor& editor) {
  const std::string screen = editor.take_screen();
  os_write_all(STDOUT_FILENO, screen.data(), screen.size());
}

}  // namespace

bool line_editing_available() {
  return ::isatty(STDIN_FILENO) == 1 && ::isatty(STDOUT_FILENO) == 1 && os_get_env("TERM") != "dumb";
}

void line_editing_install() {
  print_hooks_remove(follow_open_row, nullptr);
  print_hooks_add(follow_open_row, nullptr);
}

std::optional<std::string> edit_terminal_line(std::string_view question, bool hide, std::vector<std::string> history) {
  const TerminalModesOff raw(ICANON | ECHO | IEXTEN);  // before the question: nothing typed echoes
  console_write_utf8(question.data(), question.size());
  console_flush();
  size_t columns = static_cast<size_t>(console_columns());
  LineEditor editor(std::move(history), hide, columns, question_columns(question), std::string(last_row(question)));
  editor.set_completer(complete_input);
  open_row_columns = 0;  // the read ends the row
  write_screen(editor);
  while (editor.end() == LineEnd::open) {
    std::string_view bytes;
    switch (console_input_bytes(editor.escape_waiting() ? kEscapeWaitMs : -1, bytes)) {
      case InputWait::bytes:
        console_input_take(editor.feed(bytes));
        break;
      case InputWait::ended:
        editor.input_end();
        break;
      case InputWait::interrupted:
        console_input_drop();
        editor.interrupt();
        break;
      case InputWait::idle:  // the time passed, or a signal (a resize, a continue) came
        editor.pause();
        if (console_continued()) editor.show_again();  // the shell left the cursor on a fresh row
        if (const auto now = static_cast<size_t>(console_columns()); now != columns) editor.resize(columns = now);
        break;
    }
    write_screen(editor);
  }
  if (editor.end() == LineEnd::input_ended) return std::nullopt;
  return editor.line();
}

}  // namespace qel
