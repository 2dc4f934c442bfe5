// terminal-buffer.cpp: the terminal's line buffer on its output path (see terminal-buffer.h).
//
// The routines work on the terminal object's fields as its Qel functions did: the four parallel
// series, the row counts and the view. Each takes the terminal and the console's scroller, whose
// fields are set as a set-word sets them, so the scroll bar follows through its change handler.
#include "console/terminal-buffer.h"

#include <algorithm>
#include <array>
#include <deque>
#include <span>

#include "datatypes/scalars/integer.h"
#include "datatypes/scalars/logic.h"
#include "datatypes/scalars/truth.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/series.h"
#include "evaluator/interpreter.h"
#include "evaluator/object.h"
#include "evaluator/routine.h"
#include "gui/backend/backend-start.h"
#include "gui/backend/backend.h"
#include "runtime/contexts.h"
#include "runtime/error-raise.h"
#include "runtime/gc-root.h"
#include "runtime/series.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

using Arguments = std::span<const RoutineArgument>;

// The four series of the buffer, which advance, compact and clear together.
constexpr const char* kBufferSeries[] = {"lines", "nlines", "heights", "flags"};

// A whole number field: an integer as it is, a float truncated, anything else 0.
int32_t whole(const Cell& value) {
  if (cell_type(value) == Type::integer) return integer_value(value);
  if (cell_type(value) == Type::float_) return static_cast<int32_t>(payload_f64(value));
  return 0;
}

// The fields of an object by name. Set fields go through word setting, so an object with a
// change handler (the scroller) hears of them. Each field's word is bound once per routine call.
class Fields {
 public:
  explicit Fields(const Cell& object) : object_(object) {}
  Cell get(const char* name) const { return *word_value_cell(word(name)); }
  int32_t number(const char* name) const { return whole(get(name)); }
  bool flag(const char* name) const { return cell_truthy(get(name)); }
  void set(const char* name, const Cell& value) const {
    Cell bound = word(name);
    word_set_core(bound, value, object_.w1, true);
  }
  // A number set to the value it holds is left alone: the scroller's handler would only tell
  // the scroll bar what it shows already, on every printed line once the buffer is full.
  void set_number(const char* name, int32_t n) const {
    const Cell now = get(name);
    if (cell_type(now) == Type::integer && integer_value(now) == n) return;
    set(name, integer_cell_of(n));
  }
  void set_flag(const char* name, bool on) const {
    Cell value;
    set(name, *logic_make_at(value, on));
  }
  // The series field's cell itself, to move its position: valid until the next allocation.
  Cell& series(const char* name) const { return *word_value_cell(word(name)); }
  int32_t length(const char* name) const { return series_length_from_index(series(name), false); }

 private:
  struct BoundWord {
    const char* name;
    Cell word;
  };

  // The field's word bound to the object (names are compared as the same literal).
  const Cell& word(const char* name) const {
    for (const BoundWord& bound : bound_)
      if (bound.name == name) return bound.word;
    const uint32_t symbol = symbol_intern_cstring(name);
    const int32_t slot = context_find_word(object_.w1, symbol, true);
    if (slot < 0) raise_error(error_id("script", "no-value"), make_cell(Type::word, 0, symbol, kUnresolved));
    bound_.push_back({name, make_cell(Type::word, object_.w1, symbol, static_cast<uint32_t>(slot))});
    return bound_.back().word;
  }

  Cell object_;
  mutable std::deque<BoundWord> bound_;  // a deque: the words handed out stay where they are
};

// Entry n (from 1) of a buffer series, 0 when there is none.
int32_t entry(const Fields& terminal, const char* name, int64_t n) {
  return whole(series_pick_value(terminal.get(name), n));
}

