// gtk-module.h: the seam between the GTK back end's two halves.
//
// The core half (gui/backend-gtk/, linked into the program) is the language side: it reads and
// writes faces, turns input into events, counts the event loops. The module (gui/backend-gtk/
// module/, the shared object qel-gtk.so beside `qel`, loaded at the GUI's first use) is
// everything that calls GTK. The module links neither the core nor the program's symbols: it
// reaches the core only through the CoreCalls its init receives, and the core drives it through
// the GtkModule its init answers. Both sides compile this header alone; what crosses is plain data.
//
// Every CoreCalls entry is noexcept and catches whatever the language does inside it, so no C++
// exception and no language exit ever unwinds a GLib or GTK frame.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gui/backend/file-filters.h"
#include "gui/text/font-fields.h"
#include "loader/clipboard-back-end.h"

namespace qel {

// What a face's view is made of: the face types with a container of the module's own (window,
// panel, base, rich-text, group-box), the native widgets, and a registered widget type.
enum class ViewKind : uint8_t {
  window, panel, base, rich_text, group_box,
  button, toggle, check, radio, field, area, text, text_list, drop_down, drop_list,
  progress, slider, scroller, tab_panel, calendar, camera, custom
};

// What a face with a widget carries: made and owned by the core's registry (face-views.h), hung
// on the face's top widget by the module, found again from any GDK window inside that widget.
// It stands for the extra bytes a native window keeps for its face.
struct FaceView {
  uint32_t id = 0;           // registry id: slot and generation; never 0
  uint32_t window = 0;       // the id of the window face view holding it (its own for a window)
  uint32_t face = 0;         // the face link: the extref index of the face object
  uint32_t face_flags = 0;   // the face's flag bits (all-over, resize ...)
  ViewKind kind = ViewKind::base;
  void* widget = nullptr;    // the top widget (the module's); null once it is gone
  void* content = nullptr;   // the container children go into (the module's); null for a widget
  void* control = nullptr;   // the widget the face's facets are written to (the module's)
  uint32_t timer = 0;        // the rate timer's source (0: none)
  double page = 10;          // a scroller's page in its range of 0-100
  // window faces
  bool pair_size = false;    // report sizes as pair! (the size facet was a pair!)
  uint8_t drag = 0;          // the event type of a window drag under way: moving or resizing; 0
  int32_t frame_x = 0, frame_y = 0;          // last reported frame position, pixels
  int32_t content_w = -1, content_h = -1;    // last reported content size, pixels
  // field and area faces: the node of the face's text string the widget shows (0: none known), so
  // that a change inside that string can be passed on as the piece it is, and the count of the
  // user's edits the widget had taken when its text was last the face's: an edit since, not yet
  // reported (the language was held off), puts the two out of step
  uint32_t text_node = 0;
  uint32_t text_edits = 0;
};

// Input in a platform-neutral form: what pre-translation and make-event see (input.h).
enum class MsgKind : uint8_t {
  motion,        // the pointer moved over a view
  leave,         // the pointer left a view
  press,         // a button went down (button 1-3, 8, 9)
  release,       // a button went up
  double_press,  // the second press of a double click
  wheel,         // a wheel turned: delta notches, up positive
  key_press,     // a key went down: key-down, then key
  key_down,      // key-down alone (a script's synchronous key-down)
  key_char,      // key alone (a script's synchronous key)
  key_release,   // a key went up
};

// Modifier and button bits of NativeMsg::state: the event flag bits of event.h.
struct NativeMsg {
  MsgKind kind = MsgKind::motion;
  uint32_t view = 0;             // the face view the input belongs to (0: none)
  double x = 0, y = 0;           // pixels in the view's own coordinates
  double screen_x = 0, screen_y = 0;  // pixels on the screen
  uint32_t button = 0;           // 1 left, 2 middle, 3 right, 8 and 9 the side buttons
  uint32_t state = 0;            // buttons and modifiers held after the input
  uint32_t keyval = 0;           // the key as pressed (an X keysym)
  uint32_t base_keyval = 0;      // the same key at shift level 0
  uint32_t code_point = 0;       // the character the key types (0: none)
  uint32_t base_code_point = 0;  // the character of base_keyval (0: none)
  double delta = 0;              // wheel notches, positive away from the user
};

// What an input method says: a composition starts, changes (the text being composed), ends; a
// text is committed. UTF-8.
struct ImeSignal {
  enum class Kind : uint8_t { start, change, end, commit };
  Kind kind;
  std::string text;
};

// A key of a face with an input method, after the method filtered it (filtered: it took the key),
// with what the method said meanwhile, in order.
struct ImeKey {
  NativeMsg key;
  bool filtered = false;
  std::vector<ImeSignal> signals;
};

// A window's frame moved or its content resized (pixels); button_held: a pointer button is down,
// as while the window manager drags the window.
struct WindowGeometry {
  uint32_t view = 0;
  int32_t frame_x = 0, frame_y = 0;
  int32_t content_w = 0, content_h = 0;
  bool button_held = false;
};

// What a native widget tells the core; the widget's state the signal changed comes with it (the
// read-back), so the core never asks GTK back from inside a handler.
enum class WidgetSignal : uint8_t {
  clicked,        // a button was clicked
  toggled,        // a toggle, check or radio took a new state: check
  text_changed,   // a field's, area's or drop-down's text changed: text
  text_selected,  // a field's or area's selection changed: start, end (characters, end exclusive)
  item_selected,  // a list's selection changed: index (0-based, -1 none), text (a drop-down's)
  value_changed,  // a slider moved: value (0-1)
  scrolled,       // a scroll bar was asked to move: scroll, vertical, value (where it is, or for
                  // a track the position asked for, in its adjustment's units)
  tab_switching,  // a tab panel is about to show tab index: an answer of 0 keeps the tab
  tab_switched,   // a tab panel shows tab index
  page_placed,    // a tab panel's page index got its rectangle in the tab panel: x y width height
  day_selected,   // a calendar's day: year, month (1-12), day
  paste,          // a field or area is asked to paste: the core inserts what the clipboard holds
  timer,          // the face's rate timer ticked
  focused,        // a field or area took the keyboard focus
  unfocused,      // a field or area lost it
};

// The ways a scroll bar is asked to move.
enum class ScrollKind : uint8_t { line_up, line_down, page_up, page_down, track, to_start, to_end };

// A check's state: unchecked, checked, or indeterminate (a tri-state check's third).
enum class CheckState : uint8_t { off, on, mixed };

struct WidgetEvent {
  WidgetSignal signal = WidgetSignal::clicked;
  uint32_t view = 0;
  CheckState check = CheckState::off;
  ScrollKind scroll = ScrollKind::track;
  bool vertical = true;        // which of a face's two bars scrolled
  int32_t index = -1;
  int32_t start = 0, end = 0;
  int32_t x = 0, y = 0, width = 0, height = 0;
  int32_t year = 0, month = 0, day = 0;
  double value = 0;
  std::string text;
  uint32_t edits = 0;          // a field's or area's count of the user's edits, this one counted (0: none kept)
};

// A scroll bar's adjustment: its range, the page it shows, where it is, and whether it shows.
struct ScrollBar {
  bool vertical = true;
  double lower = 0, upper = 100, page = 10, value = 0;
  bool visible = true;
};

// A field's or area's text as the widget holds it: its length and the selection (end exclusive),
// in characters; length -1 for a widget without such a text, start -1 for no selection; and the
// count of the user's edits it has taken (the core's writes are none).
struct TextState {
  int32_t length = -1;
  int32_t start = -1, end = -1;
  uint32_t edits = 0;
};

// How a widget's text is smoothed: the desktop's way, grey, or by subpixels.
enum class AntiAlias : uint8_t { desktop, gray, subpixel };

struct Rgb {
  uint8_t r, g, b;
};

// A widget's font: the font object's fields, its size in pixels at the display's resolution.
struct WidgetFontSpec {
  FontFields fields;
  double pixels = 0;
  AntiAlias anti_alias = AntiAlias::desktop;
  std::optional<Rgb> color;  // the text's colour; none: the theme's
};

// A widget's alignment and wrapping from its para: 0 left or top, 0.5 centre or middle, 1 right
// or bottom.
struct WidgetPara {
  float x = 0, y = 0;
  bool wrap = true;
};

// An image's premultiplied pixels, rows as cairo's ARGB32: to be read only during the call they
// go with.
struct ImagePixels {
  const uint32_t* data = nullptr;
  int32_t width = 0, height = 0;
  int32_t stride = 0;  // bytes from one row to the next
};

// An entry of a menu: a separator, or an item with its text that either opens a submenu or
// reports a word when picked (0: none).
struct MenuEntry {
  bool separator = false;
  std::string text;
  uint32_t word = 0;  // the word's symbol id
  bool submenu = false;
  std::vector<MenuEntry> entries;  // the submenu's
};

// Where a window's menu bar takes its room from. A window made with a menu grows by the bar (its
// face's size is the area under the bar). A bar that comes or goes later keeps the window's outer
// size: the content, as large as its face says (pixels, before the change), gets the difference,
// and the face hears of its new size as of a resize.
struct MenuBarFit {
  bool window_grows = true;
  int32_t content_width = 0, content_height = 0;
};

// How the core reaches the language from GTK's callbacks.
struct CoreCalls {
  // A widget's signal: >= 1 lets GTK go on with it, 0 stops it.
  int (*widget)(const WidgetEvent& event) noexcept;
  // Pre-translation of input: >= 1 lets GTK handle the event, 0 swallows it.
  int (*input)(const NativeMsg& msg) noexcept;
  // A menu item was picked: the view whose menu it was, the item's word (0: none).
  void (*menu_picked)(uint32_t view, uint32_t word) noexcept;
  // A window's geometry changed.
  void (*window_moved)(const WindowGeometry& geometry) noexcept;
  // A drag of the window by the window manager ended (the button is up).
  void (*window_drag_ended)(uint32_t view) noexcept;
  // The close box or the window manager asked to close the window.
  void (*window_close_requested)(uint32_t view) noexcept;
  // The window got (in) or lost the keyboard focus.
  void (*window_focus)(uint32_t view, bool in) noexcept;
  // Paints the face of a view's container (its image, text, draw block or drawing event) on the
  // container's cairo context (a cairo_t*, pixels), of the container's size; false, painting
  // nothing, while a paint of that face is under way: the container asks for another later.
  bool (*paint)(uint32_t view, void* cairo, int32_t width, int32_t height) noexcept;
  // A key of a face with an input method (options [caret: face]), through the method first:
  // >= 1 lets GTK see it.
  int (*input_method_key)(const ImeKey& key) noexcept;
  // What a view's input method said outside a key (a reset, the focus lost).
  void (*input_method_signals)(uint32_t view, const std::vector<ImeSignal>& signals) noexcept;
  // The view of the caret face of a view's face; null when it has none.
  const FaceView* (*caret_of)(uint32_t view) noexcept;
  // A camera's capture thread told of a frame of its stream (the generation): the GUI thread's turn.
  void (*camera_frame)(uint32_t view, uint32_t generation) noexcept;
  // Monitors came, went or changed.
  void (*screens_changed)() noexcept;
  // The theme or the font settings changed.
  void (*settings_changed)() noexcept;
  // The connection to the display broke: the program ends at once (no handler can run), saying so.
  void (*display_lost)(const char* display) noexcept;
  // Ctrl+C's pipe (-1: none); the descriptor a blocking wait watches now (the pipe, or -1 while
  // no halt would be taken); whether a halt waits to be taken.
  int (*interrupt_pipe)() noexcept;
  int (*interrupt_watch_fd)() noexcept;
  bool (*halt_requested)() noexcept;
  // Escape was pressed in the window watched for the halt key: Ctrl+C's halt is asked for.
  void (*halt_key)() noexcept;
};

struct MonitorArea {
  int32_t x, y, width, height;  // pixels
};

// The room a widget takes around its text: a face type's word, width and height in pixels.
struct TextFrame {
  const char* type;
  int32_t width = 0, height = 0;
};

// The desktop's look as GTK's settings and theme give it.
struct SystemLook {
  std::string font_family;   // of gtk-font-name
  int32_t font_points = 0;
  double dpi = 96;           // the screen's resolution (Xft/DPI); 96 when unset
  Rgb text{0, 0, 0}, window{255, 255, 255}, panel{240, 240, 240};
  int32_t scroller = 17;     // a scroll bar's breadth, pixels
  int32_t calendar_width = 0, calendar_height = 0;  // the least a calendar shows every label in, pixels
  // A tab panel's room around its pages (left, right, top, bottom: its frame and the tab strip), and
  // the width a tab takes beside its title and the strip beside its tabs, pixels.
  int32_t tab_page_insets[4] = {0, 0, 0, 0};
  int32_t tab_room = 0, tab_strip_room = 0;
  // The room each widget a face is sized tight to takes around its text, by the face's type (a
  // field's entry its frame and padding, a button's its frame and padding, a check's or radio's
  // its box and the gap after it): left + right, top + bottom, pixels; 0 x 0 where unmeasured.
  std::vector<TextFrame> text_frames;
  bool high_contrast = false;  // a HighContrast theme: no dark mode
  int32_t caret_blink_ms = -1;  // a caret's on (or off) time; -1: the caret does not blink
};

// What the core asks of a view it creates: pixels, already scaled.
struct ViewSpec {
  ViewKind kind = ViewKind::base;
  FaceView* parent = nullptr;  // the view it goes into; null for a window
  int32_t x = 0, y = 0;        // a window's frame position, else the rectangle in the parent
  int32_t width = 0, height = 0;  // a window's content size
  std::string title;
  uint32_t face_flags = 0;
  bool has_color = false;      // paint `color` behind the children (alpha: 0 opaque)
  uint8_t r = 0, g = 0, b = 0, a = 0;
  bool visible = true;
  bool enabled = true;
  // widgets
  std::string custom_type;     // the GType name of a registered type
  int32_t page = -1;           // a panel's page in its tab panel (0-based); -1: no page
  bool scroll_bars = false;    // a base, panel or rich-text with two scroll bars beside its content
  bool input_method = false;   // a base or rich-text with a caret face: keys go through an input method
};

// A file, folder or font dialog as the core asks for it.
enum class DialogKind : uint8_t { open_file, save_file, folder, font };
struct DialogSpec {
  DialogKind kind = DialogKind::open_file;
  std::string title;    // empty: the dialog's own
  std::string folder;   // the folder it starts in (absolute); empty: the chooser's own choice
  std::string name;     // the file name it proposes
  std::vector<FileFilter> filters;
  bool multi = false;   // several files may be chosen
  bool mono = false;    // monospaced fonts only
  FontFields font;      // the font it starts on
};

// What the user chose: nothing (cancelled, or no dialog could open), the files or the folder
// (absolute paths), or a font.
struct DialogAnswer {
  bool chosen = false;
  std::vector<std::string> paths;
  FontFields font;  // family, whole points (truncated), bold (weight 700 and up), italic or oblique
};

class GtkModule {
 public:
  virtual ~GtkModule() = default;

