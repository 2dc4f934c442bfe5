// gui-print.cpp: the GUI console's print hooks (see gui-print.h).
#include "console/gui-print.h"

#include <array>
#include <span>
#include <string>

#include "datatypes/scalars/integer.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/string-load.h"
#include "evaluator/interpreter.h"
#include "evaluator/object.h"
#include "evaluator/print-natives.h"
#include "evaluator/routine.h"
#include "runtime/scoped-restore.h"
#include "evaluator/trace.h"
#include "gui/backend/backend-start.h"
#include "gui/backend/backend.h"
#include "gui/backend/face-paint.h"
#include "runtime/call-stack.h"
#include "runtime/collector.h"
#include "runtime/console-input.h"
#include "runtime/contexts.h"
#include "runtime/error-raise.h"
#include "runtime/exits.h"
#include "runtime/gc-root.h"
#include "runtime/language-thread.h"
#include "runtime/print-hooks.h"
#include "runtime/root-block.h"
#include "runtime/services.h"
#include "runtime/text/string-core.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

using Arguments = std::span<const RoutineArgument>;

// A print needs this much room on the language stacks, or it raises stack-overflow rather than
// run the terminal's code past their ends.
constexpr ptrdiff_t kLeastFreeFrames = 60;
constexpr ptrdiff_t kLeastFreeCells = 80;

// Where the hooks keep what they use, in root-block slots so the collector keeps it: the text
// cell that runtime messages are decoded into (one string, reused), and the terminal's vprint.
// Slot 0 means not installed. The global words they read or call by, looked up once as they are
// installed: gui-console-ctx, vprint and on-time.
struct GuiPrint {
  uint32_t text_slot = 0;
  uint32_t vprint_slot = 0;
  Cell console_word, vprint_name, on_time_name;
};
GuiPrint gui_print;

// The terminal's code under way: a vprint (its buffer's series may be out of step until it
// ends), or an owed output's flush.
int vprints_under_way = 0;
bool flushing = false;

// The terminal's on-time failed in a flush of this evaluation: its error was printed, and the
// flushes run it no more until the next evaluation.
bool on_time_failed = false;

bool stacks_have_room() {
  return call_stack_end() - call_stack.top >= kLeastFreeFrames && stack_end() - stack_top() >= kLeastFreeCells;
}

void guard_stacks() {
  if (!stacks_have_room()) stack_overflow();
  check_stack_headroom();
}

// Every print and prin: the text and whether a line end follows go to vprint. Tracing is off
// while the terminal's own code runs and comes back however it ends.
void gui_print_hook(const Cell& text, bool newline) {
  guard_stacks();
  ScopedRestore<uint32_t> tracing(trace_enabled);
  ScopedRestore<int> under_way(vprints_under_way);
  trace_enabled = 0;
  ++vprints_under_way;
  const std::array<Cell, 2> arguments = {text, make_cell(Type::logic, newline ? 1 : 0)};
  call_function_named(*root_slot(gui_print.vprint_slot), arguments, gui_print.vprint_name, 0);
}

// A runtime message: its bytes (their own line ends included) become the text cell's string,
// ill-formed UTF-8 as U+FFFD, and go on as a prin would.
void gui_print_bytes_hook(const char* bytes, size_t length, uint32_t) {
  const std::string text = utf8_sanitized({reinterpret_cast<const uint8_t*>(bytes), length});
  Cell* cell = root_slot(gui_print.text_slot);
  if (cell_type(*cell) == Type::string) {
    string_reset(*cell);
  } else {
    Cell made;
    string_make_at(made, static_cast<int64_t>(text.size()));
    *root_slot(gui_print.text_slot) = made;
  }
  const Cell string = *root_slot(gui_print.text_slot);
  string_append_utf8(string.w2, text);
  gui_print_hook(string, false);
}

// The value of gui-console-ctx.
Cell gui_console(const Cell& console_word) { return *word_value_cell(console_word); }

