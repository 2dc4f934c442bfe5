// line-editor.h: the text console's line editor: the keys a terminal sends come in as bytes, and
// out come the writes that show the input line and, once it ends, the line read.
//
// The input shows on one row after the question, scrolled sideways so that the caret stays in
// view however long the line grows; each change writes the row again from the input's first
// column ("\r", a move right, the text, an erase to the row's end, the caret put back). Typing at
// the end of a line that fits writes only the character. When the line ends it is written whole,
// unscrolled, followed by a line end, so the screen keeps what was entered.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "console/terminal-keys.h"

namespace qel {

// How the line read ended: not yet; Enter; Escape (the line with an ESC after it, which the
// console takes as a cancel); end of input (Ctrl+D on an empty line, or the input's own end);
// Ctrl+C (an ESC alone).
enum class LineEnd : uint8_t { open, entered, cancelled, input_ended, interrupted };

// What Tab's search found for the input: the input completed and its caret, and the candidates
// (more than one: shown in a list above the input). Texts are UTF-8; the caret counts characters.
struct Completion {
  std::string text;
  size_t caret = 0;
  std::vector<std::string> candidates;
};
// Tab's search over the input and its caret; none when there is nothing to do.
using Completer = std::function<std::optional<Completion>(std::string_view text, size_t caret)>;

class LineEditor {
 public:
  // history: the lines Up, Down and Ctrl+R reach, newest first. hidden: each character shows as
  // "*". columns: the terminal's width; question_columns: the columns the question's last row
  // takes on its row, the input starting right after it (when they leave the input too little
  // room it starts on a row of its own); question_row: that row's text, written again whenever
  // the row is shown anew (a cleared screen, a list of candidates, a continue after a stop).
  LineEditor(std::vector<std::string> history, bool hidden, size_t columns, size_t question_columns,
             std::string question_row);

  // Tab completes through it; without one, Tab does nothing.
  void set_completer(Completer completer) { completer_ = std::move(completer); }

  // Takes bytes until the line ends; answers how many it took (the rest belong to later reads).
  size_t feed(std::string_view bytes);
  // Whether an ESC waits to be told apart from the start of a key's sequence.
  bool escape_waiting() const { return decoder_.escape_waiting(); }
  // No byte followed soon: a waiting ESC was the Escape key.
  void pause();
  // The terminal's width changed: the row is shown again at the new width.
  void resize(size_t columns);
  // The row was lost (the process stopped and continued, the cursor on a fresh row): the
  // question's last row and the input after it are shown again.
  void show_again();
  // The input itself ended: a line typed so far is entered, else input ends.
  void input_end();
  // Ctrl+C: the line goes; the row shows ^C after what was typed.
  void interrupt();

  LineEnd end() const { return end_; }
  // The line read: the input (with an ESC after it when cancelled, an ESC alone when
  // interrupted), UTF-8.
  std::string line() const;
  // The bytes to write to the terminal since the last call.
  std::string take_screen();

 private:
  struct Binding;
  static const Binding kBindings[];

  // What the keys do: the actions of the key table.
  void enter();
  void cancel();
  void end_or_delete();
  void backspace();
  void delete_forward();
  void caret_left();
  void caret_right();
  void caret_home();
  void caret_end();
  void word_left();
  void word_right();
  void empty_input();
  void erase_to_start();
  void erase_word_before();
  void older_line();
  void newer_line();
  void clear_screen();
  void complete();
  void search_history();

  // The history search of Ctrl+R: a query typed, and the newest line from `match` on (counted
  // from 1) that holds it; the line and caret it started from come back when it is left with
  // Escape or Ctrl+G.
  struct Search {
    std::u32string query;
    size_t match = 0;  // 0: no line found yet
    bool failed = false;
    std::u32string text;
    size_t caret = 0;
  };

  void take_key(const Key& key);
  const Binding* binding_of(const Key& key) const;
  void take_search_key(const Key& key);
  void find_match(size_t from);
  void leave_search(bool restore);
  std::u32string search_prefix() const;
  void insert(char32_t code);
  void fetch_history(int step);
  void erase(size_t from, size_t to);
  size_t word_start_before(size_t at) const;
  size_t word_end_after(size_t at) const;
  void show_candidates(const std::vector<std::string>& candidates);
  void place_input(size_t start_column);
  void show_from(size_t start_column);
  size_t input_column() const;
  size_t room() const;
  size_t shown_width(char32_t code) const;
  size_t shown_columns(size_t from, size_t to) const;
  bool fits_from(size_t from) const;
  size_t earliest_view(size_t to) const;
  void keep_caret_in_view();
  void append_shown(char32_t code);
  void move_right(size_t columns);
  void redraw();
  void finish(LineEnd end);

  std::vector<std::string> history_;
  bool hidden_;
  size_t columns_;
  std::string question_row_;
  Completer completer_;
  std::optional<Search> search_;  // while Ctrl+R searches
  size_t start_column_ = 0;  // the row's column where the input starts (a search's prefix first)
  std::u32string text_;
  size_t caret_ = 0;
  size_t view_ = 0;  // the first character in view
  size_t history_index_ = 0;  // 0: the line being edited; k: the k-th newest history line
  std::u32string edited_text_;  // the line being edited, kept while the history is browsed
  size_t edited_caret_ = 0;
  LineEnd end_ = LineEnd::open;
  bool redraw_due_ = false;  // the row no longer shows the input as it is
  KeyDecoder decoder_;
  std::vector<Key> keys_;
  std::string screen_;
};

}  // namespace qel
