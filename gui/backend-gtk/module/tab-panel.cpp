// tab-panel.cpp: tab-panel (GtkNotebook): a tab for each title, and in page n the layout of the
// n-th panel of the face's pane. A switch is asked of the core first (its answer 0 keeps the
// tab), then reported; each page's allocation is reported as its panel's place.
#include "gui/backend-gtk/module/widgets.h"

namespace qel::gtk_module {

namespace {

constexpr const char* kPageKey = "qel-page";  // a page box's 1-based index

GtkNotebook* notebook_of(const FaceView& view) { return control_of<GtkNotebook>(view); }

gint page_index(GtkNotebook* notebook, GtkWidget* page) { return gtk_notebook_page_num(notebook, page); }

void on_switching(GtkNotebook* notebook, GtkWidget*, guint page, gpointer) noexcept {
  if (writing()) return;
  WidgetEvent event;
  event.signal = WidgetSignal::tab_switching;
  event.index = static_cast<int32_t>(page);
  if (report(GTK_WIDGET(notebook), event) == 0) g_signal_stop_emission_by_name(notebook, "switch-page");
}

void on_switched(GtkNotebook* notebook, GtkWidget*, guint page, gpointer) noexcept {
  if (writing()) return;
  WidgetEvent event;
  event.signal = WidgetSignal::tab_switched;
  event.index = static_cast<int32_t>(page);
  report(GTK_WIDGET(notebook), event);
}

// A page's rectangle in the tab panel, for its panel's offset and size.
void on_page_allocated(GtkWidget* page, GdkRectangle* allocation, gpointer notebook) noexcept {
  gint x = 0, y = 0;
  gtk_widget_translate_coordinates(page, GTK_WIDGET(notebook), 0, 0, &x, &y);
  WidgetEvent event;
  event.signal = WidgetSignal::page_placed;
  event.index = page_index(GTK_NOTEBOOK(notebook), page);
  event.x = x;
  event.y = y;
  event.width = allocation->width;
  event.height = allocation->height;
  report(GTK_WIDGET(notebook), event);
}

// The page box at the index, made with those before it as needed.
GtkWidget* page_at(GtkNotebook* notebook, gint index) {
  while (gtk_notebook_get_n_pages(notebook) <= index) {
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_show(page);
    g_signal_connect(page, "size-allocate", G_CALLBACK(on_page_allocated), notebook);
    gtk_notebook_append_page(notebook, page, gtk_label_new(""));
  }
  return gtk_notebook_get_nth_page(notebook, index);
}

GtkWidget* create_tab_panel(FaceView& view, const ViewSpec&) {
  GtkWidget* notebook = gtk_notebook_new();
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);
  g_signal_connect(notebook, "switch-page", G_CALLBACK(on_switching), nullptr);
  g_signal_connect_after(notebook, "switch-page", G_CALLBACK(on_switched), nullptr);
  view.control = notebook;
  return notebook;
}

// The titles on the tabs; pages beyond the titles and without a panel go.
void tab_titles(FaceView& view, const std::vector<std::string>& titles) {
  GtkNotebook* notebook = notebook_of(view);
  for (gint index = 0; index < static_cast<gint>(titles.size()); ++index)
    gtk_notebook_set_tab_label_text(notebook, page_at(notebook, index), titles[index].c_str());
  for (gint index = gtk_notebook_get_n_pages(notebook) - 1; index >= static_cast<gint>(titles.size()); --index) {
    GtkWidget* page = gtk_notebook_get_nth_page(notebook, index);
    GList* children = gtk_container_get_children(GTK_CONTAINER(page));
    const bool empty = children == nullptr;
    g_list_free(children);
    if (!empty) break;
    gtk_notebook_remove_page(notebook, index);
  }
}

void tab_select(FaceView& view, int32_t index) {
  GtkNotebook* notebook = notebook_of(view);
  if (index >= 0 && index < gtk_notebook_get_n_pages(notebook)) gtk_notebook_set_current_page(notebook, index);
}

constexpr WidgetFamily kTabPanel{.create = create_tab_panel, .set_items = tab_titles, .select_item = tab_select};

}  // namespace

const WidgetFamily& tab_panel_family() { return kTabPanel; }

void put_tab_page(FaceView& tab_panel, GtkWidget* panel, int32_t page) {
  WriteGuard guard;  // adding the first page switches to it
  GtkWidget* box = page_at(notebook_of(tab_panel), page);
  gtk_box_pack_start(GTK_BOX(box), panel, TRUE, TRUE, 0);
}

}  // namespace qel::gtk_module
