// tab-panel.cpp: tab-panel (GtkNotebook): a tab for each title, and in page n the layout of the
// n-th panel of the face's pane. A switch is asked of the core first (its answer 0 keeps the
// tab), then reported; each page's allocation is reported as its panel's place. What a tab panel
// takes beside its pages and titles is measured with the desktop's look, for the layout's sizes.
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

// A page's rectangle in the tab panel, for its panel's offset and size. The page's allocation
// counts from the window the notebook draws in (it has none of its own), as the notebook's does;
// the first allocation comes before the window's widgets are realized, so no window is asked.
void on_page_allocated(GtkWidget* page, GdkRectangle* allocation, gpointer notebook) noexcept {
  GtkAllocation origin{};
  if (!gtk_widget_get_has_window(GTK_WIDGET(notebook))) gtk_widget_get_allocation(GTK_WIDGET(notebook), &origin);
  WidgetEvent event;
  event.signal = WidgetSignal::page_placed;
  event.index = page_index(GTK_NOTEBOOK(notebook), page);
  event.x = allocation->x - origin.x;
  event.y = allocation->y - origin.y;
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

// A notebook as a tab panel has it: tabs scroll when they do not fit.
GtkWidget* tab_notebook() {
  GtkWidget* notebook = gtk_notebook_new();
  gtk_notebook_set_scrollable(GTK_NOTEBOOK(notebook), TRUE);
  return notebook;
}

GtkWidget* create_tab_panel(FaceView& view, const ViewSpec&) {
  GtkWidget* notebook = tab_notebook();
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
  show_font_lines(view);  // the titles are new labels
}

void tab_select(FaceView& view, int32_t index) {
  GtkNotebook* notebook = notebook_of(view);
  if (index >= 0 && index < gtk_notebook_get_n_pages(notebook)) gtk_notebook_set_current_page(notebook, index);
}

constexpr WidgetFamily kTabPanel{.create = create_tab_panel, .set_items = tab_titles, .select_item = tab_select};

}  // namespace

const WidgetFamily& tab_panel_family() { return kTabPanel; }

namespace {

// A notebook of its own with `tabs` empty pages under untitled tabs, for measures (no page of it
// reports its place).
GtkWidget* measured_notebook(GtkWidget* notebook, gint tabs) {
  g_object_ref_sink(notebook);
  for (gint k = 0; k < tabs; ++k) {
    GtkWidget* page = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
    gtk_widget_show(page);
    gtk_notebook_append_page(GTK_NOTEBOOK(notebook), page, gtk_label_new(""));
  }
  gtk_widget_show(notebook);  // a hidden widget asks for nothing
  return notebook;
}

void forget_notebook(GtkWidget* notebook) {
  gtk_widget_destroy(notebook);
  g_object_unref(notebook);
}

// The least width of a notebook whose tabs never scroll: its tabs and the strip around them.
gint strip_width(gint tabs) {
  GtkWidget* notebook = measured_notebook(gtk_notebook_new(), tabs);
  gint width = 0;
  gtk_widget_get_preferred_width(notebook, &width, nullptr);
  forget_notebook(notebook);
  return width;
}

}  // namespace

void tab_panel_room(SystemLook& look) {
  install_widget_css();
  constexpr GtkAllocation kArea{0, 0, 200, 100};
  GtkWidget* notebook = measured_notebook(tab_notebook(), 1);
  gint asked = 0;  // GTK allocates only what was asked for first
  gtk_widget_get_preferred_width(notebook, &asked, nullptr);
  gtk_widget_get_preferred_height(notebook, &asked, nullptr);
  GtkAllocation area = kArea;
  gtk_widget_size_allocate(notebook, &area);
  GtkAllocation page;
  gtk_widget_get_allocation(gtk_notebook_get_nth_page(GTK_NOTEBOOK(notebook), 0), &page);
  forget_notebook(notebook);
  look.tab_page_insets[0] = page.x - kArea.x;
  look.tab_page_insets[1] = kArea.width - page.width - look.tab_page_insets[0];
  look.tab_page_insets[2] = page.y - kArea.y;
  look.tab_page_insets[3] = kArea.height - page.height - look.tab_page_insets[2];
  const gint one = strip_width(1);
  look.tab_room = strip_width(2) - one;
  look.tab_strip_room = one - look.tab_room;
}

void put_tab_page(FaceView& tab_panel, GtkWidget* panel, int32_t page) {
  WriteGuard guard;  // adding the first page switches to it
  GtkWidget* box = page_at(notebook_of(tab_panel), page);
  gtk_box_pack_start(GTK_BOX(box), panel, TRUE, TRUE, 0);
}

}  // namespace qel::gtk_module
