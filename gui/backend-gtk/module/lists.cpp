// lists.cpp: text-list (a GtkTreeView of one text column over a GtkListStore, in a
// GtkScrolledWindow) and drop-down and drop-list (GtkComboBoxText with and without an entry).
// Items change in place: a part of the list replaced, the rest and the selection kept. Each
// reports the keyboard focus coming and going.
#include "gui/backend-gtk/module/widgets.h"
#include "gui/backend/face-types.h"

namespace qel::gtk_module {

int32_t selected_row(GtkTreeSelection* selection) {
  GtkTreeModel* model = nullptr;
  GtkTreeIter iter;
  if (!gtk_tree_selection_get_selected(selection, &model, &iter)) return -1;
  GtkTreePath* path = gtk_tree_model_get_path(model, &iter);
  const int32_t row = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return row;
}

namespace {

// --- text-list

GtkTreeView* tree_of(const FaceView& view) { return control_of<GtkTreeView>(view); }
GtkListStore* store_of(const FaceView& view) { return GTK_LIST_STORE(gtk_tree_view_get_model(tree_of(view))); }

void on_row_selected(GtkTreeSelection* selection, gpointer tree) noexcept {
  if (writing()) return;
  WidgetEvent event;
  event.signal = WidgetSignal::item_selected;
  event.index = selected_row(selection);
  report(GTK_WIDGET(tree), event);
}

// A press takes the keyboard focus before it selects the row pressed (GTK would select first):
// the face that had the focus hears of losing it before the list's change.
gboolean focus_on_press(GtkWidget* tree, GdkEventButton*, gpointer) noexcept {
  if (!gtk_widget_has_focus(tree)) gtk_widget_grab_focus(tree);
  return FALSE;
}

GtkWidget* create_text_list(FaceView& view, const ViewSpec& spec) {
  GtkWidget* scrolled = framed_scrolled_window(spec);
  GtkListStore* store = gtk_list_store_new(1, G_TYPE_STRING);
  GtkWidget* tree = gtk_tree_view_new_with_model(GTK_TREE_MODEL(store));
  g_object_unref(store);
  gtk_tree_view_set_headers_visible(GTK_TREE_VIEW(tree), FALSE);
  gtk_tree_view_insert_column_with_attributes(GTK_TREE_VIEW(tree), -1, nullptr, gtk_cell_renderer_text_new(), "text", 0,
                                              nullptr);
  g_signal_connect(gtk_tree_view_get_selection(GTK_TREE_VIEW(tree)), "changed", G_CALLBACK(on_row_selected), tree);
  report_focus_changes(tree);
  take_list_box_keys(GTK_TREE_VIEW(tree));
  g_signal_connect(tree, "button-press-event", G_CALLBACK(focus_on_press), nullptr);
  gtk_container_add(GTK_CONTAINER(scrolled), tree);
  view.control = tree;
  return scrolled;
}

void list_insert(GtkListStore* store, int32_t at, const std::vector<std::string>& items) {
  for (const std::string& item : items) {
    GtkTreeIter iter;
    gtk_list_store_insert_with_values(store, &iter, at++, 0, item.c_str(), -1);
  }
}

// A tree view that takes the focus without a cursor selects its first row (a list box selects
// nothing then): the cursor is kept on a row, the selection left as it was.
void keep_cursor(const FaceView& view) {
  GtkTreePath* cursor = nullptr;
  gtk_tree_view_get_cursor(tree_of(view), &cursor, nullptr);
  if (cursor) return gtk_tree_path_free(cursor);
  if (gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store_of(view)), nullptr) == 0) return;
  GtkTreeSelection* selection = gtk_tree_view_get_selection(tree_of(view));
  const int32_t selected = selected_row(selection);
  GtkTreePath* first = gtk_tree_path_new_first();
  gtk_tree_view_set_cursor(tree_of(view), first, nullptr, FALSE);
  gtk_tree_path_free(first);
  GtkTreeIter iter;
  if (selected >= 0 && gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store_of(view)), &iter, nullptr, selected))
    gtk_tree_selection_select_iter(selection, &iter);
  else
    gtk_tree_selection_unselect_all(selection);
}

