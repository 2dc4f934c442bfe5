// dialog-replies.cpp: the tests' hook into the dialogs.
//
// QEL_TEST_DIALOG_LOG names a file that gets one line per dialog with its set-up: the kind
// (open, save, folder, font), then tab-separated `title:`, `folder:`, `name:`, `filters:` (each
// filter's name and its patterns in brackets), `multi:` and `mono:`.
// QEL_TEST_DIALOG_REPLY names a file of replies, one a line, the dialogs taking them in turn:
// `cancel`; `files` and tab-separated paths; `folder` and a tab and a path; `font` and a tab and
// a pango font description. A dialog with a reply is built fully and never shown: the reply is
// applied to the chooser, which is then answered OK (Cancel for `cancel`, or once the replies
// ran out), and the answer is read back from the chooser as after a user's choice.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

namespace {

constexpr std::chrono::seconds kChooserDeadline{5};  // for a chooser to load a folder

const char* kind_name(DialogKind kind) {
  constexpr const char* kNames[] = {"open", "save", "folder", "font"};
  return kNames[static_cast<int>(kind)];
}

std::string patterns_of(const FileFilter& filter) {
  std::string patterns;
  std::istringstream split(filter.pattern);
  for (std::string pattern; std::getline(split, pattern, ';');)
    if (!pattern.empty()) patterns += (patterns.empty() ? "" : " ") + (pattern == "*.*" ? std::string("*") : pattern);
  return patterns;
}

void log_dialog(const DialogSpec& spec) {
  const char* path = std::getenv("QEL_TEST_DIALOG_LOG");
  if (!path) return;
  std::string filters;
  for (const FileFilter& filter : spec.filters)
    filters += (filters.empty() ? "" : " ") + filter.name + " [" + patterns_of(filter) + "]";
  std::ofstream(path, std::ios::app) << kind_name(spec.kind) << "\ttitle: " << spec.title << "\tfolder: " << spec.folder
                                     << "\tname: " << spec.name << "\tfilters: " << filters
                                     << "\tmulti: " << (spec.multi ? "true" : "false")
                                     << "\tmono: " << (spec.mono ? "true" : "false") << "\n";
}

// The next reply split at its tabs; empty once the replies ran out.
std::vector<std::string> next_reply(const char* path) {
  static int taken = 0;
  std::ifstream replies(path);
  std::string line;
  for (int k = 0; k <= taken; ++k)
    if (!std::getline(replies, line)) return {};
  ++taken;
  std::vector<std::string> fields;
  std::istringstream split(line);
  for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
  return fields;
}

// Passes of the loop until the condition holds or the deadline passed.
template <class Condition>
void pump_until(Condition condition) {
  const auto deadline = std::chrono::steady_clock::now() + kChooserDeadline;
  while (!condition() && std::chrono::steady_clock::now() < deadline) g_main_context_iteration(nullptr, FALSE);
}

bool chooser_holds(GtkFileChooser* chooser, const std::string& path) {
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  bool held = false;
  for (GSList* name = names; name; name = name->next) held = held || path == static_cast<const char*>(name->data);
  g_slist_free_full(names, g_free);
  return held;
}

// The column of the model that holds the rows' files; -1 when none does.
int file_column(GtkTreeModel* model) {
  for (int column = 0; model && column < gtk_tree_model_get_n_columns(model); ++column)
    if (gtk_tree_model_get_column_type(model, column) == G_TYPE_FILE) return column;
  return -1;
}

bool is_file_list(GtkWidget* widget) {
  return GTK_IS_TREE_VIEW(widget) && file_column(gtk_tree_view_get_model(GTK_TREE_VIEW(widget))) >= 0;
}

// The file list of a chooser: the tree view whose rows hold files, among the internal children too.
GtkTreeView* file_list(GtkWidget* widget) {
  if (is_file_list(widget)) return GTK_TREE_VIEW(widget);
  if (!GTK_IS_CONTAINER(widget)) return nullptr;
  GtkTreeView* found = nullptr;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* child, gpointer data) {
        auto* found = static_cast<GtkTreeView**>(data);
        if (!*found) *found = file_list(child);
      },
      &found);
  return found;
}

// Selecting a file through the chooser moves the list's cursor, which drops the files selected
// before: the files after the first are added to the list's selection directly.
void select_more(GtkWidget* dialog, const std::vector<std::string>& paths) {
  GtkTreeView* list = file_list(dialog);
  if (!list) return;
  GtkTreeModel* model = gtk_tree_view_get_model(list);
  GtkTreeSelection* selection = gtk_tree_view_get_selection(list);
  const int column = file_column(model);
  GtkTreeIter row;
  for (bool more = gtk_tree_model_get_iter_first(model, &row); more; more = gtk_tree_model_iter_next(model, &row)) {
    GFile* file = nullptr;
    gtk_tree_model_get(model, &row, column, &file, -1);
    if (!file) continue;
    char* path = g_file_get_path(file);
    if (path && std::find(paths.begin() + 1, paths.end(), path) != paths.end()) gtk_tree_selection_select_iter(selection, &row);
    g_free(path);
    g_object_unref(file);
  }
}

void apply_files(GtkWidget* dialog, const DialogSpec& spec, const std::vector<std::string>& paths) {
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  if (paths.empty()) return;
  const std::string& first = paths.front();
  const size_t slash = first.rfind('/');
  if (spec.kind == DialogKind::save_file) {
    gtk_file_chooser_set_current_folder(chooser, first.substr(0, slash + 1).c_str());
    gtk_file_chooser_set_current_name(chooser, first.substr(slash + 1).c_str());
  } else {
    gtk_file_chooser_unselect_all(chooser);
    gtk_file_chooser_select_filename(chooser, first.c_str());
  }
  pump_until([&] { return chooser_holds(chooser, first); });
  if (spec.kind == DialogKind::open_file && paths.size() > 1) select_more(dialog, paths);
}

void apply_folder(GtkWidget* dialog, const std::string& path) {
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_current_folder(chooser, path.c_str());
  pump_until([&] { return chooser_holds(chooser, path); });
}

void apply_font(GtkWidget* dialog, const std::string& description) {
  PangoFontDescription* parsed = pango_font_description_from_string(description.c_str());
  FontFields fields;
  if (const char* family = pango_font_description_get_family(parsed)) fields.family = family;
  fields.points = pango_font_description_get_size(parsed) / PANGO_SCALE;
  fields.bold = pango_font_description_get_weight(parsed) >= PANGO_WEIGHT_BOLD;
  fields.italic = pango_font_description_get_style(parsed) != PANGO_STYLE_NORMAL;
  pango_font_description_free(parsed);
  PangoFontDescription* face = nearest_face(fields);
  gtk_font_chooser_set_font_desc(GTK_FONT_CHOOSER(dialog), face);
  pango_font_description_free(face);
}

}  // namespace

std::optional<bool> test_reply(GtkWidget* dialog, const DialogSpec& spec) {
  log_dialog(spec);
  const char* replies = std::getenv("QEL_TEST_DIALOG_REPLY");
  if (!replies) return std::nullopt;
  std::vector<std::string> reply = next_reply(replies);
  if (reply.empty() || reply.front() == "cancel") return false;
  const std::string kind = reply.front();
  reply.erase(reply.begin());
  if (kind == "files") apply_files(dialog, spec, reply);
  else if (kind == "folder" && !reply.empty()) apply_folder(dialog, reply.front());
  else if (kind == "font" && !reply.empty()) apply_font(dialog, reply.front());
  return true;
}

}  // namespace qel::gtk_module
