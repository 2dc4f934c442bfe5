// dialogs.cpp: the file, folder and font choosers: built from the core's set-up, run modal and
// transient for the active window (a loop of their own, through which the windows behind go on
// receiving events and timers), their answer read back.
#include <pango/pangocairo.h>

#include <string_view>

#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

namespace {

struct FileDialogKind {
  DialogKind kind;
  GtkFileChooserAction action;
  const char* title;   // the dialog's own, when the script gives none
  const char* accept;  // the accepting button
};
constexpr FileDialogKind kFileDialogs[] = {
    {DialogKind::open_file, GTK_FILE_CHOOSER_ACTION_OPEN, "Open", "_Open"},
    {DialogKind::save_file, GTK_FILE_CHOOSER_ACTION_SAVE, "Save As", "_Save"},
    {DialogKind::folder, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER, "Select Folder", "_Select"},
};
constexpr const char* kFontDialogTitle = "Font";

const char* title_or(const DialogSpec& spec, const char* own) { return spec.title.empty() ? own : spec.title.c_str(); }

// A filter's patterns split at ";". "*.*" is every file: GTK's glob would hide names without a dot.
GtkFileFilter* file_filter(const FileFilter& filter) {
  GtkFileFilter* made = gtk_file_filter_new();
  gtk_file_filter_set_name(made, filter.name.c_str());
  std::string_view rest = filter.pattern;
  while (!rest.empty()) {
    const size_t end = rest.find(';');
    const std::string pattern(rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
    if (!pattern.empty()) gtk_file_filter_add_pattern(made, pattern == "*.*" ? "*" : pattern.c_str());
  }
  return made;
}

GtkWidget* file_dialog(const DialogSpec& spec) {
  const FileDialogKind* kind = &kFileDialogs[0];
  for (const FileDialogKind& each : kFileDialogs)
    if (each.kind == spec.kind) kind = &each;
  GtkWidget* dialog = gtk_file_chooser_dialog_new(title_or(spec, kind->title), nullptr, kind->action, "_Cancel",
                                                  GTK_RESPONSE_CANCEL, kind->accept, GTK_RESPONSE_ACCEPT, nullptr);
  GtkFileChooser* chooser = GTK_FILE_CHOOSER(dialog);
  gtk_file_chooser_set_do_overwrite_confirmation(chooser, FALSE);
  gtk_file_chooser_set_local_only(chooser, TRUE);
  if (spec.kind == DialogKind::open_file) gtk_file_chooser_set_select_multiple(chooser, spec.multi);
  for (const FileFilter& filter : spec.filters) gtk_file_chooser_add_filter(chooser, file_filter(filter));
  if (!spec.folder.empty()) gtk_file_chooser_set_current_folder(chooser, spec.folder.c_str());
  if (spec.kind == DialogKind::save_file) gtk_file_chooser_set_current_name(chooser, spec.name.c_str());
  else if (spec.kind == DialogKind::open_file && !spec.name.empty())
    gtk_file_chooser_select_filename(chooser, (spec.folder + spec.name).c_str());
  return dialog;
}

gboolean is_monospace(const PangoFontFamily* family, const PangoFontFace*, gpointer) noexcept {
  return pango_font_family_is_monospace(const_cast<PangoFontFamily*>(family));
}

GtkWidget* font_dialog(const DialogSpec& spec) {
  // The chooser's template names these types, which GTK would look up among the program's own
  // symbols (the module is loaded privately): they are registered first.
  g_type_ensure(PANGO_TYPE_FONT_FAMILY);
  g_type_ensure(PANGO_TYPE_FONT_FACE);
  GtkWidget* dialog = gtk_font_chooser_dialog_new(title_or(spec, kFontDialogTitle), nullptr);
  GtkFontChooser* chooser = GTK_FONT_CHOOSER(dialog);
  if (spec.mono) gtk_font_chooser_set_filter_func(chooser, is_monospace, nullptr, nullptr);
  PangoFontDescription* first = nearest_face(spec.font);
  gtk_font_chooser_set_font_desc(chooser, first);
  pango_font_description_free(first);
  return dialog;
}

// Whether the user accepted the dialog.
bool run_for_user(GtkWidget* dialog) {
  const gint response = gtk_dialog_run(GTK_DIALOG(dialog));
  return response == GTK_RESPONSE_ACCEPT || response == GTK_RESPONSE_OK;
}

FontFields chosen_font(GtkFontChooser* chooser) {
  FontFields font;
  PangoFontDescription* description = gtk_font_chooser_get_font_desc(chooser);
  if (!description) return font;
  if (const char* family = pango_font_description_get_family(description)) font.family = family;
  const double size = double(pango_font_description_get_size(description)) / PANGO_SCALE;
  // An absolute size is pixels at 96 dots an inch.
  font.points = int32_t(pango_font_description_get_size_is_absolute(description) ? size * 72 / 96 : size);
  font.bold = pango_font_description_get_weight(description) >= PANGO_WEIGHT_BOLD;
  font.italic = pango_font_description_get_style(description) != PANGO_STYLE_NORMAL;
  pango_font_description_free(description);
  return font;
}

std::vector<std::string> chosen_paths(GtkFileChooser* chooser) {
  std::vector<std::string> paths;
  GSList* names = gtk_file_chooser_get_filenames(chooser);
  for (GSList* name = names; name; name = name->next) {
    paths.emplace_back(static_cast<const char*>(name->data));
    g_free(name->data);
  }
  g_slist_free(names);
  return paths;
}

}  // namespace

PangoFontDescription* nearest_face(const FontFields& font) {
  PangoFontDescription* wanted = pango_font_description_new();
  pango_font_description_set_family(wanted, font.family.c_str());
  pango_font_description_set_weight(wanted, font.bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
  pango_font_description_set_style(wanted, font.italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
  pango_font_description_set_size(wanted, font.points * PANGO_SCALE);
  PangoFontMap* map = pango_cairo_font_map_get_default();
  PangoContext* context = pango_font_map_create_context(map);
  PangoFont* loaded = pango_font_map_load_font(map, context, wanted);
  g_object_unref(context);
  if (!loaded) return wanted;
  PangoFontDescription* face = pango_font_describe(loaded);
  g_object_unref(loaded);
  pango_font_description_set_size(face, font.points * PANGO_SCALE);
  pango_font_description_free(wanted);
  return face;
}

DialogAnswer chosen(GtkWidget* dialog, const DialogSpec& spec) {
  DialogAnswer answer;
  answer.chosen = true;
  if (spec.kind == DialogKind::font) answer.font = chosen_font(GTK_FONT_CHOOSER(dialog));
  else answer.paths = chosen_paths(GTK_FILE_CHOOSER(dialog));
  return answer;
}

DialogAnswer run_dialog(const DialogSpec& spec) {
  GtkWidget* dialog = spec.kind == DialogKind::font ? font_dialog(spec) : file_dialog(spec);
  gtk_window_set_modal(GTK_WINDOW(dialog), TRUE);
  if (GtkWindow* owner = active_window()) gtk_window_set_transient_for(GTK_WINDOW(dialog), owner);
  const std::optional<bool> replied = test_reply(dialog, spec);
  const DialogAnswer answer = (replied ? *replied : run_for_user(dialog)) ? chosen(dialog, spec) : DialogAnswer{};
  gtk_widget_destroy(dialog);
  return answer;
}

// A button held now holds the pointer for the window it was pressed in (the press's own grab):
// the grab ends, so that the dialog has the pointer, and the release goes where the pointer is.
void end_pending_press() {
  GdkSeat* seat = gdk_display_get_default_seat(gdk_display_get_default());
  GdkDevice* pointer = gdk_seat_get_pointer(seat);
  GdkModifierType held = GdkModifierType(0);
  if (pointer) gdk_device_get_state(pointer, gdk_get_default_root_window(), nullptr, &held);
  if (held & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) gdk_seat_ungrab(seat);
  forget_side_buttons();
}

}  // namespace qel::gtk_module
