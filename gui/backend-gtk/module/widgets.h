// widgets.h: the native widgets of the module: one family of widgets per file, each a table of
// what its widgets do with the core's writes (null: the write means nothing to them).
//
// The core hears of a widget only through report(): every signal handler passes its widget's new
// state in a WidgetEvent. Writes from the core run under a WriteGuard, and handlers return at once
// while one is open, so the core never hears of its own writes.
#pragma once

#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

struct WidgetFamily {
  // Makes the widget: answers the top widget (what goes into the parent) and sets view.control.
  GtkWidget* (*create)(FaceView& view, const ViewSpec& spec);
  void (*set_text)(FaceView& view, const std::string& text) = nullptr;
  void (*set_check)(FaceView& view, CheckState check) = nullptr;
  void (*set_fraction)(FaceView& view, double fraction) = nullptr;
  void (*set_scroll_bar)(FaceView& view, const ScrollBar& bar) = nullptr;
  void (*set_items)(FaceView& view, const std::vector<std::string>& items) = nullptr;
  void (*edit_items)(FaceView& view, int32_t at, int32_t removed, const std::vector<std::string>& inserted) = nullptr;
  void (*select_item)(FaceView& view, int32_t index) = nullptr;
  void (*select_text)(FaceView& view, int32_t start, int32_t end) = nullptr;
  void (*insert_text)(FaceView& view, const std::string& text) = nullptr;
  void (*splice_text)(FaceView& view, int32_t at, int32_t removed, const std::string& inserted) = nullptr;
  TextState (*text_state)(const FaceView& view) = nullptr;
  void (*set_date)(FaceView& view, int32_t year, int32_t month, int32_t day) = nullptr;
  void (*date_of)(FaceView& view, int32_t& year, int32_t& month, int32_t& day) = nullptr;
  void (*set_password)(FaceView& view, bool password) = nullptr;
  void (*set_hint)(FaceView& view, const std::string& hint) = nullptr;
  void (*set_tab_width)(FaceView& view, int32_t characters) = nullptr;
};

// The families, one file each.
const WidgetFamily& button_family(ViewKind kind);   // buttons.cpp: button, toggle, check, radio
const WidgetFamily& field_family();                 // text-widgets.cpp
const WidgetFamily& area_family();
const WidgetFamily& text_family();
const WidgetFamily& text_list_family();             // lists.cpp
const WidgetFamily& drop_family();                 // drop-down, drop-list
const WidgetFamily& progress_family();              // ranges.cpp
const WidgetFamily& slider_family();
const WidgetFamily& scroller_family();
const WidgetFamily& tab_panel_family();             // tab-panel.cpp
const WidgetFamily& calendar_family();              // calendar.cpp
// The least size a calendar shows every label whole in, in the theme and the desktop's font.
void calendar_least_size(int32_t& width, int32_t& height);
// What a tab panel takes beside its pages and its titles, in the theme and the desktop's font.
void tab_panel_room(SystemLook& look);
// The room each widget a face shows a text in takes around the text, in the theme and the
// desktop's font, into look.text_frames; and the least height such a widget is laid out in,
// whatever its text, given to a widget of the kind (text-frames.cpp).
void text_frame_rooms(SystemLook& look);
void set_least_height(GtkWidget* widget, ViewKind kind);
const WidgetFamily& custom_family();                // widgets.cpp: a registered GType

// A button's or a text's label: it wraps, as a multi-line button's does, a word longer than a line
// broken where the line ends (buttons.cpp).
GtkWidget* wrapping_label(const std::string& text, float xalign);

// The scrolled window a list or an area sits in: bars when needed, never over the content, and a
// sunken frame unless the face asks for no border.
GtkWidget* framed_scrolled_window(const ViewSpec& spec);

// The family of a view kind: a widget's, or the title a window or group-box takes (no create);
// null for the other containers.
const WidgetFamily* family_of(ViewKind kind);

// Writes from the core: signals heard meanwhile are the core's own and go nowhere.
class WriteGuard {
 public:
  WriteGuard();
  ~WriteGuard();
  WriteGuard(const WriteGuard&) = delete;
  WriteGuard& operator=(const WriteGuard&) = delete;
};
bool writing();

// Tells the core what the widget did (the view found from the widget); the core's answer, 1 when
// no view or the language is held off.
int report(GtkWidget* widget, WidgetEvent event);

// The widget reports the keyboard focus coming and going (`focus`, `unfocus` of its face): a
// field's entry, an area's text view, a list's tree view, the entry or button of a combo box.
void report_focus_changes(GtkWidget* widget);

// The face view's control, typed.
template <class Widget>
Widget* control_of(const FaceView& view) {
  return reinterpret_cast<Widget*>(view.control);
}

// How far a field's or an area's text starts in from its frame, pixels (an entry's padding, a text
// view's margins).
constexpr int kTextInset = 3;

// The application's style for widgets at the engine's sizes: compact padding, no minimum sizes,
// scroll bars that keep their room, no transitions. Installed once, at the first widget.
void install_widget_css();

// A scroll bar asked to move (GtkRange's change-value handler): reported, and stopped for the
// core to set (ranges.cpp).
gboolean on_scroll_change(GtkRange* range, GtkScrollType type, gdouble value, gpointer) noexcept;

// A scrollable container's layout in a grid with two scroll bars (face-scroll-bars.cpp); the
// grid is the view's top widget. set_face_bar sets one bar, false when the view has none;
// is_face_bar tells whether a widget is one of those bars.
GtkWidget* with_scroll_bars(GtkWidget* layout);
bool set_face_bar(FaceView& view, const ScrollBar& bar);
bool is_face_bar(GtkWidget* widget);

// Where an area's text view stands over its text (text-view-place.cpp). The caret brought into
// view once GTK has measured the lines, after every move of it (a key, a click, typing, a paste,
// the script's); a script's edit made keeping the lines the user reads where they are, or the end
// in view when the caret is at the end and shows.
void caret_into_view_when_measured(GtkTextView* view);
void edit_keeping_place(GtkTextView* view, const std::function<void()>& edit);

// The row a text-list's selection holds, -1 for none (lists.cpp).
int32_t selected_row(GtkTreeSelection* selection);
// A text-list's tree view takes the keys as a list box does (text-list-keys.cpp).
void take_list_box_keys(GtkTreeView* tree);

// A tab panel's page for a face (tab-panel.cpp): a panel's layout or a widget goes into page `page`.
void put_tab_page(FaceView& tab_panel, GtkWidget* panel, int32_t page);

}  // namespace qel::gtk_module
