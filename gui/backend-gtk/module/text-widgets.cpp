// text-widgets.cpp: field (GtkEntry; a password shows U+25CF for each character; no-border has
// no frame), area (GtkTextView in a GtkScrolledWindow whose bars come and go with the text) and
// text (GtkLabel in a GtkEventBox, so that it takes the pointer; "&" marks its mnemonic, which
// moves the focus on to the face after it). A paste into a field or area is
// the core's: GTK's own is stopped, and the core inserts what the clipboard holds (a field, a
// single-line edit, its first line). A field or area reports the keyboard focus coming and going.
#include <pango/pango.h>

#include <algorithm>
#include <cstdint>

#include "gui/backend-gtk/module/widgets.h"
#include "gui/backend/face-types.h"

namespace qel::gtk_module {

namespace {

constexpr gunichar kPasswordCharacter = 0x25CF;
constexpr const char* kSelectionKey = "qel-selection";  // the selection last reported: start << 16 | end

// --- what a field and an area report

constexpr const char* kEditsKey = "qel-edits";  // the count of the user's edits the widget took

uint32_t edits_of(const GtkWidget* widget) { return GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(widget), kEditsKey)); }

// The user's edit: counted, then reported with its count (a report kept while the language is held
// off arrives after the edits that followed it).
void report_text(GtkWidget* widget, std::string text) {
  WidgetEvent event;
  event.signal = WidgetSignal::text_changed;
  event.text = std::move(text);
  event.edits = edits_of(widget) + 1;
  g_object_set_data(G_OBJECT(widget), kEditsKey, GUINT_TO_POINTER(event.edits));
  report(widget, event);
}

// The selection, reported when it differs from the one reported last (none: -1, -1).
void report_selection(GtkWidget* widget, int32_t start, int32_t end) {
  if (start == end) start = end = -1;
  const gint64 key = (gint64{start} << 32) | static_cast<uint32_t>(end);
  auto* last = static_cast<gint64*>(g_object_get_data(G_OBJECT(widget), kSelectionKey));
  if (!last) {
    last = g_new(gint64, 1);
    *last = (gint64{-1} << 32) | 0xFFFFFFFFu;
    g_object_set_data_full(G_OBJECT(widget), kSelectionKey, last, g_free);
  }
  if (*last == key || writing()) {
    *last = key;
    return;
  }
  *last = key;
  WidgetEvent event;
  event.signal = WidgetSignal::text_selected;
  event.start = start;
  event.end = end;
  report(widget, event);
}

void on_paste(GtkWidget* widget, gpointer) noexcept {
  g_signal_stop_emission_by_name(widget, "paste-clipboard");
  WidgetEvent event;
  event.signal = WidgetSignal::paste;
  report(widget, event);
}

// --- field

void on_entry_changed(GtkEditable* editable, gpointer) noexcept {
  if (!writing()) report_text(GTK_WIDGET(editable), gtk_entry_get_text(GTK_ENTRY(editable)));
}

void on_entry_selection(GObject* entry, GParamSpec*, gpointer) noexcept {
  gint start = 0, end = 0;
  gtk_editable_get_selection_bounds(GTK_EDITABLE(entry), &start, &end);
  report_selection(GTK_WIDGET(entry), start, end);
}

GtkWidget* create_field(FaceView& view, const ViewSpec& spec) {
  GtkWidget* entry = gtk_entry_new();
  gtk_entry_set_text(GTK_ENTRY(entry), spec.title.c_str());
  gtk_entry_set_invisible_char(GTK_ENTRY(entry), kPasswordCharacter);
  gtk_entry_set_visibility(GTK_ENTRY(entry), (spec.face_flags & kFacePassword) == 0);
  gtk_entry_set_has_frame(GTK_ENTRY(entry), (spec.face_flags & kFaceNoBorder) == 0);
  gtk_entry_set_width_chars(GTK_ENTRY(entry), 1);
  // what GTK pastes itself (the primary selection by the middle button) ends at a line break too
  g_object_set(entry, "truncate-multiline", TRUE, nullptr);
  g_signal_connect(entry, "changed", G_CALLBACK(on_entry_changed), nullptr);
  g_signal_connect(entry, "notify::selection-bound", G_CALLBACK(on_entry_selection), nullptr);
  g_signal_connect(entry, "notify::cursor-position", G_CALLBACK(on_entry_selection), nullptr);
  g_signal_connect(entry, "paste-clipboard", G_CALLBACK(on_paste), nullptr);
  report_focus_changes(entry);
  view.control = entry;
  return entry;
}

void field_text(FaceView& view, const std::string& text) {
  GtkEntry* entry = control_of<GtkEntry>(view);
  if (text != gtk_entry_get_text(entry)) gtk_entry_set_text(entry, text.c_str());
}

void field_select(FaceView& view, int32_t start, int32_t end) {
  if (start < 0) {
    const gint caret = gtk_editable_get_position(control_of<GtkEditable>(view));
    gtk_editable_select_region(control_of<GtkEditable>(view), caret, caret);
  } else {
    gtk_editable_select_region(control_of<GtkEditable>(view), start, end);
  }
  on_entry_selection(G_OBJECT(view.control), nullptr, nullptr);  // remembered, not reported
}

