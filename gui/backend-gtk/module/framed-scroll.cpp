// framed-scroll.cpp: the scrolled window an area's text view or a text-list's tree view sits in
// (widgets.h), drawn whole in any box its frame fits in. GTK's scrolled window asks for room for
// both bars at their least lengths whether they show or not, and a lower box had it laid out that
// high and cut: its bottom side and its bar's end were lost. Here the least size is the frame's,
// and a bar may show only where the box gives it its least length (beside the other bar when both
// may show); where only one fits it is the vertical one while a list's rows or an area's lines go
// on below the box, else the horizontal one. A bar with no room stays hidden: what is out of sight
// still scrolls to the caret and the keys.
#include <algorithm>

#include "gui/backend-gtk/module/widgets.h"
#include "gui/backend/face-types.h"

G_BEGIN_DECLS
#define QEL_TYPE_FRAMED_SCROLL (qel_framed_scroll_get_type())
G_DECLARE_FINAL_TYPE(QelFramedScroll, qel_framed_scroll, QEL, FRAMED_SCROLL, GtkScrolledWindow)
G_END_DECLS

struct _QelFramedScroll {
  GtkScrolledWindow parent_instance;
};

G_DEFINE_TYPE(QelFramedScroll, qel_framed_scroll, GTK_TYPE_SCROLLED_WINDOW)

namespace {

// The room the frame takes across the window: its margin, border and padding on both sides.
int frame_room(GtkWidget* widget, GtkOrientation orientation) {
  GtkStyleContext* style = gtk_widget_get_style_context(widget);
  const GtkStateFlags state = gtk_style_context_get_state(style);
  GtkBorder margin, border, padding;
  gtk_style_context_get_margin(style, state, &margin);
  gtk_style_context_get_border(style, state, &border);
  gtk_style_context_get_padding(style, state, &padding);
  if (orientation == GTK_ORIENTATION_HORIZONTAL)
    return margin.left + margin.right + border.left + border.right + padding.left + padding.right;
  return margin.top + margin.bottom + border.top + border.bottom + padding.top + padding.bottom;
}

// A scroll bar's least size: its thickness across and its length along.
struct BarSize {
  int across, along;
};

BarSize least_bar(GtkWidget* bar, GtkOrientation orientation) {
  gint width = 0, height = 0;
  gtk_widget_get_preferred_width(bar, &width, nullptr);
  gtk_widget_get_preferred_height(bar, &height, nullptr);
  return orientation == GTK_ORIENTATION_VERTICAL ? BarSize{width, height} : BarSize{height, width};
}

// Whether a bar has room: its least length along it, and across it its thickness, the gap and a
// pixel of the content.
bool bar_fits(BarSize bar, int length, int breadth, int spacing) {
  return length >= bar.along && breadth > bar.across + spacing;
}

// What of the room the content keeps from the bars beside it (a tree view's headers, none while
// they are hidden; GTK puts the bars beside the rest).
GtkBorder fixed_border(GtkScrolledWindow* scrolled) {
  GtkBorder border{};
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(scrolled));
  if (!content || !GTK_IS_SCROLLABLE(content) || !gtk_scrollable_get_border(GTK_SCROLLABLE(content), &border)) return {};
  return border;
}

// Whether the content is taller than the room: its rows or lines go on below it.
bool taller_than_room(GtkScrolledWindow* scrolled, int width, int height) {
  GtkWidget* content = gtk_bin_get_child(GTK_BIN(scrolled));
  gint natural = 0;
  if (content) gtk_widget_get_preferred_height_for_width(content, std::max(width, 0), nullptr, &natural);
  return natural > height;
}

