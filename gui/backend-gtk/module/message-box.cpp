// message-box.cpp: the modal error box of the runtime's fatal reports.
#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

void message_box(const char* caption, const char* text) {
  LanguageHold hold;  // the program is ending: no handler of the language runs meanwhile
  GtkWidget* box = gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_ERROR, GTK_BUTTONS_OK, "%s", text);
  gtk_window_set_title(GTK_WINDOW(box), caption);
  gtk_window_set_keep_above(GTK_WINDOW(box), TRUE);
  gtk_dialog_run(GTK_DIALOG(box));
  gtk_widget_destroy(box);
}

}  // namespace qel::gtk_module