// Appends to a buffer series: a line to `lines`, a number to a vector. None of them has an
// owner to tell.
void append_to(const Fields& terminal, const char* name, const Cell& value) {
  const Cell series = terminal.get(name);
  if (cell_type(series) == Type::block) {
    block_append_copy(series, value);
    return;
  }
  const ElementHooks& hooks = series_element_hooks(cell_type(series));
  hooks.check(series, value);
  const int64_t tail = series_total_length(series);
  series_open_gap(series, tail, 1, Growth::doubled);
  hooks.store(series, tail, value);
}

// The terminal and the console's scroller a routine works on.
struct View {
  Fields terminal;
  Fields scroller;
};

View view_of(Arguments arguments) { return {Fields(*arguments[0].cell), Fields(*arguments[1].cell)}; }

// Compacts the four series with the terminal's reset-buffer, once max-lines dropped entries lie
// before them.
void compact(const Fields& terminal) {
  const Cell reset = terminal.get("reset-buffer");
  for (const char* name : kBufferSeries) {
    const std::array<Cell, 1> arguments = {terminal.get(name)};
    const Cell compacted = call_function_with(reset, arguments);
    terminal.set(name, compacted);
  }
}

// The selection's line numbers follow n dropped lines; a selection whose line goes is cleared.
void drop_from_selection(const Fields& terminal, int32_t n) {
  const Cell selects = terminal.get("selects");
  if (block_length(selects) == 0) return;
  const Cell first = series_pick_value(selects, 1), third = series_pick_value(selects, 3);
  const bool third_line = cell_type(third) == Type::integer;
  if (whole(first) <= n || (third_line && integer_value(third) <= n)) {
    block_clear_at_index(selects);
    return;
  }
  series_poke_value(selects, 1, integer_cell_of(whole(first) - n));
  if (third_line) series_poke_value(selects, 3, integer_cell_of(integer_value(third) - n));
}

// Drops the n oldest lines: the row count, the view, the input line's index and the selection
// follow, the four series advance past them, and once max-lines dropped entries lie before them
// they are compacted.
void drop_oldest(const Fields& terminal, int32_t n) {
  int32_t rows = 0;
  for (int32_t k = 1; k <= n; ++k) rows += entry(terminal, "nlines", k);
  terminal.set_number("line-cnt", terminal.number("line-cnt") - rows);
  terminal.set_number("top", std::max(1, terminal.number("top") - n));
  terminal.set_number("line-pos", std::max(0, terminal.number("line-pos") - n));
  drop_from_selection(terminal, n);
  for (const char* name : kBufferSeries) series_advance(terminal.series(name), n);
  if (series_index(terminal.series("lines")) + 1 > terminal.number("max-lines")) compact(terminal);
}

// Keeps the buffer within max-lines, with room for `adding` more lines; full? says whether it
// then holds max-lines. Answers whether lines were dropped.
bool fit_buffer(const Fields& terminal, int32_t adding) {
  const int32_t most = std::max(1, terminal.number("max-lines"));
  const int32_t excess = terminal.length("lines") + adding - most;
  if (excess > 0) drop_oldest(terminal, std::min(excess, terminal.length("lines")));
  terminal.set_flag("full?", terminal.length("lines") + adding >= most);
  return excess > 0;
}

// Measures the last line in rows, laid out as the box lays out text; answers the change of
// line-cnt.
int32_t calc_last_line(const Fields& terminal, bool new_line) {
  const int32_t n = terminal.length("lines");
  const int32_t rows = started_backend().text_line_count(terminal.get("box"), series_pick_value(terminal.get("lines"), n));
  const int32_t height = rows * terminal.number("line-h");
  int32_t delta = rows;
  if (new_line || n > terminal.length("nlines")) {
    append_to(terminal, "heights", integer_cell_of(height));
    append_to(terminal, "nlines", integer_cell_of(rows));
  } else {
    delta = rows - entry(terminal, "nlines", n);
    series_poke_value(terminal.get("heights"), n, integer_cell_of(height));
    series_poke_value(terminal.get("nlines"), n, integer_cell_of(rows));
  }
  const int32_t line_count = terminal.number("line-cnt") + delta;
  terminal.set_number("line-cnt", line_count);
  terminal.set_number("screen-cnt-saved", line_count);
  terminal.set_number("screen-cnt", std::min(line_count, terminal.number("page-cnt")));
  return delta;
}

