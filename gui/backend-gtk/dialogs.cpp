// dialogs.cpp: the file, folder and font dialogs (dialogs.h).
#include "gui/backend-gtk/dialogs.h"

#include <string>

#include "datatypes/scalars/integer.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/string-convert.h"
#include "datatypes/series/text-from-bytes.h"
#include "datatypes/series/url.h"
#include "evaluator/object.h"
#include "gui/text/text-format.h"
#include "runtime/contexts.h"
#include "runtime/gc-root.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// The font dialog starts on this face when the selected value is not a font object.
constexpr const char* kFirstFontFamily = "Courier New";
constexpr int32_t kFirstFontPoints = 11;

// The OS path a name stands for, absolute (a relative one after the current folder); empty for
// a value that names no file.
std::string absolute_os_path(const Cell& name) {
  // Any type other than file! or string! leaves the path empty, and it is returned empty.
  std::string path;
  if (cell_type(name) == Type::file) path = file_to_os_path(name);
  else if (cell_type(name) == Type::string) path = string_to_os_name(name);
  // A path starting with "/" comes back unchanged, e.g. "/tmp/a.txt".
  if (path.empty() || path.front() == '/') return path;
  // A relative path has the current folder's OS name put in front of it, with no separator added
  // here.
  return string_to_os_name(file_current_dir()) + path;
}

std::string title_of(const Cell& title) {
  return cell_type(title) == Type::string ? string_to_well_formed_utf8(title) : std::string();
}

// The dialog's folder and proposed name: the path split at its last "/".
void split_name(const Cell& name, DialogSpec& spec) {
  // Given "/tmp/a.txt", the folder is "/tmp/" (slash kept) and the proposed name is "a.txt".
  const std::string path = absolute_os_path(name);
  const size_t slash = path.rfind('/');
  // An empty path has no slash, so the spec's folder and name stay unset.
  if (slash == std::string::npos) return;
  spec.folder = path.substr(0, slash + 1);
  spec.name = path.substr(slash + 1);
}

// The pending mouse press is ended before the modal dialog's own loop starts.
DialogAnswer run(GtkState& state, const DialogSpec& spec) {
  state.module->end_pending_press();
  return state.module->run_dialog(spec);
}

// The name is interned and added as a word to the global context.
Cell word_of(const char* name) { return global_add_word(symbol_intern_cstring(name)); }

// The style of a chosen font: bold, italic, [bold italic] or none.
Cell style_of(const FontFields& font) {
  if (font.bold && font.italic) {
    Cell block;
    block_make_at(block, 2);
    // The block is kept as a root while the two words are made and appended, since either step may
    // allocate.
    GcRoot<Cell> kept(block);
    *block_append_fresh_slot(*kept) = word_of("bold");
    *block_append_fresh_slot(*kept) = word_of("italic");
    return *kept;
  }
  if (font.bold) return word_of("bold");
  if (font.italic) return word_of("italic");
  return make_cell(Type::none);
}

void set_field(const Cell& object, const char* name, const Cell& value) {
  // A field that the object lacks is passed over silently.
  if (Cell* field = object_field_cell(object, name)) *field = value;
}

}  // namespace

Cell request_file(GtkState& state, const FileRequest& request) {
  DialogSpec spec;
  // For files the flag picks a save dialog over an open one.
  spec.kind = request.save_or_keep ? DialogKind::save_file : DialogKind::open_file;
  spec.title = title_of(request.title);
  split_name(request.name, spec);
  spec.filters = request.filters;
  spec.multi = request.multi;
  const DialogAnswer answer = run(state, spec);
  // A cancel, or a choice with no paths, answers none.
  if (!answer.chosen || answer.paths.empty()) return make_cell(Type::none);
  if (!request.multi) return file_from_os_name(answer.paths.front());
  return files_from_os_names(answer.paths);
}

Cell request_dir(GtkState& state, const FileRequest& request) {
  // For folders the same flag means keep: the dialog starts in the folder kept last, and the
  // choice is recorded.
  const bool keep = request.save_or_keep;
  DialogSpec spec;
  spec.kind = DialogKind::folder;
  spec.title = title_of(request.title);
  spec.folder = keep ? state.kept_folder : absolute_os_path(request.name);
  const DialogAnswer answer = run(state, spec);
  if (!answer.chosen || answer.paths.empty()) return make_cell(Type::none);
  std::string folder = answer.paths.front();
  // The answer always ends in "/", e.g. "/home/u" becomes "/home/u/", and the kept folder stores
  // it that way.
  if (folder.empty() || folder.back() != '/') folder += '/';
  if (keep) state.kept_folder = folder;
  return file_from_os_name(folder);
}

Cell request_font(GtkState& state, const Cell& font, const Cell& selected, bool mono) {
  // The font is rooted because handlers run in the dialog's loop while it waits.
  GcRoot<Cell> answer_font(font);
  DialogSpec spec;
  spec.kind = DialogKind::font;
  spec.mono = mono;
  spec.font = is_font_object(selected) ? font_fields(selected) : FontFields{kFirstFontFamily, kFirstFontPoints};
  const DialogAnswer answer = run(state, spec);
  // Even when a font is chosen, a font value that is not an object answers none.
  if (!answer.chosen || cell_type(*answer_font) != Type::object) return make_cell(Type::none);
  const std::string& family = answer.font.family;
  // The family name is written as a string from its UTF-8 bytes.
  set_field(*answer_font, "name", string_from_utf8_bytes({reinterpret_cast<const uint8_t*>(family.data()), family.size()}));
  Cell size;
  set_field(*answer_font, "size", *integer_make_at(size, answer.font.points));
  set_field(*answer_font, "style", style_of(answer.font));
  return *answer_font;
}

}  // namespace qel
