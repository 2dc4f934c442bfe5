// text-frames.cpp: the room each widget a face is sized to its text with takes around that text
// (widgets.h): an entry's frame and padding, a button's, a check's or radio's box and the gap
// after it, a combo box's frame and arrow. A tight face is its text's size and that room; a face's
// height is never less than its text's and that room's.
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

// Each face type's widget, showing the text.
const std::pair<const char*, GtkWidget* (*)()> kFramedWidgets[] = {
    {"field", entry_of_one_character},
    {"button", [] { return gtk_button_new_with_label(kText); }},
    {"toggle", [] { return gtk_toggle_button_new_with_label(kText); }},
    {"check", [] { return gtk_check_button_new_with_label(kText); }},
    {"radio", [] { return gtk_radio_button_new_with_label(nullptr, kText); }},
    {"drop-list", [] { return combo_showing_text(false); }},
    {"drop-down", [] { return combo_showing_text(true); }},
};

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
  for (const auto& [type, make] : kFramedWidgets) {
    const GtkRequisition widget = natural_size(make());
    look.text_frames.push_back({type, widget.width - text.width, widget.height - text.height});
  }
}

}  // namespace qel::gtk_module
