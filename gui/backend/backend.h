// backend.h: the window system behind system/view/platform. The routines of that object check
// their arguments and call the active back end through this interface: the headless back end
// implements it, and so does the GTK module that the first use of the GUI loads.
//
// Faces, handles and events come and go as cells; a back end keeps no cell address across a
// call into the evaluator (an event handler, a face's change handler).
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "gui/backend/file-filters.h"
#include "runtime/cell.h"

namespace qel {

// A deep change of one of a face's series facets, as on-change-facet hands it on (none for an
// absent new value).
struct FacetChange {
  Cell owner;
  Cell word;
  Cell target;
  Cell action;
  Cell new_value;
  int32_t index;
  int32_t part;
};

// A file or folder dialog's request (keep for a folder dialog: start where the last one ended).
// A file dialog's filters are read from the filter block already (file-filters.h).
struct FileRequest {
  Cell title;
  Cell name;
  Cell filter;
  bool save_or_keep;
  bool multi;
  std::vector<FileFilter> filters;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // The start of the back end: the platform's version, build and product, the system font and
  // size, the DPI, the scroller size and the system colours, written into system/view.
  virtual void start() = 0;

  // --- screens
  // Per monitor, four values in one block: offset, size in pixels, scale factor, monitor handle.
  virtual Cell fetch_all_screens() = 0;
  // The handle of the monitor under the pointer.
  virtual Cell current_screen() = 0;
  // The size of the screen `id` in logical units.
  virtual Cell screen_size(int32_t id) = 0;

  // --- text
  // The size (point2D!) of the string in the face's font.
  virtual Cell text_size(const Cell& face, const Cell& text) = 0;
  // A query of a rich-text face's laid-out text (queries 0-6: caret offsets, caret and character
  // under a point, line height, text size, line count).
  virtual Cell text_box_metrics(const Cell& face, const Cell& argument, int32_t query) = 0;
  // The line count of another string laid out as the rich-text face lays out its own text: the
  // face and its layout stay as they are.
  virtual int32_t text_line_count(const Cell& face, const Cell& text) = 0;

  // --- faces
  // The native view of the face inside the parent's (a handle!, the null handle for a window).
  virtual Cell make_view(const Cell& face, const Cell& parent) = 0;
  // Applies the face's pending change bits (state/2) and clears them.
  virtual void update_view(const Cell& face) = 0;
  // The same for a block of faces, as one batch.
  virtual void update_views(const Cell& faces) = 0;
  virtual void update_facet(const FacetChange& change) = 0;
  virtual void update_text(const Cell& face) = 0;
  virtual void update_font(const Cell& font, int32_t field) = 0;
  virtual void update_para(const Cell& face, int32_t field) = 0;
  virtual void update_scroller(const Cell& scroller, int32_t field) = 0;
  // Frees the face's view and its children's; with `empty` the event loop waiting for it ends.
  virtual void destroy_view(const Cell& face, bool empty) = 0;
  virtual void refresh_window(const Cell& handle) = 0;
  virtual void redraw(const Cell& face) = 0;
  virtual void show_window(const Cell& handle) = 0;
  virtual void draw_face(const Cell& face, const Cell& commands, uint32_t flags) = 0;
  // to-image of a face: a new image! of what it shows (a camera's next frame, a screen's pixels,
  // a base or rich-text face's paint, any other view as it is drawn); none when the face has no
  // view or the back end cannot show it.
  virtual Cell face_to_image(const Cell& face) = 0;

  // The face of a view this back end made (a window handle's value); none once the view went.
  virtual Cell view_face(uint32_t view) = 0;

  // --- events
  // With no_wait one pending event at most; else events until the loop is asked to end.
  // Whether an event was handled.
  virtual bool do_event_loop(bool no_wait) = 0;
  // Ends the innermost running loop; nothing when none runs.
  virtual void exit_event_loop() = 0;
  // A script's event for its face's window: handled at once, or queued. Whether it went.
  virtual bool send_event(const Cell& event, bool queued) = 0;
  // `wait`: the loop runs until the seconds have passed (at least one pass over what is pending),
  // its timers ticking; Ctrl+C's halt ends it early.
  virtual void wait_events(double seconds) = 0;

  // --- dialogs: the answer, none when cancelled
  virtual Cell request_font(const Cell& font, const Cell& selected, bool mono) = 0;
  virtual Cell request_file(const FileRequest& request) = 0;
  virtual Cell request_dir(const FileRequest& request) = 0;

  // --- appearance
  virtual void set_dark_mode(const Cell& face, bool dark) = 0;
  virtual bool supports_dark_mode() = 0;
  // From now on every key reaches the focused face: no menu bar takes one of its own (F10). The
  // GUI console asks for it, as its face reads F10 and Alt with a letter.
  virtual void leave_keys_to_faces() = 0;
  // The window (a window face with a view; none ends the watch) whose typed keys wait until the
  // watch ends, then arrive as typed ahead; Escape there asks for Ctrl+C's halt instead and drops
  // what waited: the GUI console's, while it evaluates.
  virtual void watch_halt_key(const Cell& window) = 0;
  // The time a text caret stays on (and off), in milliseconds; -1 when carets do not blink.
  virtual int32_t caret_blink_time() = 0;
  virtual void toggle_gpu() = 0;

  // Hears of every routine call that changes something (not the queries), before the call: the
  // routine's word and its argument cells. The headless back end logs them.
  virtual void note_call(std::string_view routine, std::span<const Cell> arguments) = 0;
};

}  // namespace qel