// Each bar may show (GTK shows it while the content needs it) where the room inside the frame
// (width x height) holds it; the others never show. Where one bar alone fits, the vertical one
// is kept while the content is taller than the room.
void fit_bars(GtkScrolledWindow* scrolled, int width, int height) {
  gint spacing = 0;
  gtk_widget_style_get(GTK_WIDGET(scrolled), "scrollbar-spacing", &spacing, nullptr);
  const BarSize vertical = least_bar(gtk_scrolled_window_get_vscrollbar(scrolled), GTK_ORIENTATION_VERTICAL);
  const BarSize horizontal = least_bar(gtk_scrolled_window_get_hscrollbar(scrolled), GTK_ORIENTATION_HORIZONTAL);
  const GtkBorder fixed = fixed_border(scrolled);
  const int down = height - fixed.top - fixed.bottom, across = width - fixed.left - fixed.right;  // a bar's length alone
  const bool both = bar_fits(vertical, down - horizontal.across - spacing, width, spacing) &&
                    bar_fits(horizontal, across - vertical.across - spacing, height, spacing);
  const bool horizontal_fits = bar_fits(horizontal, across, height, spacing);
  const bool vertical_alone = !both && bar_fits(vertical, down, width, spacing) &&
                              (!horizontal_fits || taller_than_room(scrolled, width, height));
  const bool horizontal_alone = !both && !vertical_alone && horizontal_fits;
  const auto policy = [](bool shows) { return shows ? GTK_POLICY_AUTOMATIC : GTK_POLICY_EXTERNAL; };
  const GtkPolicyType wanted_h = policy(both || horizontal_alone), wanted_v = policy(both || vertical_alone);
  GtkPolicyType now_h, now_v;
  gtk_scrolled_window_get_policy(scrolled, &now_h, &now_v);
  if (now_h != wanted_h || now_v != wanted_v) gtk_scrolled_window_set_policy(scrolled, wanted_h, wanted_v);
}

// The least size is the frame's: the bars fit the box they are given.
void framed_preferred_width(GtkWidget* widget, gint* minimum, gint* natural) {
  GTK_WIDGET_CLASS(qel_framed_scroll_parent_class)->get_preferred_width(widget, minimum, natural);
  *minimum = frame_room(widget, GTK_ORIENTATION_HORIZONTAL);
}

void framed_preferred_height(GtkWidget* widget, gint* minimum, gint* natural) {
  GTK_WIDGET_CLASS(qel_framed_scroll_parent_class)->get_preferred_height(widget, minimum, natural);
  *minimum = frame_room(widget, GTK_ORIENTATION_VERTICAL);
}

void framed_preferred_width_for_height(GtkWidget* widget, gint height, gint* minimum, gint* natural) {
  GTK_WIDGET_CLASS(qel_framed_scroll_parent_class)->get_preferred_width_for_height(widget, height, minimum, natural);
  *minimum = frame_room(widget, GTK_ORIENTATION_HORIZONTAL);
}

void framed_preferred_height_for_width(GtkWidget* widget, gint width, gint* minimum, gint* natural) {
  GTK_WIDGET_CLASS(qel_framed_scroll_parent_class)->get_preferred_height_for_width(widget, width, minimum, natural);
  *minimum = frame_room(widget, GTK_ORIENTATION_VERTICAL);
}

// The bars are fitted to the box before GTK places them.
void framed_size_allocate(GtkWidget* widget, GtkAllocation* allocation) {
  fit_bars(GTK_SCROLLED_WINDOW(widget), allocation->width - frame_room(widget, GTK_ORIENTATION_HORIZONTAL),
           allocation->height - frame_room(widget, GTK_ORIENTATION_VERTICAL));
  GTK_WIDGET_CLASS(qel_framed_scroll_parent_class)->size_allocate(widget, allocation);
}

}  // namespace

static void qel_framed_scroll_class_init(QelFramedScrollClass* klass) {
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->get_preferred_width = framed_preferred_width;
  widget_class->get_preferred_height = framed_preferred_height;
  widget_class->get_preferred_width_for_height = framed_preferred_width_for_height;
  widget_class->get_preferred_height_for_width = framed_preferred_height_for_width;
  widget_class->size_allocate = framed_size_allocate;
}

static void qel_framed_scroll_init(QelFramedScroll*) {}

namespace qel::gtk_module {

GtkWidget* framed_scrolled_window(const ViewSpec& spec) {
  GtkWidget* scrolled = GTK_WIDGET(g_object_new(QEL_TYPE_FRAMED_SCROLL, nullptr));
  gtk_scrolled_window_set_policy(GTK_SCROLLED_WINDOW(scrolled), GTK_POLICY_AUTOMATIC, GTK_POLICY_AUTOMATIC);
  gtk_scrolled_window_set_overlay_scrolling(GTK_SCROLLED_WINDOW(scrolled), FALSE);
  gtk_scrolled_window_set_shadow_type(GTK_SCROLLED_WINDOW(scrolled),
                                      spec.face_flags & kFaceNoBorder ? GTK_SHADOW_NONE : GTK_SHADOW_IN);
  return scrolled;
}

}  // namespace qel::gtk_module
