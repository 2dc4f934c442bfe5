// front-end.cpp: the choice between the GUI console and the text console, and the GUI's start.
#include "console/front-end.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "boot/system-object.h"
#include "console/text-front-end.h"
#include "evaluator/interpreter.h"
#include "evaluator/library-values.h"
#include "evaluator/object.h"
#include "evaluator/print-natives.h"
#include "gui/backend/backend-start.h"
#include "runtime/exits.h"
#include "runtime/gc-root.h"
#include "runtime/os.h"
#include "runtime/quit.h"
#include "runtime/stdout-print-hook.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

// A pipe or a file on standard input is a script of lines: no window reads it.
bool input_is_piped() {
  struct stat status{};
  if (::fstat(STDIN_FILENO, &status) != 0) return false;
  return S_ISFIFO(status.st_mode) || S_ISREG(status.st_mode);
}

std::string display_named(const BackendChoice& choice) { return choice.display.empty() ? "(none)" : choice.display; }

// The one line "--gui" gets when no GTK can be chosen.
std::string gui_refusal(const BackendChoice& choice) {
  if (choice.kind == BackendKind::refused)
    return "qel: --gui: QEL_VIEW is " + choice.refused_value + "; accepted: headless gtk\n";
  if (choice.display.empty()) return "qel: --gui needs a display: DISPLAY and WAYLAND_DISPLAY are not set\n";
  return "qel: --gui needs the GTK back end, and QEL_VIEW is headless\n";
}

// GTK's start at its first use, here the console's: whether it started.
bool gui_started() {
  Cell* top = value_stack.top;
  const bool started = trap_errors([] { started_backend(); }, kFrameTryAll).taken == 0;
  value_stack.top = top;  // the failure's error, pushed by the trap
  return started;
}

// The GUI console: output also reaches standard output; the engine knows it runs in a window;
// gui-console-ctx is made and its launch never returns while the console is open.
void gui_front_end_launch() {
  stdout_print_hook_install();
  print_set_last_line_flag(true);  // nothing printed yet: no line is open
  started_backend().leave_keys_to_faces();  // F10 and Alt with a letter are the console face's
  if (Cell* gui = system_field_cell({"console", "gui?"})) *gui = make_cell(Type::logic, 1);
  GcRoot<Cell> console(call_function_with(library_value(LibraryValue::make_gui_console), {}));
  const Cell launch = object_field(*console, "launch");
  if (cell_type(launch) == Type::function) call_function_with(launch, {});
}

}  // namespace

FrontEnd choose_front_end(const FrontEndFacts& facts) {
  if (facts.cli) return FrontEnd::text;
  if (facts.gui) return facts.backend == BackendKind::gtk ? FrontEnd::gui : FrontEnd::gui_refused;
  if (facts.script || facts.input_piped) return FrontEnd::text;
  return facts.backend == BackendKind::gtk ? FrontEnd::gui : FrontEnd::text;
}

void console_launch() {
  const CommandLineShape shape = command_line_shape();
  const BackendChoice choice = choose_backend_from_environment();
  const FrontEndFacts facts{shape.cli, shape.gui, shape.script, choice.kind, input_is_piped()};
  switch (choose_front_end(facts)) {
    case FrontEnd::gui_refused:
      write_standard_error(gui_refusal(choice));
      quit_return(1);
    case FrontEnd::gui:
      if (gui_started()) return gui_front_end_launch();
      if (shape.gui) {
        write_standard_error("qel: --gui: GTK cannot start on display " + display_named(choice) + "\n");
        quit_return(1);
      }
      write_standard_error("qel: no GUI console: GTK cannot start on display " + display_named(choice) +
                           "; the text console runs\n");
      return text_front_end_launch();
    case FrontEnd::text:
      return text_front_end_launch();
  }
}

}  // namespace qel