// The column is as wide as the widest item the list holds now, so the horizontal bar shows only
// while one is wider than the list: a tree view's column otherwise keeps the widest width it ever
// had.
void fit_column(const FaceView& view) { gtk_tree_view_columns_autosize(tree_of(view)); }

void list_items(FaceView& view, const std::vector<std::string>& items) {
  gtk_list_store_clear(store_of(view));
  list_insert(store_of(view), 0, items);
  keep_cursor(view);
  fit_column(view);
}

void list_edit(FaceView& view, int32_t at, int32_t removed, const std::vector<std::string>& inserted) {
  GtkListStore* store = store_of(view);
  const gint count = gtk_tree_model_iter_n_children(GTK_TREE_MODEL(store), nullptr);
  at = std::clamp(at, 0, count);
  GtkTreeIter iter;
  for (int32_t left = std::min(removed, count - at); left > 0; --left)
    if (gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store), &iter, nullptr, at)) gtk_list_store_remove(store, &iter);
  list_insert(store, at, inserted);
  keep_cursor(view);
  if (removed > 0) fit_column(view);
}

// The cursor goes with the selection, so that the arrow keys move on from the row selected.
void list_select(FaceView& view, int32_t index) {
  GtkTreeIter iter;
  if (index < 0 || !gtk_tree_model_iter_nth_child(GTK_TREE_MODEL(store_of(view)), &iter, nullptr, index))
    return gtk_tree_selection_unselect_all(gtk_tree_view_get_selection(tree_of(view)));
  GtkTreePath* row = gtk_tree_model_get_path(GTK_TREE_MODEL(store_of(view)), &iter);
  gtk_tree_view_set_cursor(tree_of(view), row, nullptr, FALSE);
  gtk_tree_path_free(row);
}

// --- drop-down, drop-list

GtkComboBoxText* combo_of(const FaceView& view) { return control_of<GtkComboBoxText>(view); }

void on_combo_changed(GtkComboBox* combo, gpointer) noexcept {
  if (writing()) return;
  WidgetEvent event;
  event.index = gtk_combo_box_get_active(combo);
  event.signal = event.index >= 0 ? WidgetSignal::item_selected : WidgetSignal::text_changed;
  if (gchar* text = gtk_combo_box_text_get_active_text(GTK_COMBO_BOX_TEXT(combo))) {
    event.text = text;
    g_free(text);
  }
  report(GTK_WIDGET(combo), event);
}

// A drop-list's combo box hands the keyboard focus to a button of its own: each widget inside
// that can take it reports it as the face's.
void report_focus_inside(GtkWidget* widget, gpointer = nullptr) {
  if (gtk_widget_get_can_focus(widget)) report_focus_changes(widget);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), report_focus_inside, nullptr);
}

// Ahead of the press's own handlers (the combo box opens its list on the press and stops it).
gboolean focus_entry_on_press(GtkWidget*, GdkEvent* event, gpointer entry) noexcept {
  if (event->type == GDK_BUTTON_PRESS && !gtk_widget_has_focus(GTK_WIDGET(entry))) gtk_widget_grab_focus(GTK_WIDGET(entry));
  return FALSE;
}

// A drop-down's keyboard focus is its entry's alone: its arrow button takes none, and a press on
// it focuses the entry first, as a press on a combo box of the OS focuses it (the button taking
// the focus would make the face lose it and gain it again).
void keys_to_entry(GtkWidget* widget, gpointer entry) {
  if (widget != entry && gtk_widget_get_can_focus(widget)) {
    gtk_widget_set_can_focus(widget, FALSE);
    g_signal_connect(widget, "event", G_CALLBACK(focus_entry_on_press), entry);
  }
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), keys_to_entry, entry);
}

