// ranges.cpp: progress (GtkProgressBar), slider (GtkScale over 0-1) and scroller (GtkScrollbar):
// vertical when taller than wide, a vertical progress bar and slider having 1.0 at the top. A
// scroller's moves are the core's: GTK's change of value is stopped and reported (line, page or
// track), and the core sets the bar where the face's steps and page put it. A face's own bars
// (face-scroll-bars.cpp) report the same way.
#include "gui/backend-gtk/module/widgets.h"

namespace qel::gtk_module {

namespace {

GtkOrientation orientation_of(const ViewSpec& spec) {
  return spec.height > spec.width ? GTK_ORIENTATION_VERTICAL : GTK_ORIENTATION_HORIZONTAL;
}

// --- progress

GtkWidget* create_progress(FaceView& view, const ViewSpec& spec) {
  GtkWidget* bar = gtk_progress_bar_new();
  gtk_orientable_set_orientation(GTK_ORIENTABLE(bar), orientation_of(spec));
  gtk_progress_bar_set_inverted(GTK_PROGRESS_BAR(bar), orientation_of(spec) == GTK_ORIENTATION_VERTICAL);
  view.control = bar;
  return bar;
}

void progress_fraction(FaceView& view, double fraction) {
  gtk_progress_bar_set_fraction(control_of<GtkProgressBar>(view), fraction);
}

// --- slider

void on_slider_moved(GtkRange* range, gpointer) noexcept {
  if (writing()) return;
  WidgetEvent event;
  event.signal = WidgetSignal::value_changed;
  event.value = gtk_range_get_value(range);
  report(GTK_WIDGET(range), event);
}

GtkWidget* create_slider(FaceView& view, const ViewSpec& spec) {
  GtkWidget* scale = gtk_scale_new_with_range(orientation_of(spec), 0, 1, 0.01);
  gtk_scale_set_draw_value(GTK_SCALE(scale), FALSE);
  gtk_range_set_inverted(GTK_RANGE(scale), orientation_of(spec) == GTK_ORIENTATION_VERTICAL);
  g_signal_connect(scale, "value-changed", G_CALLBACK(on_slider_moved), nullptr);
  view.control = scale;
  return scale;
}

void slider_fraction(FaceView& view, double fraction) { gtk_range_set_value(control_of<GtkRange>(view), fraction); }

// --- scroller

ScrollKind scroll_kind(GtkScrollType type) {
  switch (type) {
    case GTK_SCROLL_STEP_BACKWARD:
    case GTK_SCROLL_STEP_UP:
    case GTK_SCROLL_STEP_LEFT: return ScrollKind::line_up;
    case GTK_SCROLL_STEP_FORWARD:
    case GTK_SCROLL_STEP_DOWN:
    case GTK_SCROLL_STEP_RIGHT: return ScrollKind::line_down;
    case GTK_SCROLL_PAGE_BACKWARD:
    case GTK_SCROLL_PAGE_UP:
    case GTK_SCROLL_PAGE_LEFT: return ScrollKind::page_up;
    case GTK_SCROLL_PAGE_FORWARD:
    case GTK_SCROLL_PAGE_DOWN:
    case GTK_SCROLL_PAGE_RIGHT: return ScrollKind::page_down;
    case GTK_SCROLL_START: return ScrollKind::to_start;
    case GTK_SCROLL_END: return ScrollKind::to_end;
    default: return ScrollKind::track;
  }
}

GtkWidget* create_scroller(FaceView& view, const ViewSpec& spec) {
  GtkWidget* bar = gtk_scrollbar_new(orientation_of(spec), gtk_adjustment_new(0, 0, 100, 1, 10, 10));
  g_signal_connect(bar, "change-value", G_CALLBACK(on_scroll_change), nullptr);
  view.control = bar;
  return bar;
}

void scroller_bar(FaceView& view, const ScrollBar& bar) {
  GtkAdjustment* adjustment = gtk_range_get_adjustment(control_of<GtkRange>(view));
  gtk_adjustment_configure(adjustment, bar.value, bar.lower, bar.upper, 1, bar.page, bar.page);
}

}  // namespace

gboolean on_scroll_change(GtkRange* range, GtkScrollType type, gdouble value, gpointer) noexcept {
  if (writing()) return FALSE;
  WidgetEvent event;
  event.signal = WidgetSignal::scrolled;
  event.scroll = scroll_kind(type);
  event.vertical = gtk_orientable_get_orientation(GTK_ORIENTABLE(range)) == GTK_ORIENTATION_VERTICAL;
  event.value = event.scroll == ScrollKind::track ? value : gtk_range_get_value(range);
  report(GTK_WIDGET(range), event);
  return TRUE;  // the core moves the bar
}

namespace {

constexpr WidgetFamily kProgress{.create = create_progress, .set_fraction = progress_fraction};
constexpr WidgetFamily kSlider{.create = create_slider, .set_fraction = slider_fraction};
constexpr WidgetFamily kScroller{.create = create_scroller, .set_scroll_bar = scroller_bar};

}  // namespace

const WidgetFamily& progress_family() { return kProgress; }
const WidgetFamily& slider_family() { return kSlider; }
const WidgetFamily& scroller_family() { return kScroller; }

}  // namespace qel::gtk_module