// Scrolls forwards (delta > 0, towards older lines) from `top`: its hidden rows and delta more.
void scroll_back(const Fields& terminal, int32_t delta, int32_t hidden, int32_t line_h) {
  int32_t n = terminal.number("top");
  int32_t count = delta + hidden + entry(terminal, "nlines", n);
  while (count >= 1 && n >= 1) count -= entry(terminal, "nlines", n--);
  if (count > 0) {
    terminal.set_number("top", 1);
    return;
  }
  terminal.set_number("top", n + 1);
  terminal.set_number("scroll-y", count * line_h);
}

// Scrolls towards newer lines (delta < 0) from `top` less its hidden rows.
void scroll_on(const Fields& terminal, int32_t delta, int32_t hidden, int32_t line_h) {
  const int32_t length = terminal.length("lines");
  int32_t n = terminal.number("top");
  int32_t count = hidden + delta;
  while (count < 0 && n <= length) count += entry(terminal, "nlines", n++);
  if (count < 0 || n > length) {
    terminal.set_number("top", length);
  } else if (count == 0) {
    terminal.set_number("top", n);
  } else {
    terminal.set_number("top", n - 1);
    terminal.set_number("scroll-y", (count - entry(terminal, "nlines", n - 1)) * line_h);
  }
}

// Scrolls by delta rows (positive towards older lines) from the scroller's position or from
// `from`. The view is `top` shown from a row: scroll-y is 0 or minus the rows of it scrolled
// off, in pixels.
void scroll_lines(const View& view, int32_t delta, const Cell& from) {
  const Fields& terminal = view.terminal;
  const int32_t end = view.scroller.number("max-size") - terminal.number("page-cnt") + 1;
  const int32_t position = cell_type(from) == Type::none ? view.scroller.number("position") : whole(from);
  if ((position == 1 && delta > 0) || (position == end && terminal.number("scroll-y") == 0 && delta < 0)) return;
  view.scroller.set_number("position", std::max(1, std::min(end, position - delta)));
  if (delta == 0) return;
  const int32_t line_h = terminal.number("line-h");
  const int32_t hidden = line_h > 0 ? terminal.number("scroll-y") / line_h : 0;
  terminal.set_number("scroll-y", 0);
  if (delta > 0)
    scroll_back(terminal, delta, hidden, line_h);
  else
    scroll_on(terminal, delta, hidden, line_h);
}

// Scrolls so that the last row is at the bottom of the area, when the content is taller than
// the page or the buffer is full.
void reset_top(const View& view) {
  const Fields& terminal = view.terminal;
  const int32_t page = terminal.number("page-cnt");
  if (terminal.number("screen-cnt-saved") <= page && !terminal.flag("full?")) return;
  const int32_t length = terminal.length("lines");
  terminal.set_number("top", length);
  terminal.set_number("scroll-y", terminal.number("line-h") - entry(terminal, "heights", terminal.length("heights")));
  scroll_lines(view, page - 1, integer_cell_of(view.scroller.number("max-size") - page + 1));
}

// Measures the last line and keeps the view on the newest output.
void calc_top(const View& view, bool new_line) {
  const Fields& terminal = view.terminal;
  const int32_t n = calc_last_line(terminal, new_line);
  const int32_t page = terminal.number("page-cnt");
  if (n < 0 && terminal.number("screen-cnt-saved") <= page && !terminal.flag("full?"))
    view.scroller.set_number("position", std::max(1, view.scroller.number("position") + n));
  if (n != 0) view.scroller.set_number("max-size", terminal.number("line-cnt") - 1 + page);
  const int32_t screen = terminal.number("screen-cnt");
  if (screen < page) terminal.set_number("screen-cnt", std::min(page, screen + n));
  if (screen + n - page >= 0) reset_top(view);
}

