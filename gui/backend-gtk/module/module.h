// module.h: what the GTK module's files share. Everything here runs on the language thread,
// the only thread that touches GTK.
#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <vector>

#include "gui/backend-gtk/gtk-module.h"

namespace qel::gtk_module {

// The core's calls, set by the module's init.
extern const CoreCalls* core;

// --- holding the language off (language-hold.cpp)
// While the module waits inside a call the language made (a clipboard read, a message box),
// no handler of the language may run: input and callbacks are kept, in order, and run once the
// last hold ends, at the next pass of the loop.
class LanguageHold {
 public:
  LanguageHold();
  ~LanguageHold();
  LanguageHold(const LanguageHold&) = delete;
  LanguageHold& operator=(const LanguageHold&) = delete;
};
bool language_held();
// Runs the call now, or keeps it for the end of the hold. Every GTK callback that reaches the
// core goes through here.
void to_language(std::function<void()> call) noexcept;

// --- face views on widgets (event-hook.cpp)
// Hangs the view on its top widget and makes it the view's widget (null again once the widget is
// gone); unhanging undoes both.
void hang_face_view(GtkWidget* widget, FaceView* view);
void unhang_face_view(GtkWidget* widget);
// The face view hung on the widget or on its nearest ancestor that has one; null when none.
FaceView* face_view_of(GtkWidget* widget);
// The GDK window a view's coordinates are relative to (its content's), the view realized for it
// first; null for a view whose widget is gone.
GdkWindow* view_gdk_window(const FaceView& view);

// --- input (event-hook.cpp, post-input.cpp, halt-key.cpp)
void install_event_hook();
// What an event not yet dispatched goes through: the hook GDK calls for every event.
void hook_event(GdkEvent* event);
// The face view input belongs to; none for the pointer on a face's own scroll bar, which GTK moves
// and reports as a scroll, and none while a grab elsewhere holds the input.
FaceView* input_view(const GdkEvent* event);
// The window whose typed keys wait for the watch's end (0: none, and what waited arrives), and
// whether an event is such a key: held, or for Escape's press the halt asked for and what was
// held dropped. look_for_halt_key does the same for what waits for the program (halt-key.cpp).
void watch_halt_key(uint32_t window);
bool hold_halt_key(const GdkEvent* event);
void look_for_halt_key();
bool post_input(const FaceView& view, const NativeMsg& msg);
// Synthesized key events posted and not yet seen again, first in first out: the kind each stands for.
MsgKind take_posted_key_kind(MsgKind otherwise);

// --- the loop (main-loop.cpp)
void install_interrupt_source();
bool iterate(bool may_block);
void iterate_within(uint32_t milliseconds);
void wake();

// --- screens and the desktop's look (screens.cpp)
std::vector<MonitorArea> monitors();
int32_t monitor_under_pointer();
SystemLook look();
void prefer_dark(bool dark);
void leave_keys_to_faces();
void watch_screens_and_settings();

// --- views (views.cpp, qel-layout.cpp)
bool create_view(FaceView& view, const ViewSpec& spec);
// A child view's place in its parent: in a tab panel, the page of its place in the pane (a panel's
// layout or any other face's widget is the page, sized as the others); elsewhere its rectangle in
// the parent's layout. has_place answers false for a parent with neither.
bool has_place(const ViewSpec& spec);
void put_in_place(const ViewSpec& spec, GtkWidget* top);
void destroy_view(FaceView& view);
void show_window(FaceView& window);
void focus(FaceView& view);
void refresh_window(FaceView& window);
// Lays out what the widget's toplevel has queued (resizes, children without their allocation yet)
// now, as the loop's next frame would before it paints.
void lay_out_queued(GtkWidget* widget);
// Paints the pending updates of the widget's window (its children's too) now, after the layout
// queued, and sends them to the server.
void paint_pending(GtkWidget* widget);
// The widget, realized now if it was not (with its ancestors): a window is realized when it is
// shown, its whole tree at once, and sooner only where something needs its GDK windows. Null
// stays null.
GtkWidget* realized(GtkWidget* widget);

// The height a window's box gives to what sits above its content (the menu bar).
int height_above_content(const FaceView& view);
// Resizes the whole window (its default size too, which a window that cannot be resized keeps).
void resize_window(GtkWindow* window, int width, int height);

// --- the input method of a face with a caret (input-method.cpp)
void attach_input_method(GtkWidget* container);
// Feeds a key of the focused container to its input method first and hands both to the core:
// whether GTK is to see the key; nothing when the container has no method (the key goes the
// common way).
std::optional<bool> through_input_method(GtkWidget* container, GdkEventKey* key, const NativeMsg& msg);

// --- cameras (camera-post.cpp): any thread
void post_camera_frame(uint32_t view, uint32_t generation);

// --- painting (painting.cpp)
// The draw handler's paint of a face container: the core paints the face's own look.
void paint_container(GtkWidget* container, cairo_t* cr);
bool pixel_size(const FaceView& view, int32_t& width, int32_t& height);
void draw_view(const FaceView& view, cairo_t* cr);
void draw_screen(cairo_t* cr);

// The toplevel that has the focus now (a modal window or dialog stays above it); null when none.
GtkWindow* active_window();

// --- fonts and paras (widget-font.cpp, text-lines.cpp, widget-para.cpp)
void set_font(FaceView& view, const std::optional<WidgetFontSpec>& font);
void set_para(FaceView& view, const WidgetPara& para);
// The lines a face's font draws through its text.
struct TextLines {
  bool underline = false, strike = false;
};
// The attributes a widget's own text is laid out with (a new list, the caller's to release): a
// word broken across lines keeps its own characters (pango's hyphen at the break turned off), and
// the lines through it.
PangoAttrList* text_attributes(TextLines lines = {});
// The face's font's lines, kept on its control, through every text of the face's own widgets.
void set_font_lines(FaceView& view, TextLines lines);
// The lines kept again through the face's texts: after a label of it was made anew.
void show_font_lines(FaceView& view);

// --- cursors, button images (cursors.cpp, button-image.cpp)
void set_cursor(FaceView& view, const std::string& name, const ImagePixels* image);
void set_button_image(FaceView& view, const ImagePixels* image, const std::string& text);

// --- labels (buttons.cpp)
// A label's text: "&" marks the letter after it as the label's mnemonic (Alt and the letter
// activate its widget), "&&" shows one "&". As GTK takes a mnemonic label (the mark "_", GTK's own
// "_" doubled), or as plain text without the marks.
enum class LabelMarks { mnemonic, none };
std::string label_text(const std::string& text, LabelMarks marks);

// --- menus (menus.cpp)
void set_menu_bar(FaceView& window, const std::vector<MenuEntry>& menu, MenuBarFit fit);
void popup_menu(const FaceView& view, const std::vector<MenuEntry>& menu);
// The input event the core is hearing of now (a menu it opens pops up for it); null outside.
GdkEvent* input_being_delivered();

// --- dialogs (dialogs.cpp, dialog-replies.cpp)
DialogAnswer run_dialog(const DialogSpec& spec);
void end_pending_press();
// The side buttons the event hook believes held are forgotten (their release will not come).
void forget_side_buttons();
// The tests' hook: logs the dialog's set-up when asked to; answers whether the dialog was
// accepted, from the next reply applied to the chooser, or nothing when no replies were given.
std::optional<bool> test_reply(GtkWidget* dialog, const DialogSpec& spec);
// The chooser's answer once it was accepted.
DialogAnswer chosen(GtkWidget* dialog, const DialogSpec& spec);
// The nearest face the fonts installed have to the fields (its size theirs).
PangoFontDescription* nearest_face(const FontFields& font);

// --- widgets (widgets.cpp and a file per family, widgets.h)
bool create_widget(FaceView& view, const ViewSpec& spec);
void place(FaceView& view, int32_t x, int32_t y, int32_t width, int32_t height);
void set_visible(FaceView& view, bool visible);
void set_enabled(FaceView& view, bool enabled);
void set_color(FaceView& view, const ViewSpec& color);
void adopt(FaceView& parent, FaceView& child);
void restack(FaceView& container, const std::vector<FaceView*>& children);
void redraw(FaceView& view);
int32_t row_at(const FaceView& view, double x, double y);
void start_timer(FaceView& view, uint32_t milliseconds);
void stop_timer(FaceView& view);

// --- services (clipboard.cpp, message-box.cpp)
ClipboardBackEnd& system_clipboard();
void store_clipboard();
void message_box(const char* caption, const char* text);

}  // namespace qel::gtk_module
