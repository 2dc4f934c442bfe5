// text-view-place.cpp: where an area's text view stands over its text (widgets.h): the caret
// brought into view after every move of it, and a script's edit made without moving the lines
// the user reads.
//
// GTK's own scroll to the caret after a key is queued while lines wait to be measured, and a
// script that keeps changing the text keeps lines waiting: the scroll was lost (Ctrl+End left
// the view where it was) or came late to where the caret had been (Page Up undone). So each move
// of the caret also brings it into view from an idle of the default idle priority, after GTK's
// measuring (a higher priority) and after a rate timer's change that came first (the idle is
// queued again at each change, so it never runs before the lines a change made are measured).
#include <algorithm>

#include "gui/backend-gtk/module/widgets.h"

namespace qel::gtk_module {

namespace {

constexpr const char* kCaretScrollKey = "qel-caret-scroll";  // the idle source bringing the caret into view

GtkTextIter caret_of(GtkTextBuffer* buffer) {
  GtkTextIter caret;
  gtk_text_buffer_get_iter_at_mark(buffer, &caret, gtk_text_buffer_get_insert(buffer));
  return caret;
}

// The caret's rectangle in the buffer's coordinates (as tall as its line).
GdkRectangle caret_rectangle(GtkTextView* view) {
  const GtkTextIter caret = caret_of(gtk_text_view_get_buffer(view));
  GdkRectangle rectangle;
  gtk_text_view_get_iter_location(view, &caret, &rectangle);
  return rectangle;
}

GdkRectangle visible_rectangle(GtkTextView* view) {
  GdkRectangle seen;
  gtk_text_view_get_visible_rect(view, &seen);
  return seen;
}

// How far a view showing [from, from + size) moves to show [at, at + length): the least move, and
// the top of a line taller than the view.
int least_move(int at, int length, int from, int size) {
  if (at < from) return at - from;
  if (at + length > from + size) return std::min(at + length - (from + size), at - from);
  return 0;
}

void move_by(GtkAdjustment* adjustment, int pixels) {
  if (pixels != 0) gtk_adjustment_set_value(adjustment, gtk_adjustment_get_value(adjustment) + pixels);
}

void bring_caret_into_view(GtkTextView* view) {
  const GdkRectangle caret = caret_rectangle(view), seen = visible_rectangle(view);
  move_by(gtk_scrollable_get_vadjustment(GTK_SCROLLABLE(view)),
          least_move(caret.y, caret.height, seen.y, seen.height));
  move_by(gtk_scrollable_get_hadjustment(GTK_SCROLLABLE(view)),
          least_move(caret.x, std::max(caret.width, 1), seen.x, seen.width));
}

bool caret_in_view(GtkTextView* view) {
  const GdkRectangle caret = caret_rectangle(view), seen = visible_rectangle(view);
  return caret.y < seen.y + seen.height && caret.y + caret.height > seen.y;
}

bool caret_scroll_pending(GtkTextView* view) {
  return g_object_get_data(G_OBJECT(view), kCaretScrollKey) != nullptr;
}

gboolean scroll_caret_into_view(gpointer data) noexcept {
  GtkTextView* view = GTK_TEXT_VIEW(data);
  g_object_set_data(G_OBJECT(view), kCaretScrollKey, nullptr);
  if (gtk_widget_get_realized(GTK_WIDGET(view))) bring_caret_into_view(view);
  return G_SOURCE_REMOVE;
}

}  // namespace

void caret_into_view_when_measured(GtkTextView* view) {
  if (const guint pending = GPOINTER_TO_UINT(g_object_get_data(G_OBJECT(view), kCaretScrollKey)))
    g_source_remove(pending);
  const guint source =
      g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, scroll_caret_into_view, g_object_ref(view), g_object_unref);
  g_object_set_data(G_OBJECT(view), kCaretScrollKey, GUINT_TO_POINTER(source));
}

// A caret at the end of the text that shows (or is on its way into view) keeps the end in view, as
// a log window or a terminal follows its output; otherwise the view stays where it is, on the
// lines it shows (GTK moves it by what the edit took away or added before them). GTK keeps where
// its vertical moves of the caret go from (a page up counts from there): when the edit moved a
// caret that stays where it is, the caret is set again where it stands, so the next move counts
// from there (not for a caret following the end: setting it would end a composition under way at
// each line the log adds).
void edit_keeping_place(GtkTextView* view, const std::function<void()>& edit) {
  if (!gtk_widget_get_realized(GTK_WIDGET(view))) {
    edit();
    return;
  }
  GtkTextBuffer* buffer = gtk_text_view_get_buffer(view);
  GtkTextIter caret = caret_of(buffer);
  const bool follows = gtk_text_iter_is_end(&caret) && (caret_scroll_pending(view) || caret_in_view(view));
  const gint offset = gtk_text_iter_get_offset(&caret);
  edit();
  if (follows) {
    bring_caret_into_view(view);  // as far as the lines measured so far show
    caret_into_view_when_measured(view);
    return;
  }
  caret = caret_of(buffer);
  if (gtk_text_iter_get_offset(&caret) != offset)
    gtk_text_buffer_move_mark(buffer, gtk_text_buffer_get_insert(buffer), &caret);
}

}  // namespace qel::gtk_module