// Code that runs away from the loop keeps the console face's timer from ticking, and with it the
// terminal's on-time, which brings the redraws prints only counted to the screen. While the
// console evaluates, the halt key's watch asks for a safe point ten times a second; there, when
// the terminal counts a redraw it owes, on-time runs as the timer would run it, and the console
// window's paints still queued (a redraw asked too soon after the last paint) are painted. With
// nothing owed no code of the language runs. Never inside the terminal's own output or the
// console face's paint, and never into the code that runs: an error of on-time is printed, once,
// and only Ctrl+C's halt goes on from here as from any safe point.
void flush_owed_output() {
  if (gui_print.vprint_slot == 0 || vprints_under_way > 0 || flushing || !stacks_have_room()) return;
  GcRoot<Cell> console(gui_console(gui_print.console_word));
  GcRoot<Cell> terminal(object_field(*console, "terminal"));
  Backend* backend = active_backend();
  if (!backend || face_paint_in_progress(object_field(*console, "console"))) return;
  ScopedRestore<bool> once(flushing);
  ScopedRestore<uint32_t> tracing(trace_enabled);
  flushing = true;
  trace_enabled = 0;
  bool in_on_time = false;
  const Caught caught = trap_errors([&] {
    check_stack_headroom();
    const Cell owed = object_field(*terminal, "redraw-cnt"), on_time = object_field(*terminal, "on-time");
    if (!on_time_failed && cell_type(owed) == Type::integer && integer_value(owed) != 0 && cell_type(on_time) == Type::function) {
      in_on_time = true;
      call_function_named(on_time, {}, gui_print.on_time_name, 0);
      in_on_time = false;
    }
    const Cell state = object_field(object_field(*console, "win"), "state");
    if (cell_type(state) == Type::block && block_length(state) > 0) backend->refresh_window(*block_cell_at(state, state.w1));
  }, kFrameTryAll);
  if (caught.taken != kThrowError) return;
  GcRoot<Cell> error(*stack_last_value());
  stack_drop(1);
  if (!in_on_time) return;  // the window's refresh failed: nothing of the terminal's to tell
  on_time_failed = true;
  // Printed as the timer's handler would print it; an error of the print itself is dropped.
  if (trap_errors([&] { services().print(*error); }, kFrameTryAll).taken == kThrowError) stack_drop(1);
}

// gui-console-ctx/terminal/vprint, or an error naming what is missing.
Cell terminal_vprint(const Cell& console_word) {
  const Cell terminal = object_field(gui_console(console_word), "terminal");
  const Cell vprint = object_field(terminal, "vprint");
  if (cell_type(vprint) != Type::function) raise_error(error_id("script", "no-value"), console_word);
  return vprint;
}

// add-gui-print: the service does the work.
RoutineResult add_gui_print(Arguments) {
  services().add_gui_print();
  return {};
}

// line-ended: a read of the terminal has ended its line, as a read of the text console does, so
// the engine's next question needs no line end printed first.
RoutineResult line_ended(Arguments) {
  print_set_last_line_flag(true);
  return {};
}

constexpr NamedRoutine kGuiConsoleRoutines[] = {
    {"add-gui-print", add_gui_print},
    {"line-ended", line_ended},
};

}  // namespace

void install_gui_print() {
  if (gui_print.text_slot != 0) return;
  const Cell console_word = word_from_c_string("gui-console-ctx");
  const Cell vprint = terminal_vprint(console_word);
  gui_print = {root_slot_append(make_cell(Type::unset)), root_slot_append(vprint), console_word,
               word_from_c_string("vprint"), word_from_c_string("on-time")};
  print_hooks_add(gui_print_hook, gui_print_bytes_hook);
}

void register_gui_console_routines() {
  for (const NamedRoutine& routine : kGuiConsoleRoutines) register_routine_once(routine.name, routine.function);
}

void flush_owed_output_while(bool evaluating) {
  on_time_failed = false;
  if (evaluating) safepoint_add_signal_hook(flush_owed_output);
  else safepoint_remove_signal_hook(flush_owed_output);
}

void forget_gui_print() {
  print_hooks_remove(gui_print_hook, gui_print_bytes_hook);
  safepoint_remove_signal_hook(flush_owed_output);
  gui_print = {};
}

}  // namespace qel
