// calendar.cpp: calendar (GtkCalendar): a date shown, the day a user picks reported, the
// keyboard's ring starting on the date shown, and the least size one needs, which the layout takes
// as a calendar's natural size: in a smaller one GTK draws the weekdays' names over each other.
//
// The ring's start leans on GTK 3.24's calendar: its ring's cell is private, with no call to set
// it, so it is moved by the calendar's own key handler, whose moves this file counts on (from no
// cell, the first step on goes to the grid's first cell and Up to its last; Up and back stop at
// the grid's edges), and the first cell's date is read from a probe calendar of the same month,
// never shown, stepped there with those keys. Another GTK's calendar needs this done again.
#include "gui/backend-gtk/module/widgets.h"

namespace qel::gtk_module {

namespace {

// Set once the ring was put on the selected day; cleared when a date is shown from the face.
constexpr const char* kRingPlacedKey = "qel-ring-placed";

// A key as GTK's calendar takes it from the keyboard.
void press(GtkWidget* calendar, guint keyval) {
  GdkEventKey key{};
  key.type = GDK_KEY_PRESS;
  key.keyval = keyval;
  GTK_WIDGET_GET_CLASS(calendar)->key_press_event(calendar, &key);
}

// The arrows that step the ring back and on, mirrored where text runs right to left.
guint back_key(GtkWidget* calendar) { return gtk_widget_get_direction(calendar) == GTK_TEXT_DIR_RTL ? GDK_KEY_Right : GDK_KEY_Left; }
guint on_key(GtkWidget* calendar) { return gtk_widget_get_direction(calendar) == GTK_TEXT_DIR_RTL ? GDK_KEY_Left : GDK_KEY_Right; }

// The cell the selected day is in, counted from the first cell of the month's grid: a calendar of
// the same month out of sight tells the first cell's date, its ring going there on the first
// step on and Space selecting it (the grid starts on the locale's first weekday, with days of the
// month before).
gint selected_cell(GtkWidget* calendar) {
  guint year = 0, month = 0, day = 0;
  gtk_calendar_get_date(GTK_CALENDAR(calendar), &year, &month, &day);
  GtkWidget* probe = GTK_WIDGET(g_object_ref_sink(gtk_calendar_new()));
  gtk_calendar_select_month(GTK_CALENDAR(probe), month, year);
  press(probe, on_key(probe));
  press(probe, GDK_KEY_space);
  guint first_year = 0, first_month = 0, first_day = 0;
  gtk_calendar_get_date(GTK_CALENDAR(probe), &first_year, &first_month, &first_day);
  gtk_widget_destroy(probe);
  g_object_unref(probe);
  GDate first, selected;
  g_date_clear(&first, 1);
  g_date_clear(&selected, 1);
  g_date_set_dmy(&first, GDateDay(first_day), GDateMonth(first_month + 1), GDateYear(first_year));
  g_date_set_dmy(&selected, GDateDay(day), GDateMonth(month + 1), GDateYear(year));
  return g_date_days_between(&first, &selected);
}

// GTK's ring starts nowhere, and its first arrow puts it on the first cell of the grid: it is put
// on the selected day instead. Up and back six times each bring it to the first cell from
// anywhere (from nowhere, the first Up goes to the last cell), then it steps on to the day.
void ring_on_selected_day(GtkWidget* calendar) {
  for (int step = 0; step < 6; ++step) press(calendar, GDK_KEY_Up);
  for (int step = 0; step < 6; ++step) press(calendar, back_key(calendar));
  for (gint cell = selected_cell(calendar); cell > 0; --cell) press(calendar, on_key(calendar));
}

bool moves_ring(const GdkEventKey& key) {
  switch (key.keyval) {
    case GDK_KEY_space:
    case GDK_KEY_KP_Space: return true;
    case GDK_KEY_Left:
    case GDK_KEY_KP_Left:
    case GDK_KEY_Right:
    case GDK_KEY_KP_Right:
    case GDK_KEY_Up:
    case GDK_KEY_KP_Up:
    case GDK_KEY_Down:
    case GDK_KEY_KP_Down: return (key.state & GDK_CONTROL_MASK) == 0;  // with Ctrl, the month or year
    default: return false;
  }
}

// The first key that moves the ring or selects with it, once a date was shown, finds the ring on
// the selected day: arrows move on from it, Space selects it again.
gboolean start_ring_on_selected_day(GtkWidget* calendar, GdkEventKey* key, gpointer) noexcept {
  if (!moves_ring(*key) || g_object_get_data(G_OBJECT(calendar), kRingPlacedKey)) return FALSE;
  g_object_set_data(G_OBJECT(calendar), kRingPlacedKey, GINT_TO_POINTER(1));
  ring_on_selected_day(calendar);
  return FALSE;
}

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
  g_signal_connect(calendar, "key-press-event", G_CALLBACK(start_ring_on_selected_day), nullptr);
  view.control = calendar;
  return calendar;
}

void calendar_date(FaceView& view, int32_t year, int32_t month, int32_t day) {
  gtk_calendar_select_month(control_of<GtkCalendar>(view), static_cast<guint>(month - 1), static_cast<guint>(year));
  gtk_calendar_select_day(control_of<GtkCalendar>(view), static_cast<guint>(day));
  g_object_set_data(G_OBJECT(view.control), kRingPlacedKey, nullptr);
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
