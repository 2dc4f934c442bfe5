// calendar.cpp: calendar (GtkCalendar): a date shown, the day a user picks reported, and the
// least size one needs, which the layout takes as a calendar's natural size: in a smaller one GTK
// draws the weekdays' names over each other.
#include "gui/backend-gtk/module/widgets.h"

namespace qel::gtk_module {

namespace {

void on_day_selected(GtkCalendar* calendar, gpointer) noexcept {
  if (writing()) return;
  guint year = 0, month = 0, day = 0;
  gtk_calendar_get_date(calendar, &year, &month, &day);
  WidgetEvent event;
  event.signal = WidgetSignal::day_selected;
  event.year = static_cast<int32_t>(year);
  event.month = static_cast<int32_t>(month) + 1;  // GTK counts months from 0
  event.day = static_cast<int32_t>(day);
  report(GTK_WIDGET(calendar), event);
}

GtkWidget* create_calendar(FaceView& view, const ViewSpec&) {
  GtkWidget* calendar = gtk_calendar_new();
  g_signal_connect(calendar, "day-selected", G_CALLBACK(on_day_selected), nullptr);
  view.control = calendar;
  return calendar;
}

void calendar_date(FaceView& view, int32_t year, int32_t month, int32_t day) {
  gtk_calendar_select_month(control_of<GtkCalendar>(view), static_cast<guint>(month - 1), static_cast<guint>(year));
  gtk_calendar_select_day(control_of<GtkCalendar>(view), static_cast<guint>(day));
}

void calendar_read(FaceView& view, int32_t& year, int32_t& month, int32_t& day) {
  guint y = 0, m = 0, d = 0;
  gtk_calendar_get_date(control_of<GtkCalendar>(view), &y, &m, &d);
  year = static_cast<int32_t>(y);
  month = static_cast<int32_t>(m) + 1;
  day = static_cast<int32_t>(d);
}

}  // namespace

void calendar_least_size(int32_t& width, int32_t& height) {
  install_widget_css();
  GtkWidget* calendar = GTK_WIDGET(g_object_ref_sink(gtk_calendar_new()));
  gtk_widget_show(calendar);  // a hidden widget asks for nothing
  gtk_widget_get_preferred_width(calendar, &width, nullptr);
  gtk_widget_get_preferred_height(calendar, &height, nullptr);
  gtk_widget_destroy(calendar);
  g_object_unref(calendar);
}

namespace {

constexpr WidgetFamily kCalendar{.create = create_calendar, .set_date = calendar_date, .date_of = calendar_read};

}  // namespace

const WidgetFamily& calendar_family() { return kCalendar; }

}  // namespace qel::gtk_module
