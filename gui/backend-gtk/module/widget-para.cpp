// widget-para.cpp: a widget's alignment and wrapping: a button's or a text's label, an entry's
// alignment, a text view's justification and wrapping, in place.
#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

namespace {

GtkJustification justification_of(float x) {
  return x < 0.25f ? GTK_JUSTIFY_LEFT : x > 0.75f ? GTK_JUSTIFY_RIGHT : GTK_JUSTIFY_CENTER;
}

void align_label(GtkLabel* label, const WidgetPara& para) {
  gtk_label_set_xalign(label, para.x);
  gtk_label_set_yalign(label, para.y);
  gtk_label_set_justify(label, justification_of(para.x));
}

// A button's label: its child, unless an image stands in its place.
void align_button(FaceView& view, const WidgetPara& para) {
  GtkWidget* child = gtk_bin_get_child(GTK_BIN(view.control));
  if (GTK_IS_LABEL(child)) align_label(GTK_LABEL(child), para);
}

void align_entry(FaceView& view, const WidgetPara& para) { gtk_entry_set_alignment(GTK_ENTRY(view.control), para.x); }

// A text view wraps at words alone: broken inside a word, pango adds a hyphen at the line's end,
// which GTK 3's text view has no way to turn off (its tags carry no such attribute). A word
// longer than a line stays whole, and the view scrolls sideways to it.
void align_text_view(FaceView& view, const WidgetPara& para) {
  GtkTextView* text_view = GTK_TEXT_VIEW(view.control);
  gtk_text_view_set_justification(text_view, justification_of(para.x));
  gtk_text_view_set_wrap_mode(text_view, para.wrap ? GTK_WRAP_WORD : GTK_WRAP_NONE);
}

// Without wrapping a text is one line, ended with an ellipsis when it does not fit.
void align_text(FaceView& view, const WidgetPara& para) {
  GtkLabel* label = GTK_LABEL(view.control);
  align_label(label, para);
  gtk_label_set_line_wrap(label, para.wrap);
  gtk_label_set_ellipsize(label, para.wrap ? PANGO_ELLIPSIZE_NONE : PANGO_ELLIPSIZE_END);
}

struct ParaWriter {
  ViewKind kind;
  void (*write)(FaceView& view, const WidgetPara& para);
};
constexpr ParaWriter kWriters[] = {
    {ViewKind::button, align_button}, {ViewKind::toggle, align_button}, {ViewKind::check, align_button},
    {ViewKind::radio, align_button},  {ViewKind::field, align_entry},   {ViewKind::area, align_text_view},
    {ViewKind::text, align_text},
};

}  // namespace

void set_para(FaceView& view, const WidgetPara& para) {
  if (!view.control) return;
  for (const ParaWriter& writer : kWriters)
    if (writer.kind == view.kind) writer.write(view, para);
}

}  // namespace qel::gtk_module