  // --- platform
  virtual std::vector<MonitorArea> monitors() = 0;
  virtual int32_t monitor_under_pointer() = 0;  // 0-based
  virtual SystemLook look() = 0;
  virtual void prefer_dark(bool dark) = 0;
  // No menu bar takes F10 from now on: it reaches the focused face.
  virtual void leave_keys_to_faces() = 0;

  // --- the loop
  // One pass of the main context: waiting for a source when may_block; whether anything ran.
  virtual bool iterate(bool may_block) = 0;
  // One pass that waits at most the milliseconds for a source.
  virtual void iterate_within(uint32_t milliseconds) = 0;
  virtual void wake() = 0;
  // The window (its view id; 0: none) whose typed keys wait until the watch ends, then arrive in
  // order; Escape pressed there asks for the halt (CoreCalls::halt_key) and drops what waited.
  // look_for_halt_key, for a language busy away from the loop, does the same for what waits for
  // the program, keeping the rest for the next passes.
  virtual void watch_halt_key(uint32_t window) = 0;
  virtual void look_for_halt_key() = 0;

  // --- views
  // Makes the view's widgets and hangs the view on its top widget; false when it cannot be made.
  virtual bool create_view(FaceView& view, const ViewSpec& spec) = 0;
  // Unhangs the view and destroys its widgets (nothing when they went with their window).
  virtual void destroy_view(FaceView& view) = 0;
  // Maps and presents a window.
  virtual void show_window(FaceView& window) = 0;
  // Gives the keyboard focus to a view that can take it.
  virtual void focus(FaceView& view) = 0;
  // Paints what is pending of the window now.
  virtual void refresh_window(FaceView& window) = 0;
  // A round trip to the display: everything sent before it has been handled when it returns.
  virtual void sync_display() = 0;
  // The size of the view's top widget in pixels, what waits to be laid out in its window laid
  // out first (a capture shows the window as it now is); false when it has none or is not
  // allocated.
  virtual bool pixel_size(const FaceView& view, int32_t& width, int32_t& height) = 0;
  // Draws the view's top widget, children included, on the cairo context (a cairo_t*); a
  // window's client area, without the window manager's frame.
  virtual void draw_view(const FaceView& view, void* cairo) = 0;
  // Draws the screen's root window on the cairo context (a cairo_t*) at 0x0.
  virtual void draw_screen(void* cairo) = 0;
  // --- widgets: every write holds the widget's signals back, so the core hears nothing of its own
  // writes.
  // Moves or resizes the view in its parent (pixels); the parent lays its children out once, in
  // its next pass, however many moved.
  virtual void place(FaceView& view, int32_t x, int32_t y, int32_t width, int32_t height) = 0;
  virtual void set_visible(FaceView& view, bool visible) = 0;
  virtual void set_enabled(FaceView& view, bool enabled) = 0;
  // A widget's text: a button's label, an entry's or text view's contents, a window's title.
  virtual void set_text(FaceView& view, const std::string& text) = 0;
  virtual void set_check(FaceView& view, CheckState check) = 0;
  // The colour painted under a container's children (the spec's has_color, r, g, b, a).
  virtual void set_color(FaceView& view, const ViewSpec& color) = 0;
  // A progress bar's or slider's value, 0-1.
  virtual void set_fraction(FaceView& view, double fraction) = 0;
  // A scroller's adjustment, or one of a container's two bars.
  virtual void set_scroll_bar(FaceView& view, const ScrollBar& bar) = 0;
  // A list's, drop list's or tab panel's items, all of them or a part: `removed` items from `at`
  // replaced by `inserted`.
  virtual void set_items(FaceView& view, const std::vector<std::string>& items) = 0;
  virtual void edit_items(FaceView& view, int32_t at, int32_t removed, const std::vector<std::string>& inserted) = 0;
  // The selected item or tab (0-based; -1 none).
  virtual void select_item(FaceView& view, int32_t index) = 0;
  // A field's or area's selection in characters, end exclusive; start -1: none.
  virtual void select_text(FaceView& view, int32_t start, int32_t end) = 0;
  // Inserts text at a field's or area's caret, over its selection.
  virtual void insert_text(FaceView& view, const std::string& text) = 0;
  // A field's or area's text edited where a script changed it: `removed` characters from `at`
  // replaced by `inserted`, the caret, the selection and the view staying on the text around
  // them; and the text as the widget then holds it.
  virtual void splice_text(FaceView& view, int32_t at, int32_t removed, const std::string& inserted) = 0;
  virtual TextState text_state(const FaceView& view) = 0;
  virtual void set_date(FaceView& view, int32_t year, int32_t month, int32_t day) = 0;
  // The row of a text-list at a point of the view (pixels), 0-based; -1 when none is there.
  virtual int32_t row_at(const FaceView& view, double x, double y) = 0;
  // The calendar's date now: year, month (1-12), day.
  virtual void date_of(FaceView& view, int32_t& year, int32_t& month, int32_t& day) = 0;
  virtual void set_password(FaceView& view, bool password) = 0;
  virtual void set_hint(FaceView& view, const std::string& hint) = 0;
  // An area's tab stops, in average characters.
  virtual void set_tab_width(FaceView& view, int32_t characters) = 0;
  // Moves a child view into another container, above its children there.
  virtual void adopt(FaceView& parent, FaceView& child) = 0;
  // Stacks the container's children in this order, bottom first.
  virtual void restack(FaceView& container, const std::vector<FaceView*>& children) = 0;
  // Paints the view again now; invalidate asks for it at GTK's next paint.
  virtual void redraw(FaceView& view) = 0;
  virtual void invalidate(FaceView& view) = 0;
  // The face's rate timer: a tick every interval (below input and painting), or none.
  virtual void start_timer(FaceView& view, uint32_t milliseconds) = 0;
  virtual void stop_timer(FaceView& view) = 0;

