// gui-buttons-peer.c: the GTK 3 peer of bench/gui-windows.sh: a window holding a GtkFixed with
// COUNT buttons, "ok" for one, "Button i" for more, ten to a row, each at its natural size and at
// the place a layout of ten to a row gives it (10 pixels from the edges and between buttons).
//
//   gui-buttons-peer COUNT
#include <gtk/gtk.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  int count = argc > 1 ? atoi(argv[1]) : 1;
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "peer");
  GtkWidget* fixed = gtk_fixed_new();
  gtk_container_add(GTK_CONTAINER(window), fixed);
  int x = 10, y = 10, row_height = 0;
  for (int i = 1; i <= count; i++) {
    char text[32];
    snprintf(text, sizeof text, count == 1 ? "ok" : "Button %d", i);
    GtkWidget* button = gtk_button_new_with_label(text);
    GtkRequisition size;
    gtk_widget_get_preferred_size(button, NULL, &size);
    gtk_fixed_put(GTK_FIXED(fixed), button, x, y);
    x += size.width + 10;
    if (size.height > row_height) row_height = size.height;
    if (i % 10 == 0) {
      x = 10;
      y += row_height + 10;
      row_height = 0;
    }
  }
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
