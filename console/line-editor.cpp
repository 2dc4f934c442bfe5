// line-editor.cpp: the text console's line editor: its key table, the editing, the history
// browsing and the writes that show the input row.
#include "console/line-editor.h"

#include <algorithm>
#include <string>
#include <utility>

#include "console/text-columns.h"
#include "runtime/text/utf8-decode.h"
#include "runtime/text/utf8.h"

namespace qel {

namespace {

constexpr char32_t kEscapeCode = 27;

// The least room the input keeps after the question before it starts on a row of its own: a
// quarter of the row.
size_t least_room(size_t columns) { return columns / 4; }

// Whether a character shows in caret form ("^A"): the C0 controls and DEL, which only a history
// line can hold (typing inserts none).
bool caret_form(char32_t code) { return code < 0x20 || code == 0x7F; }

// The characters of UTF-8 text, each ill-formed stretch as U+FFFD.
std::u32string decode_utf8(std::string_view text) {
  std::u32string codes;
  const auto* at = reinterpret_cast<const uint8_t*>(text.data());
  const auto* end = at + text.size();
  while (at < end) {
    const Utf8Step step = utf8_decode_step(at, end);
    codes += step.status == Utf8Status::ok ? step.code_point : kReplacementCharacter;
    at += utf8_replacing_step_size(step);
  }
  return codes;
}

// Appends a character's UTF-8 bytes.
void append_utf8(std::string& out, char32_t code) {
  uint8_t bytes[4];
  out.append(reinterpret_cast<const char*>(bytes), utf8_encode(code, bytes));
}

std::string encode_utf8(std::u32string_view codes) {
  std::string text;
  for (char32_t code : codes) append_utf8(text, code);
  return text;
}

// The characters between words, the same the GUI console's word keys stop at; every other
// character belongs to a word.
constexpr std::u32string_view kWordBreaks = U"/\\^[](){}\"@:; \t";

bool word_break(char32_t code) { return kWordBreaks.find(code) != std::u32string_view::npos; }

constexpr std::u32string_view kSearchOpening = U"(reverse-i-search)`";
constexpr std::u32string_view kFailedSearchOpening = U"(failed reverse-i-search)`";
constexpr std::u32string_view kSearchClosing = U"': ";

constexpr char32_t kCtrlG = 7;
constexpr char32_t kCtrlR = 0x12;

}  // namespace

// A row of the key table: the key (a control character's or an Alt key's code too, and whether
// Ctrl is held with a cursor key) and its action.
struct LineEditor::Binding {
  KeyName name;
  char32_t code;
  void (LineEditor::*action)();
  bool ctrl = false;
};

const LineEditor::Binding LineEditor::kBindings[] = {
    {KeyName::control, '\r', &LineEditor::enter},          // Enter
    {KeyName::control, '\n', &LineEditor::enter},          // Enter, as the terminal turns it
    {KeyName::escape, 0, &LineEditor::cancel},
    {KeyName::control, 4, &LineEditor::end_or_delete},     // Ctrl+D
    {KeyName::control, 0x7F, &LineEditor::backspace},      // Backspace
    {KeyName::control, 8, &LineEditor::backspace},         // Ctrl+H
    {KeyName::delete_forward, 0, &LineEditor::delete_forward},
    {KeyName::left, 0, &LineEditor::caret_left},
    {KeyName::right, 0, &LineEditor::caret_right},
    {KeyName::home, 0, &LineEditor::caret_home},
    {KeyName::control, 1, &LineEditor::caret_home},        // Ctrl+A
    {KeyName::end, 0, &LineEditor::caret_end},
    {KeyName::control, 5, &LineEditor::caret_end},         // Ctrl+E
    {KeyName::left, 0, &LineEditor::word_left, true},       // Ctrl+Left
    {KeyName::right, 0, &LineEditor::word_right, true},     // Ctrl+Right
    {KeyName::alt, 'b', &LineEditor::word_left},            // Alt+B
    {KeyName::alt, 'f', &LineEditor::word_right},           // Alt+F
    {KeyName::control, 11, &LineEditor::empty_input},      // Ctrl+K
    {KeyName::control, 0x15, &LineEditor::erase_to_start},  // Ctrl+U
    {KeyName::control, 0x17, &LineEditor::erase_word_before},  // Ctrl+W
    {KeyName::up, 0, &LineEditor::older_line},
    {KeyName::down, 0, &LineEditor::newer_line},
    {KeyName::control, 0x0C, &LineEditor::clear_screen},   // Ctrl+L
    {KeyName::control, '\t', &LineEditor::complete},       // Tab
    {KeyName::control, kCtrlR, &LineEditor::search_history},  // Ctrl+R
};

LineEditor::LineEditor(std::vector<std::string> history, bool hidden, size_t columns, size_t question_columns,
                       std::string question_row)
    : history_(std::move(history)),
      hidden_(hidden),
      columns_(std::max<size_t>(columns, 1)),
      question_row_(std::move(question_row)) {
  place_input(question_columns);
}

// --- Bytes in, line out --------------------------------------------------------------------------

size_t LineEditor::feed(std::string_view bytes) {
  size_t taken = 0;
  while (taken < bytes.size() && end_ == LineEnd::open) {
    keys_.clear();
    decoder_.push(static_cast<uint8_t>(bytes[taken]), keys_);
    // A byte gives two keys only when it breaks a character: a replacement character, which
    // cannot end the line, then its own key.
    for (const Key& key : keys_) take_key(key);
    ++taken;
  }
  if (redraw_due_ && end_ == LineEnd::open) redraw();
  return taken;
}

void LineEditor::pause() {
  keys_.clear();
  decoder_.escape_alone(keys_);
  for (const Key& key : keys_) take_key(key);
}

void LineEditor::resize(size_t columns) {
  columns_ = std::max<size_t>(columns, 1);
  show_from(start_column_);
}

void LineEditor::show_again() {
  if (end_ != LineEnd::open) return;
  screen_ += '\r';
  screen_ += question_row_;
  show_from(text_columns(question_row_));
}

// The input shown again after a question that takes that many columns of the row.
void LineEditor::show_from(size_t start_column) {
  if (end_ != LineEnd::open) return;
  place_input(start_column);
  redraw();
}

void LineEditor::input_end() {
  if (end_ == LineEnd::open) finish(text_.empty() ? LineEnd::input_ended : LineEnd::entered);
}

void LineEditor::interrupt() {
  if (end_ == LineEnd::open) finish(LineEnd::interrupted);
}

std::string LineEditor::line() const {
  std::string line = end_ == LineEnd::interrupted ? std::string() : encode_utf8(text_);
  if (end_ == LineEnd::cancelled || end_ == LineEnd::interrupted) line += static_cast<char>(kEscapeCode);
  return line;
}

std::string LineEditor::take_screen() { return std::exchange(screen_, std::string()); }

void LineEditor::take_key(const Key& key) {
  if (search_) {
    take_search_key(key);
  } else if (key.name == KeyName::text) {
    insert(key.code);
  } else if (const Binding* binding = binding_of(key)) {
    (this->*binding->action)();
  }
}

// The key's row of the table; a cursor key with Ctrl that has no row of its own acts as without.
const LineEditor::Binding* LineEditor::binding_of(const Key& key) const {
  const bool coded = key.name == KeyName::control || key.name == KeyName::alt;
  for (const Binding& binding : kBindings)
    if (binding.name == key.name && (!coded || binding.code == key.code) && binding.ctrl == key.ctrl) return &binding;
  return key.ctrl ? binding_of(Key{key.name, key.code}) : nullptr;
}

// --- The actions ---------------------------------------------------------------------------------

void LineEditor::enter() { finish(LineEnd::entered); }

void LineEditor::cancel() { finish(LineEnd::cancelled); }

// Ctrl+D ends the input on an empty line, as it does in the terminal's own line reading; on any
// other it deletes the character under the caret, as the shells' line editors do.
void LineEditor::end_or_delete() {
  if (text_.empty())
    finish(LineEnd::input_ended);
  else
    delete_forward();
}

void LineEditor::backspace() {
  if (caret_ == 0) return;
  text_.erase(--caret_, 1);
  redraw_due_ = true;
}

void LineEditor::delete_forward() {
  if (caret_ == text_.size()) return;
  text_.erase(caret_, 1);
  redraw_due_ = true;
}

void LineEditor::caret_left() {
  if (caret_ == 0) return;
  --caret_;
  redraw_due_ = true;
}

void LineEditor::caret_right() {
  if (caret_ == text_.size()) return;
  ++caret_;
  redraw_due_ = true;
}

void LineEditor::caret_home() {
  caret_ = 0;
  redraw_due_ = true;
}

void LineEditor::caret_end() {
  caret_ = text_.size();
  redraw_due_ = true;
}

// Ctrl+Left and Alt+B move to the start of the word before the caret, Ctrl+Right and Alt+F to
// the end of the word after it.
void LineEditor::word_left() {
  caret_ = word_start_before(caret_);
  redraw_due_ = true;
}

void LineEditor::word_right() {
  caret_ = word_end_after(caret_);
  redraw_due_ = true;
}

void LineEditor::empty_input() { erase(0, text_.size()); }

void LineEditor::erase_to_start() { erase(0, caret_); }

void LineEditor::erase_word_before() { erase(word_start_before(caret_), caret_); }

// Takes the characters from `from` up to `to` out; the caret stays on the character it was on.
void LineEditor::erase(size_t from, size_t to) {
  text_.erase(from, to - from);
  caret_ = caret_ >= to ? caret_ - (to - from) : std::min(caret_, from);
  redraw_due_ = true;
}

// The breaks before the position, then the word before them: where that word starts.
size_t LineEditor::word_start_before(size_t at) const {
  while (at > 0 && word_break(text_[at - 1])) --at;
  while (at > 0 && !word_break(text_[at - 1])) --at;
  return at;
}

// The breaks after the position, then the word after them: where that word ends.
size_t LineEditor::word_end_after(size_t at) const {
  while (at < text_.size() && word_break(text_[at])) ++at;
  while (at < text_.size() && !word_break(text_[at])) ++at;
  return at;
}

// Ctrl+L: the screen is emptied, and its first row shows the question's last row and the input.
void LineEditor::clear_screen() {
  screen_ += "\x1B[H\x1B[2J";
  show_again();
}

// Tab: the input completed by the completer; several candidates show first, in place of the
// input on its row, and the question and the completed input follow on a fresh row. A hidden
// input is never looked up.
void LineEditor::complete() {
  if (hidden_ || !completer_ || text_.empty()) return;
  std::optional<Completion> found = completer_(encode_utf8(text_), caret_);
  if (!found) return;
  text_ = decode_utf8(found->text);
  caret_ = std::min(found->caret, text_.size());
  if (found->candidates.size() > 1)
    show_candidates(found->candidates);
  else
    redraw_due_ = true;
}

void LineEditor::show_candidates(const std::vector<std::string>& candidates) {
  screen_ += '\r';
  move_right(start_column_);
  screen_ += "\x1B[K";
  for (size_t k = 0; k < candidates.size(); ++k) {
    if (k > 0) screen_ += ' ';
    screen_ += candidates[k];
  }
  screen_ += '\n';
  view_ = 0;
  show_again();
}

void LineEditor::older_line() { fetch_history(1); }

void LineEditor::newer_line() { fetch_history(-1); }

// --- The history search --------------------------------------------------------------------------

// Ctrl+R starts a search from the newest line on; the row shows the query before the line
// found. A hidden read searches nothing.
void LineEditor::search_history() {
  if (hidden_) return;
  search_ = Search{{}, 0, false, text_, caret_};
  redraw_due_ = true;
}

// While searching: a character adds to the query, Backspace takes its last one, Ctrl+R finds
// the next older line; Escape and Ctrl+G leave with the line as it was before the search; any
// other key leaves with the line found and then does what it does.
void LineEditor::take_search_key(const Key& key) {
  redraw_due_ = true;
  if (key.name == KeyName::text && !caret_form(key.code)) {
    search_->query += key.code;
    find_match(std::max<size_t>(search_->match, 1));
  } else if (key.name == KeyName::control && key.code == kCtrlR) {
    find_match(search_->match + 1);
  } else if (key.name == KeyName::control && (key.code == 0x7F || key.code == 8)) {
    if (!search_->query.empty()) search_->query.pop_back();
    find_match(1);
  } else if (key.name == KeyName::escape || (key.name == KeyName::control && key.code == kCtrlG)) {
    leave_search(true);
  } else {
    leave_search(false);
    take_key(key);
  }
}

// The first history line from `from` on that holds the query becomes the input, the caret at
// the query's place in it; when none does the search has failed and the input stays.
void LineEditor::find_match(size_t from) {
  search_->failed = false;
  if (search_->query.empty()) return;
  for (size_t k = std::max<size_t>(from, 1); k <= history_.size(); ++k) {
    std::u32string line = decode_utf8(history_[k - 1]);
    const size_t at = line.find(search_->query);
    if (at == std::u32string::npos) continue;
    search_->match = k;
    text_ = std::move(line);
    caret_ = at;
    return;
  }
  search_->failed = true;
}

void LineEditor::leave_search(bool restore) {
  if (restore) {
    text_ = search_->text;
    caret_ = search_->caret;
  }
  search_.reset();
  history_index_ = 0;  // the line found is now the one being edited
  redraw_due_ = true;
}

// What the row shows before the input while searching: the query, its tail when the whole
// would take more than half the row.
std::u32string LineEditor::search_prefix() const {
  const std::u32string_view opening = search_->failed ? kFailedSearchOpening : kSearchOpening;
  const size_t most = (columns_ > start_column_ ? columns_ - start_column_ : 0) / 2;
  std::u32string_view query = search_->query;
  size_t columns = opening.size() + kSearchClosing.size();
  for (char32_t code : query) columns += static_cast<size_t>(character_columns(code));
  while (!query.empty() && columns > most) {
    columns -= static_cast<size_t>(character_columns(query.front()));
    query.remove_prefix(1);
  }
  return std::u32string(opening) + std::u32string(query) + std::u32string(kSearchClosing);
}

// --- Editing ---------------------------------------------------------------------------------------

// A character above the controls goes in at the caret. At the end of a line that fits, the row
// needs that character alone.
void LineEditor::insert(char32_t code) {
  if (caret_form(code)) return;
  text_.insert(caret_, 1, code);
  ++caret_;
  if (!redraw_due_ && caret_ == text_.size() && view_ == 0 && fits_from(0))
    append_shown(code);
  else
    redraw_due_ = true;
}

// Up (1) and Down (-1) through the history: leaving the edited line keeps it and its caret,
// coming back to it brings them back; a history line comes with the caret at its end. Down at the
// edited line does nothing; Up at the oldest line stays there.
void LineEditor::fetch_history(int step) {
  if (history_index_ == 0) {
    edited_text_ = text_;
    edited_caret_ = caret_;
  }
  if (step < 0 && history_index_ == 0) return;
  history_index_ = step > 0 ? std::min(history_index_ + 1, history_.size()) : history_index_ - 1;
  if (history_index_ == 0) {
    text_ = edited_text_;
    caret_ = edited_caret_;
  } else {
    text_ = decode_utf8(history_[history_index_ - 1]);
    caret_ = text_.size();
  }
  redraw_due_ = true;
}

// --- Showing the row -----------------------------------------------------------------------------

// The input starts at that column of the row, or on a row of its own when too little room is left.
void LineEditor::place_input(size_t start_column) {
  start_column_ = start_column;
  if (start_column_ == 0 || start_column_ + least_room(columns_) + 1 < columns_) return;
  screen_ += '\n';
  start_column_ = 0;
}

// The row's column where the input's characters start: after the question, and after the
// search's prefix while Ctrl+R searches.
size_t LineEditor::input_column() const {
  if (!search_) return start_column_;
  size_t columns = 0;
  for (char32_t code : search_prefix()) columns += static_cast<size_t>(character_columns(code));
  return start_column_ + columns;
}

// The columns the input may show in: the row after its start, less the last column, where the
// caret stands after a character that ends the room.
size_t LineEditor::room() const {
  const size_t start = input_column();
  return columns_ > start + 1 ? columns_ - start - 1 : 1;
}

// The columns a character of the input shows in.
size_t LineEditor::shown_width(char32_t code) const {
  if (hidden_) return 1;
  return caret_form(code) ? 2 : static_cast<size_t>(character_columns(code));
}

// The columns the characters from `from` up to `to` show in.
size_t LineEditor::shown_columns(size_t from, size_t to) const {
  size_t columns = 0;
  for (size_t at = from; at < to; ++at) columns += shown_width(text_[at]);
  return columns;
}

// Whether the input from that character to its end fits in the room.
bool LineEditor::fits_from(size_t from) const {
  size_t columns = 0;
  for (size_t at = from; at < text_.size() && columns <= room(); ++at) columns += shown_width(text_[at]);
  return columns <= room();
}

// The first character from which the input up to `to` fits in the room.
size_t LineEditor::earliest_view(size_t to) const {
  size_t columns = 0;
  size_t from = to;
  while (from > 0 && columns + shown_width(text_[from - 1]) <= room()) columns += shown_width(text_[--from]);
  return from;
}

// The view moves no more than it must to show the caret, and back as far as the end allows.
void LineEditor::keep_caret_in_view() {
  view_ = std::min(view_, caret_);
  view_ = std::max(view_, earliest_view(caret_));
  view_ = std::min(view_, earliest_view(text_.size()));
}

void LineEditor::append_shown(char32_t code) {
  if (hidden_) {
    screen_ += '*';
  } else if (caret_form(code)) {
    screen_ += '^';
    screen_ += static_cast<char>(code ^ 0x40);
  } else {
    append_utf8(screen_, code);
  }
}

// A move of the cursor to the right; none for 0 (a terminal would move by one).
void LineEditor::move_right(size_t columns) {
  if (columns > 0) screen_ += "\x1B[" + std::to_string(columns) + "C";
}

void LineEditor::redraw() {
  keep_caret_in_view();
  screen_ += '\r';
  move_right(start_column_);
  if (search_) screen_ += encode_utf8(search_prefix());
  size_t used = 0;
  for (size_t at = view_; at < text_.size(); ++at) {
    used += shown_width(text_[at]);
    if (used > room()) break;
    append_shown(text_[at]);
  }
  screen_ += "\x1B[K\r";
  move_right(input_column() + shown_columns(view_, caret_));
  redraw_due_ = false;
}

// The row ends showing the whole input (Ctrl+C's ^C after it), then the line ends.
void LineEditor::finish(LineEnd end) {
  if (search_) leave_search(false);
  end_ = end;
  if (!redraw_due_ && view_ == 0 && fits_from(0)) {
    move_right(shown_columns(caret_, text_.size()));
  } else {
    screen_ += '\r';
    move_right(start_column_);
    for (char32_t code : text_) append_shown(code);
    screen_ += "\x1B[K";
  }
  if (end == LineEnd::interrupted) screen_ += "^C";
  screen_ += '\n';
}

}  // namespace qel
