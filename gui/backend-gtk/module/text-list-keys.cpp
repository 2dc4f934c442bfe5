// text-list-keys.cpp: a text-list's keyboard is a list box's. The arrows, the page keys, Home and
// End move the selection as GTK's tree view moves it; a typed character selects the next item
// starting with it; nothing opens GTK's search box (a window of its own, which took every key and
// the next click), and no key selects the cursor's row in place or clears the selection, so the
// row highlighted is always the face's selected one.
#include "gui/backend-gtk/module/widgets.h"

namespace qel::gtk_module {

namespace {

// The tree view's bindings a list box has no counterpart of: Enter and Space select the cursor's
// row (which a script's `selected: none` leaves on the old one), Control+Space and
// Shift+Control+A clear the selection, Control+F opens the search box (turning the search off
// only keeps typing from opening it).
constexpr const char* kRefusedBindings[] = {"select-cursor-row", "toggle-cursor-row", "unselect-all",
                                            "start-interactive-search"};

// Stops the binding's signal before GTK's own handler; the key counts as taken.
gboolean refuse_binding(GtkWidget* tree) noexcept {
  const GSignalInvocationHint* hint = g_signal_get_invocation_hint(tree);
  g_signal_stop_emission(tree, hint->signal_id, hint->detail);
  return TRUE;
}

bool starts_with(GtkTreeModel* model, GtkTreeIter* iter, gunichar folded) {
  gchar* item = nullptr;
  gtk_tree_model_get(model, iter, 0, &item, -1);
  const bool starts = item && g_unichar_tolower(g_utf8_get_char(item)) == folded;
  g_free(item);
  return starts;
}

// The first row after `after` (-1: from the first row) whose item starts with the character, case
// aside, round past the last row to `after` itself; -1 when no item does.
int32_t row_starting_with(GtkTreeModel* model, int32_t after, gunichar typed) {
  const gunichar folded = g_unichar_tolower(typed);
  const gint rows = gtk_tree_model_iter_n_children(model, nullptr);
  for (gint step = 1; step <= rows; ++step) {
    const gint row = (after + step) % rows;
    GtkTreeIter iter;
    if (gtk_tree_model_iter_nth_child(model, &iter, nullptr, row) && starts_with(model, &iter, folded)) return row;
  }
  return -1;
}

// A character typed without Control or Alt is the list's whether an item matched or not; the
// row it selects raises change as a click on it does (the selection's signal).
gboolean select_by_first_character(GtkWidget* widget, GdkEventKey* key, gpointer) noexcept {
  if (key->state & (GDK_CONTROL_MASK | GDK_MOD1_MASK)) return FALSE;
  const gunichar typed = gdk_keyval_to_unicode(key->keyval);
  if (typed == 0 || !g_unichar_isprint(typed)) return FALSE;
  GtkTreeView* tree = GTK_TREE_VIEW(widget);
  const int32_t selected = selected_row(gtk_tree_view_get_selection(tree));
  const int32_t row = row_starting_with(gtk_tree_view_get_model(tree), selected, typed);
  if (row < 0) return TRUE;
  GtkTreePath* path = gtk_tree_path_new_from_indices(row, -1);
  gtk_tree_view_set_cursor(tree, path, nullptr, FALSE);
  gtk_tree_path_free(path);
  return TRUE;
}

}  // namespace

void take_list_box_keys(GtkTreeView* tree) {
  gtk_tree_view_set_enable_search(tree, FALSE);
  for (const char* binding : kRefusedBindings) g_signal_connect(tree, binding, G_CALLBACK(refuse_binding), nullptr);
  g_signal_connect(tree, "key-press-event", G_CALLBACK(select_by_first_character), nullptr);
}

}  // namespace qel::gtk_module
