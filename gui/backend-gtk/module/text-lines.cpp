// text-lines.cpp: the attributes a widget's own text is laid out with: no hyphen where a word
// breaks across lines, and the lines its face's font draws through it, underline and strike
// together (GTK 3's style takes one line through a text, and only labels draw it). A label, an
// entry and a list's cells take them as pango attributes; a text view, which takes none, as a tag
// over its whole text.
#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

namespace {

constexpr const char* kLinesKey = "qel-font-lines";  // on a face's control: the lines of its font
constexpr const char* kLinesTag = "qel-font-lines";  // a text view's tag of them

int lines_bits(TextLines lines) { return (lines.underline ? 1 : 0) | (lines.strike ? 2 : 0); }

TextLines lines_of(int bits) { return TextLines{(bits & 1) != 0, (bits & 2) != 0}; }

// Text inserted in a text view takes the lines too (after GTK's insertion, the iterator is at its
// end).
void tag_inserted(GtkTextBuffer* buffer, GtkTextIter* end, gchar* text, gint length, gpointer tag) noexcept {
  GtkTextIter start = *end;
  gtk_text_iter_backward_chars(&start, static_cast<gint>(g_utf8_strlen(text, length)));
  gtk_text_buffer_apply_tag(buffer, GTK_TEXT_TAG(tag), &start, end);
}

// The tag is made with the first lines a text view is given and kept over its whole text since.
void show_in_text_view(GtkTextView* text_view, TextLines lines) {
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(text_view);
  GtkTextTag* tag = gtk_text_tag_table_lookup(gtk_text_buffer_get_tag_table(buffer), kLinesTag);
  if (!tag) {
    if (lines_bits(lines) == 0) return;
    tag = gtk_text_buffer_create_tag(buffer, kLinesTag, nullptr);
    GtkTextIter start, end;
    gtk_text_buffer_get_bounds(buffer, &start, &end);
    gtk_text_buffer_apply_tag(buffer, tag, &start, &end);
    g_signal_connect_after(buffer, "insert-text", G_CALLBACK(tag_inserted), tag);
  }
  g_object_set(tag, "underline", lines.underline ? PANGO_UNDERLINE_SINGLE : PANGO_UNDERLINE_NONE, "strikethrough",
               lines.strike, nullptr);
}

void show_in_cells(GtkCellLayout* layout, PangoAttrList* attributes) {
  GList* cells = gtk_cell_layout_get_cells(layout);
  for (GList* cell = cells; cell; cell = cell->next)
    if (GTK_IS_CELL_RENDERER_TEXT(cell->data)) g_object_set(cell->data, "attributes", attributes, nullptr);
  g_list_free(cells);
}

void show_in_widget(GtkWidget* widget, TextLines lines) {
  if (GTK_IS_TEXT_VIEW(widget)) return show_in_text_view(GTK_TEXT_VIEW(widget), lines);
  PangoAttrList* attributes = text_attributes(lines);
  if (GTK_IS_LABEL(widget)) {
    gtk_label_set_attributes(GTK_LABEL(widget), attributes);
  } else if (GTK_IS_ENTRY(widget)) {
    gtk_entry_set_attributes(GTK_ENTRY(widget), attributes);
  } else if (GTK_IS_COMBO_BOX(widget)) {
    show_in_cells(GTK_CELL_LAYOUT(widget), attributes);
  } else if (GTK_IS_TREE_VIEW(widget)) {
    GList* columns = gtk_tree_view_get_columns(GTK_TREE_VIEW(widget));
    for (GList* column = columns; column; column = column->next) show_in_cells(GTK_CELL_LAYOUT(column->data), attributes);
    g_list_free(columns);
  }
  pango_attr_list_unref(attributes);
}

struct LinesWalk {
  const FaceView* view;
  TextLines lines;
};

// The face's own widgets, a child face's left to its own font.
void show_in_tree(GtkWidget* widget, gpointer data) {
  const auto* walk = static_cast<const LinesWalk*>(data);
  if (face_view_of(widget) != walk->view) return;
  show_in_widget(widget, walk->lines);
  if (GTK_IS_CONTAINER(widget)) gtk_container_forall(GTK_CONTAINER(widget), show_in_tree, data);
}

}  // namespace

PangoAttrList* text_attributes(TextLines lines) {
  PangoAttrList* attributes = pango_attr_list_new();
  pango_attr_list_insert(attributes, pango_attr_insert_hyphens_new(FALSE));
  if (lines.underline) pango_attr_list_insert(attributes, pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
  if (lines.strike) pango_attr_list_insert(attributes, pango_attr_strikethrough_new(TRUE));
  return attributes;
}

// The face's texts change only when the lines do: the font is given again at each measure of the
// face's text, and a change lays a label out again and an area's whole text.
void set_font_lines(FaceView& view, TextLines lines) {
  if (!view.control) return;
  gpointer bits = GINT_TO_POINTER(lines_bits(lines));
  if (g_object_get_data(G_OBJECT(view.control), kLinesKey) == bits) return;
  g_object_set_data(G_OBJECT(view.control), kLinesKey, bits);
  show_font_lines(view);
}

void show_font_lines(FaceView& view) {
  if (!view.control) return;
  LinesWalk walk{&view, lines_of(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(view.control), kLinesKey)))};
  show_in_tree(GTK_WIDGET(view.control), &walk);
}

}  // namespace qel::gtk_module
