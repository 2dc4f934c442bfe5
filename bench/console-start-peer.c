// console-start-peer.c: the peer of bench/console-start.sh: a GTK 3 window holding a text view of
// two lines, which ends once the view has drawn for the first time.
#include <gtk/gtk.h>

static gboolean on_first_draw(GtkWidget* view, cairo_t* cr, gpointer data) {
  (void)view;
  (void)cr;
  (void)data;
  gtk_main_quit();
  return FALSE;
}

int main(int argc, char** argv) {
  gtk_init(&argc, &argv);
  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_default_size(GTK_WINDOW(window), 640, 480);
  GtkWidget* view = gtk_text_view_new();
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(view)), "--== Peer ==--\n>> ", -1);
  gtk_container_add(GTK_CONTAINER(window), view);
  g_signal_connect_after(view, "draw", G_CALLBACK(on_first_draw), NULL);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