// An item wider than the box ends with an ellipsis: the combo box would otherwise ask for the
// widest item's width and, given less, draw itself that wide past the face's left edge.
void ellipsize_items(GtkComboBox* combo) {
  GList* cells = gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(combo));
  for (GList* cell = cells; cell; cell = cell->next)
    if (GTK_IS_CELL_RENDERER_TEXT(cell->data)) g_object_set(cell->data, "ellipsize", PANGO_ELLIPSIZE_END, nullptr);
  g_list_free(cells);
}

GtkWidget* create_drop(FaceView& view, const ViewSpec& spec) {
  GtkWidget* combo = spec.kind == ViewKind::drop_down ? gtk_combo_box_text_new_with_entry() : gtk_combo_box_text_new();
  ellipsize_items(GTK_COMBO_BOX(combo));
  if (spec.kind == ViewKind::drop_down) {
    GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo));
    gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
    report_focus_changes(entry);
    keys_to_entry(combo, entry);
  } else {
    report_focus_inside(combo);
  }
  g_signal_connect(combo, "changed", G_CALLBACK(on_combo_changed), nullptr);
  view.control = combo;
  return combo;
}

void drop_items(FaceView& view, const std::vector<std::string>& items) {
  gtk_combo_box_text_remove_all(combo_of(view));
  for (const std::string& item : items) gtk_combo_box_text_append_text(combo_of(view), item.c_str());
}

void drop_edit(FaceView& view, int32_t at, int32_t removed, const std::vector<std::string>& inserted) {
  GtkComboBoxText* combo = combo_of(view);
  const gint count = gtk_tree_model_iter_n_children(gtk_combo_box_get_model(GTK_COMBO_BOX(combo)), nullptr);
  at = std::clamp(at, 0, count);
  for (int32_t left = std::min(removed, count - at); left > 0; --left) gtk_combo_box_text_remove(combo, at);
  for (const std::string& item : inserted) gtk_combo_box_text_insert_text(combo, at++, item.c_str());
}

void drop_select(FaceView& view, int32_t index) { gtk_combo_box_set_active(GTK_COMBO_BOX(combo_of(view)), index); }

// A drop-down's entry shows the text; a drop-list has no text of its own.
void drop_text(FaceView& view, const std::string& text) {
  GtkWidget* entry = gtk_bin_get_child(GTK_BIN(combo_of(view)));
  if (GTK_IS_ENTRY(entry) && text != gtk_entry_get_text(GTK_ENTRY(entry))) gtk_entry_set_text(GTK_ENTRY(entry), text.c_str());
}

constexpr WidgetFamily kTextList{
    .create = create_text_list, .set_items = list_items, .edit_items = list_edit, .select_item = list_select};
constexpr WidgetFamily kDrop{.create = create_drop,
                             .set_text = drop_text,
                             .set_items = drop_items,
                             .edit_items = drop_edit,
                             .select_item = drop_select};

}  // namespace

const WidgetFamily& text_list_family() { return kTextList; }

// The point is the scrolled window's: the tree view's rows start below its border.
int32_t row_at(const FaceView& view, double x, double y) {
  GtkTreeView* tree = tree_of(view);
  if (!tree || !gtk_widget_get_realized(GTK_WIDGET(tree))) return -1;
  gint tree_x = 0, tree_y = 0, bin_x = 0, bin_y = 0;
  if (!gtk_widget_translate_coordinates(GTK_WIDGET(view.widget), GTK_WIDGET(tree), static_cast<gint>(x),
                                        static_cast<gint>(y), &tree_x, &tree_y))
    return -1;
  gtk_tree_view_convert_widget_to_bin_window_coords(tree, tree_x, tree_y, &bin_x, &bin_y);
  GtkTreePath* path = nullptr;
  if (!gtk_tree_view_get_path_at_pos(tree, bin_x, bin_y, &path, nullptr, nullptr, nullptr)) return -1;
  const int32_t row = gtk_tree_path_get_indices(path)[0];
  gtk_tree_path_free(path);
  return row;
}
const WidgetFamily& drop_family() { return kDrop; }

}  // namespace qel::gtk_module