  // Queues a synthesized input event for the view, as the OS would deliver it; false when the
  // view has no native window to deliver to.
  virtual bool post_input(const FaceView& view, const NativeMsg& msg) = 0;
  // Tells the GUI thread of a frame of the camera's stream (CoreCalls::camera_frame, with the view
  // and generation), from the camera's capture thread: the one call of any other thread.
  virtual void post_camera_frame(uint32_t view, uint32_t generation) = 0;

  // --- fonts, paras
  // The widget's font; none: the theme's.
  virtual void set_font(FaceView& view, const std::optional<WidgetFontSpec>& font) = 0;
  virtual void set_para(FaceView& view, const WidgetPara& para) = 0;

  // --- cursors, button images
  // The pointer's shape over the view: the image's (its hot spot in the middle), else the named
  // one; neither: the parent's.
  virtual void set_cursor(FaceView& view, const std::string& name, const ImagePixels* image) = 0;
  // A button's or toggle's image in place of its text; none: the text again.
  virtual void set_button_image(FaceView& view, const ImagePixels* image, const std::string& text) = 0;

  // --- menus
  // The window's menu bar above its content (none for an empty menu), fitted as `fit` says.
  virtual void set_menu_bar(FaceView& window, const std::vector<MenuEntry>& menu, MenuBarFit fit) = 0;
  // Pops the menu up at the pointer; a pick is reported for the view.
  virtual void popup_menu(const FaceView& view, const std::vector<MenuEntry>& menu) = 0;

  // --- dialogs
  // Runs the dialog modal, transient for the active window, until the user answers.
  virtual DialogAnswer run_dialog(const DialogSpec& spec) = 0;
  // A press whose release a face will never see (a dialog takes the pointer): its grab ends.
  virtual void end_pending_press() = 0;

  // --- services
  virtual ClipboardBackEnd& clipboard() = 0;
  // A modal error box; returns when it is closed.
  virtual void message_box(const char* caption, const char* text) = 0;
  // The last work before the program quits: what it put on the clipboard goes to a clipboard
  // manager, if one runs.
  virtual void shutdown() = 0;
};

// The module's one export: starts GTK on the display (x11, else wayland) and answers the module,
// or null when GTK cannot open the display.
using GtkModuleInit = GtkModule* (*)(const CoreCalls* core);
inline constexpr const char* kGtkModuleInit = "qel_gtk_module_init";

}  // namespace qel