void field_insert(FaceView& view, const std::string& text) {
  GtkEditable* editable = control_of<GtkEditable>(view);
  gtk_editable_delete_selection(editable);
  gint position = gtk_editable_get_position(editable);
  gtk_editable_insert_text(editable, text.c_str(), static_cast<gint>(text.size()), &position);
  gtk_editable_set_position(editable, position);
}

// GtkEntry keeps its caret and selection on the text around an edit.
void field_splice(FaceView& view, int32_t at, int32_t removed, const std::string& inserted) {
  GtkEditable* editable = control_of<GtkEditable>(view);
  if (removed > 0) gtk_editable_delete_text(editable, at, at + removed);
  gint position = at;
  if (!inserted.empty()) gtk_editable_insert_text(editable, inserted.data(), static_cast<gint>(inserted.size()), &position);
}

TextState field_state(const FaceView& view) {
  TextState state;
  state.edits = edits_of(control_of<GtkWidget>(view));
  state.length = static_cast<int32_t>(gtk_entry_buffer_get_length(gtk_entry_get_buffer(control_of<GtkEntry>(view))));
  gint start = 0, end = 0;
  if (gtk_editable_get_selection_bounds(control_of<GtkEditable>(view), &start, &end)) {
    state.start = start;
    state.end = end;
  }
  return state;
}

void field_password(FaceView& view, bool password) { gtk_entry_set_visibility(control_of<GtkEntry>(view), !password); }

void field_hint(FaceView& view, const std::string& hint) {
  gtk_entry_set_placeholder_text(control_of<GtkEntry>(view), hint.c_str());
}

// --- area

GtkTextBuffer* buffer_of(const FaceView& view) { return gtk_text_view_get_buffer(control_of<GtkTextView>(view)); }

std::string buffer_text(GtkTextBuffer* buffer) {
  GtkTextIter start, end;
  gtk_text_buffer_get_bounds(buffer, &start, &end);
  gchar* text = gtk_text_buffer_get_text(buffer, &start, &end, TRUE);
  std::string copy(text);
  g_free(text);
  return copy;
}

// The user's edit: reported, and the caret kept in view.
void on_buffer_changed(GtkTextBuffer* buffer, gpointer view) noexcept {
  if (writing()) return;
  report_text(GTK_WIDGET(view), buffer_text(buffer));
  caret_into_view_when_measured(GTK_TEXT_VIEW(view));
}

// The user's move of the caret or the selection: reported, and the caret brought into view.
void on_mark_set(GtkTextBuffer* buffer, GtkTextIter*, GtkTextMark* mark, gpointer view) noexcept {
  if (mark != gtk_text_buffer_get_insert(buffer) && mark != gtk_text_buffer_get_selection_bound(buffer)) return;
  if (mark == gtk_text_buffer_get_insert(buffer) && !writing()) caret_into_view_when_measured(GTK_TEXT_VIEW(view));
  GtkTextIter start, end;
  gtk_text_buffer_get_selection_bounds(buffer, &start, &end);
  report_selection(GTK_WIDGET(view), gtk_text_iter_get_offset(&start), gtk_text_iter_get_offset(&end));
}

GtkWidget* create_area(FaceView& view, const ViewSpec& spec) {
  GtkWidget* scrolled = framed_scrolled_window(spec);
  GtkWidget* text_view = gtk_text_view_new();
  gtk_text_view_set_left_margin(GTK_TEXT_VIEW(text_view), kTextInset);  // as far in as a field's text
  gtk_text_view_set_right_margin(GTK_TEXT_VIEW(text_view), kTextInset);
  gtk_text_buffer_set_text(gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_view)), spec.title.c_str(), -1);
  gtk_container_add(GTK_CONTAINER(scrolled), text_view);
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(GTK_TEXT_VIEW(text_view));
  g_signal_connect(buffer, "changed", G_CALLBACK(on_buffer_changed), text_view);
  g_signal_connect(buffer, "mark-set", G_CALLBACK(on_mark_set), text_view);
  g_signal_connect(text_view, "paste-clipboard", G_CALLBACK(on_paste), nullptr);
  report_focus_changes(text_view);
  view.control = text_view;
  return scrolled;
}

void area_text(FaceView& view, const std::string& text) {
  if (text != buffer_text(buffer_of(view))) gtk_text_buffer_set_text(buffer_of(view), text.c_str(), -1);
}

// A caret or selection the script sets is brought into view (a log follows its end so); none
// leaves the caret where it is.
void area_select(FaceView& view, int32_t start, int32_t end) {
  GtkTextBuffer* buffer = buffer_of(view);
  GtkTextIter from, to;
  if (start < 0) {
    gtk_text_buffer_get_iter_at_mark(buffer, &from, gtk_text_buffer_get_insert(buffer));
    gtk_text_buffer_select_range(buffer, &from, &from);
    return;
  }
  gtk_text_buffer_get_iter_at_offset(buffer, &from, start);
  gtk_text_buffer_get_iter_at_offset(buffer, &to, end);
  gtk_text_buffer_select_range(buffer, &to, &from);
  caret_into_view_when_measured(control_of<GtkTextView>(view));
}

