// text-frames.cpp: what each widget a face shows a text in takes around that text (widgets.h):
// an entry's frame and padding, a button's, a check's or radio's box and the gap after it, a combo
// box's frame and arrow. A tight face is its text's size and that room; a face's height is never
// less than its text's and that room's. The same widgets showing one character give the least
// height each kind is laid out in without a complaint, whatever text it shows (more or larger
// lines than its box holds are cut, not a reason to lay the widget out higher).
#include <array>

#include "gui/backend-gtk/module/qel-layout.h"
#include "gui/backend-gtk/module/widgets.h"

namespace qel::gtk_module {

namespace {

constexpr const char* kText = "X";

GtkWidget* entry_of_one_character() {
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);  // as a field's
  gtk_entry_set_text(GTK_ENTRY(entry), kText);
  return entry;
}

// A combo box showing the text as its chosen item, with an entry (a drop-down's) or without.
GtkWidget* combo_showing_text(bool with_entry) {
  GtkWidget* combo = with_entry ? gtk_combo_box_text_new_with_entry() : gtk_combo_box_text_new();
  gtk_combo_box_text_append_text(GTK_COMBO_BOX_TEXT(combo), kText);
  gtk_combo_box_set_active(GTK_COMBO_BOX(combo), 0);
  if (with_entry) gtk_entry_set_width_chars(GTK_ENTRY(gtk_bin_get_child(GTK_BIN(combo))), 1);  // as a drop-down's
  return combo;
}

GtkWidget* text_in_box() {
  GtkWidget* box = gtk_event_box_new();
  gtk_container_add(GTK_CONTAINER(box), gtk_label_new(kText));
  return box;
}

// Each kind's widget showing the text, and the face type whose frame it gives (none: a text's
// label, which takes no room around its text).
struct TextWidget {
  ViewKind kind;
  const char* type;
  GtkWidget* (*make)();
};
constexpr TextWidget kTextWidgets[] = {
    {ViewKind::field, "field", entry_of_one_character},
    {ViewKind::button, "button", [] { return gtk_button_new_with_label(kText); }},
    {ViewKind::toggle, "toggle", [] { return gtk_toggle_button_new_with_label(kText); }},
    {ViewKind::check, "check", [] { return gtk_check_button_new_with_label(kText); }},
    {ViewKind::radio, "radio", [] { return gtk_radio_button_new_with_label(nullptr, kText); }},
    {ViewKind::drop_list, "drop-list", [] { return combo_showing_text(false); }},
    {ViewKind::drop_down, "drop-down", [] { return combo_showing_text(true); }},
    {ViewKind::text, nullptr, text_in_box},
};

// The kinds' least heights, measured with the look.
std::array<gint, std::size(kTextWidgets)> least_heights{};

// A widget's natural size, shown (a hidden widget asks for no room); the widget goes.
GtkRequisition natural_size(GtkWidget* made) {
  GtkWidget* widget = GTK_WIDGET(g_object_ref_sink(made));
  gtk_widget_show_all(widget);
  GtkRequisition size;
  gtk_widget_get_preferred_size(widget, nullptr, &size);
  gtk_widget_destroy(widget);
  g_object_unref(widget);
  return size;
}

}  // namespace

// Each widget's natural size less a label's of the same text.
void text_frame_rooms(SystemLook& look) {
  install_widget_css();
  const GtkRequisition text = natural_size(gtk_label_new(kText));
  for (size_t k = 0; k < std::size(kTextWidgets); ++k) {
    const GtkRequisition widget = natural_size(kTextWidgets[k].make());
    least_heights[k] = widget.height;
    if (kTextWidgets[k].type)
      look.text_frames.push_back({kTextWidgets[k].type, widget.width - text.width, widget.height - text.height});
  }
}

void set_least_height(GtkWidget* widget, ViewKind kind) {
  for (size_t k = 0; k < std::size(kTextWidgets); ++k)
    if (kTextWidgets[k].kind == kind && least_heights[k] > 0) qel_layout_set_least_height(widget, least_heights[k]);
}

}  // namespace qel::gtk_module