// Measures every line again (the font changed) and puts the view back: on the end when it
// showed the end (the last row at the area's bottom), so the input line and its caret stay in
// view; else on the line that was at the top.
void measure_lines(const View& view, bool showed_end) {
  const Fields& terminal = view.terminal;
  const Cell box = terminal.get("box");
  const int32_t length = terminal.length("lines"), line_h = terminal.number("line-h");
  int32_t rows_before_top = 0, total = 0;
  for (int32_t n = 1; n <= length; ++n) {
    const int32_t rows = started_backend().text_line_count(box, series_pick_value(terminal.get("lines"), n));
    series_poke_value(terminal.get("nlines"), n, integer_cell_of(rows));
    series_poke_value(terminal.get("heights"), n, integer_cell_of(rows * line_h));
    if (n < terminal.number("top")) rows_before_top += rows;
    total += rows;
  }
  const int32_t page = terminal.number("page-cnt");
  terminal.set_number("line-cnt", total);
  terminal.set_number("screen-cnt-saved", total);
  terminal.set_number("screen-cnt", std::min(total, page));
  terminal.set_number("scroll-y", 0);
  view.scroller.set_number("max-size", total - 1 + page);
  if (showed_end) {
    terminal.set_number("top", 1);
    view.scroller.set_number("position", 1);
    reset_top(view);
  } else {
    view.scroller.set_number("position", std::max(1, std::min(total, rows_before_top + 1)));
  }
}

// Adds one line, dropping the oldest lines first when the buffer holds max-lines.
void add_line(const View& view, const Cell& line) {
  const bool dropped = fit_buffer(view.terminal, 1);
  append_to(view.terminal, "lines", line);
  append_to(view.terminal, "flags", integer_cell_of(0));
  calc_top(view, dropped);
}

// The routines: the terminal first, then (but for the two that need no view) the scroller.
RoutineResult terminal_fit_buffer(Arguments arguments) {
  return {fit_buffer(Fields(*arguments[0].cell), static_cast<int32_t>(arguments[1].integer)) ? 1 : 0, 0};
}
RoutineResult terminal_calc_last_line(Arguments arguments) {
  return {calc_last_line(Fields(*arguments[0].cell), arguments[1].integer != 0), 0};
}
RoutineResult terminal_add_line(Arguments arguments) {
  GcRoot<Cell> line(*arguments[2].cell);
  add_line(view_of(arguments), *line);
  return {};
}
RoutineResult terminal_calc_top(Arguments arguments) {
  calc_top(view_of(arguments), cell_truthy(*arguments[2].cell));
  return {};
}
RoutineResult terminal_reset_top(Arguments arguments) {
  reset_top(view_of(arguments));
  return {};
}
RoutineResult terminal_measure_lines(Arguments arguments) {
  measure_lines(view_of(arguments), cell_truthy(*arguments[2].cell));
  return {};
}
RoutineResult terminal_scroll_lines(Arguments arguments) {
  GcRoot<Cell> from(*arguments[3].cell);
  scroll_lines(view_of(arguments), static_cast<int32_t>(arguments[2].integer), *from);
  return {};
}

constexpr NamedRoutine kTerminalBufferRoutines[] = {
    {"terminal-fit-buffer", terminal_fit_buffer},     {"terminal-add-line", terminal_add_line},
    {"terminal-calc-last-line", terminal_calc_last_line}, {"terminal-calc-top", terminal_calc_top},
    {"terminal-reset-top", terminal_reset_top},       {"terminal-scroll-lines", terminal_scroll_lines},
    {"terminal-measure-lines", terminal_measure_lines},
};

}  // namespace

void register_terminal_buffer_routines() {
  for (const NamedRoutine& routine : kTerminalBufferRoutines) register_routine_once(routine.name, routine.function);
}

}  // namespace qel