// The caret stays in view, as after typing: a long paste scrolls to its end.
void area_insert(FaceView& view, const std::string& text) {
  GtkTextBuffer* buffer = buffer_of(view);
  gtk_text_buffer_delete_selection(buffer, TRUE, TRUE);
  gtk_text_buffer_insert_at_cursor(buffer, text.c_str(), static_cast<gint>(text.size()));
  caret_into_view_when_measured(control_of<GtkTextView>(view));
}

// The script's edit, where it was made: the caret and the selection move only with the text
// around them (the insert mark's right gravity lets a caret at the very end follow an append),
// and the view keeps its place.
void area_splice(FaceView& view, int32_t at, int32_t removed, const std::string& inserted) {
  GtkTextBuffer* buffer = buffer_of(view);
  edit_keeping_place(control_of<GtkTextView>(view), [&] {
    GtkTextIter start, end;
    gtk_text_buffer_get_iter_at_offset(buffer, &start, at);
    if (removed > 0) {
      gtk_text_buffer_get_iter_at_offset(buffer, &end, at + removed);
      gtk_text_buffer_delete(buffer, &start, &end);
    }
    if (!inserted.empty()) gtk_text_buffer_insert(buffer, &start, inserted.data(), static_cast<gint>(inserted.size()));
  });
}

TextState area_state(const FaceView& view) {
  GtkTextBuffer* buffer = buffer_of(view);
  TextState state;
  state.edits = edits_of(control_of<GtkWidget>(view));
  state.length = gtk_text_buffer_get_char_count(buffer);
  GtkTextIter start, end;
  if (gtk_text_buffer_get_selection_bounds(buffer, &start, &end)) {
    state.start = gtk_text_iter_get_offset(&start);
    state.end = gtk_text_iter_get_offset(&end);
  }
  return state;
}

// Tab stops every n average characters of the view's font.
void area_tabs(FaceView& view, int32_t characters) {
  GtkWidget* text_view = control_of<GtkWidget>(view);
  PangoContext* context = gtk_widget_get_pango_context(text_view);
  PangoFontMetrics* metrics = pango_context_get_metrics(context, pango_context_get_font_description(context), nullptr);
  // a count too large for Pango's units puts the one stop as far as they reach
  const gint width = static_cast<gint>(
      std::min<int64_t>(int64_t{pango_font_metrics_get_approximate_char_width(metrics)} * characters, G_MAXINT));
  pango_font_metrics_unref(metrics);
  PangoTabArray* tabs = pango_tab_array_new_with_positions(1, FALSE, PANGO_TAB_LEFT, width);
  gtk_text_view_set_tabs(GTK_TEXT_VIEW(text_view), tabs);
  pango_tab_array_free(tabs);
}

// --- text

// A text's mnemonic gives the focus to the first face after it in its container that takes it,
// as a label names the edit that follows it.
gboolean focus_next_face(GtkWidget* label, gboolean, gpointer) noexcept {
  GtkWidget* box = gtk_widget_get_parent(label);
  GtkWidget* container = box ? gtk_widget_get_parent(box) : nullptr;
  if (!container || !GTK_IS_CONTAINER(container)) return TRUE;
  GList* children = gtk_container_get_children(GTK_CONTAINER(container));
  GList* after = g_list_find(children, box);
  for (GList* child = after ? after->next : nullptr; child; child = child->next)
    if (gtk_widget_child_focus(GTK_WIDGET(child->data), GTK_DIR_TAB_FORWARD)) break;
  g_list_free(children);
  return TRUE;
}

GtkWidget* create_text(FaceView& view, const ViewSpec& spec) {
  GtkWidget* box = gtk_event_box_new();
  GtkWidget* label = wrapping_label(spec.title, 0.0f);
  gtk_label_set_yalign(GTK_LABEL(label), 0);
  g_signal_connect(label, "mnemonic-activate", G_CALLBACK(focus_next_face), nullptr);
  gtk_container_add(GTK_CONTAINER(box), label);
  view.control = label;
  return box;
}

void text_text(FaceView& view, const std::string& text) {
  gtk_label_set_text_with_mnemonic(control_of<GtkLabel>(view), label_text(text, LabelMarks::mnemonic).c_str());
}

constexpr WidgetFamily kField{.create = create_field,
                              .set_text = field_text,
                              .select_text = field_select,
                              .insert_text = field_insert,
                              .splice_text = field_splice,
                              .text_state = field_state,
                              .set_password = field_password,
                              .set_hint = field_hint};
constexpr WidgetFamily kArea{.create = create_area,
                             .set_text = area_text,
                             .select_text = area_select,
                             .insert_text = area_insert,
                             .splice_text = area_splice,
                             .text_state = area_state,
                             .set_tab_width = area_tabs};
constexpr WidgetFamily kText{.create = create_text, .set_text = text_text};

}  // namespace

const WidgetFamily& field_family() { return kField; }
const WidgetFamily& area_family() { return kArea; }
const WidgetFamily& text_family() { return kText; }

}  // namespace qel::gtk_module
