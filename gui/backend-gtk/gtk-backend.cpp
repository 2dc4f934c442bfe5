// gtk-backend.cpp: the GTK back end's Backend over the module (gtk-backend.h), and the calls the
// module makes into the core, each behind the throw barrier.
#include "gui/backend-gtk/gtk-backend.h"

#include <unistd.h>

#include <array>
#include <cmath>
#include <cstring>
#include <exception>
#include <optional>
#include <string>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/handle.h"
#include "datatypes/scalars/tuple.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/string-convert.h"
#include "evaluator/interpreter.h"
#include "evaluator/library-values.h"
#include "evaluator/object.h"
#include "evaluator/system-values.h"
#include "gui/backend-gtk/custom-classes.h"
#include "gui/backend-gtk/face-capture.h"
#include "gui/backend-gtk/dialogs.h"
#include "gui/backend-gtk/facet-apply.h"
#include "gui/backend-gtk/facet-update.h"
#include "gui/backend-gtk/halt-key-watch.h"
#include "gui/backend-gtk/gtk-state.h"
#include "gui/backend-gtk/input-method.h"
#include "gui/backend-gtk/input.h"
#include "gui/backend-gtk/menus.h"
#include "gui/backend-gtk/send-event.h"
#include "gui/backend-gtk/view-paint.h"
#include "gui/backend-gtk/widget-kinds.h"
#include "gui/backend-gtk/widget-signals.h"
#include "gui/backend-gtk/widget-font.h"
#include "gui/backend-gtk/window-events.h"
#include "gui/backend/backend-start.h"
#include "gui/backend/face-paint.h"
#include "gui/backend/face-release.h"
#include "gui/backend/face-types.h"
#include "gui/backend/gui-core.h"
#include "gui/backend/planar.h"
#include "gui/backend/platform-look.h"
#include "gui/text/text-metrics.h"
#include "loader/clipboard-back-end.h"
#include "runtime/call-stack.h"
#include "runtime/console-output.h"
#include "runtime/error-raise.h"
#include "runtime/exits.h"
#include "runtime/extref.h"
#include "runtime/gc-root.h"
#include "runtime/interrupt.h"
#include "runtime/os.h"
#include "runtime/services.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// The state of the running back end, for the calls from the module and the services.
GtkState* running = nullptr;

constexpr int32_t kDefaultWindowSide = 200;  // a window given a negative size

// --- the throw barrier --------------------------------------------------------------------------

void report_exception(const char* what) noexcept {
  try {
    print_values_line(std::array{item_text("*** C++ exception in an event handler: "), item_text(what)});
  } catch (...) {
  }
}

// Runs a call from GTK into the language: nothing it raises or throws leaves it. An exit of the
// language (it has unwound the language's stacks to its target already) is kept for the loop to
// go on with once GTK returned; while one is kept, calls into the language are dropped. A C++
// exception is reported, and the stacks are put back as the call found them.
template <class Result, class Body>
Result across_gtk(Result otherwise, Body body) noexcept {
  if (!running || running->loop.exit_kept()) return otherwise;
  running->loop.language_reached();
  const uint32_t depth = call_stack_depth();
  Cell* const base = value_stack.base;
  Cell* const top = value_stack.top;
  std::array<char, 256> failure{};  // the exception's text outlives the exception
  try {
    return body(*running);
  } catch (const NonLocalExit& exit) {
    running->loop.keep_exit(exit.code);
    return otherwise;
  } catch (const std::exception& error) {
    std::strncpy(failure.data(), error.what(), failure.size() - 1);
  } catch (...) {
    std::strncpy(failure.data(), "an exception of no standard type", failure.size() - 1);
  }
  stack_pop_frames_to(depth);
  value_stack.base = base;
  value_stack.top = top;
  report_exception(failure.data());
  return otherwise;
}

// The same for a call that answers nothing.
template <class Body>
void run_across_gtk(Body body) noexcept {
  across_gtk(0, [&](GtkState& state) {
    body(state);
    return 0;
  });
}

// Calls a function of the GUI engine as a handler is called: an error is printed.
void call_printing_errors(const Cell& function) {
  if (cell_type(function) != Type::function) return;
  GcRoot<Cell> kept(function);
  if (trap_errors([&] { call_function_with(*kept, {}); }, kFrameTryAll).taken == kThrowError) {
    GcRoot<Cell> error(*stack_last_value());
    stack_drop(1);
    services().print(*error);
  }
}

// The rooms widgets take around their texts, in logical pixels.
template <class Logical>
std::vector<PlatformLook::TextFrame> text_frames(const SystemLook& look, const Logical& logical) {
  std::vector<PlatformLook::TextFrame> frames;
  for (const TextFrame& frame : look.text_frames)
    frames.push_back({frame.type, {logical(frame.width), logical(frame.height)}});
  return frames;
}

void write_look(GtkState& state) {
  const SystemLook look = state.module->look();
  state.scale = look.dpi / 96.0;
  const auto logical = [&](int32_t pixels) { return static_cast<int32_t>(std::ceil(pixels / state.scale)); };
  write_platform_look({look.font_family, look.font_points, static_cast<int32_t>(look.dpi + 0.5), look.scroller,
                       {look.text.r, look.text.g, look.text.b},
                       {look.window.r, look.window.g, look.window.b},
                       {look.panel.r, look.panel.g, look.panel.b},
                       {logical(look.calendar_width), logical(look.calendar_height)},
                       {logical(look.tab_page_insets[0]), logical(look.tab_page_insets[1]),
                        logical(look.tab_page_insets[2]), logical(look.tab_page_insets[3])},
                       {logical(look.tab_room), logical(look.tab_strip_room)},
                       text_frames(look, logical)});
}

const CoreCalls kCoreCalls = {
    .widget = [](const WidgetEvent& event) noexcept {
      return across_gtk(1, [&](GtkState& state) { return widget_signal(state, event); });
    },
    .input = [](const NativeMsg& msg) noexcept {
      return across_gtk(1, [&](GtkState& state) { return pre_translate(state, msg); });
    },
    .menu_picked = [](uint32_t view, uint32_t word) noexcept {
      run_across_gtk([&](GtkState& state) { menu_picked(state, view, word); });
    },
    .window_moved = [](const WindowGeometry& geometry) noexcept {
      run_across_gtk([&](GtkState& state) { window_moved(state, geometry); });
    },
    .window_drag_ended = [](uint32_t view) noexcept {
      run_across_gtk([&](GtkState& state) { window_drag_ended(state, view); });
    },
    .window_close_requested = [](uint32_t view) noexcept {
      run_across_gtk([&](GtkState& state) { window_close_requested(state, view); });
    },
    .window_focus = [](uint32_t view, bool in) noexcept {
      run_across_gtk([&](GtkState& state) { window_focus(state, view, in); });
    },
    .paint = [](uint32_t view, void* cairo, int32_t width, int32_t height) noexcept {
      return across_gtk(true, [&](GtkState& state) {
        RedrawPace::Painting painting(state.redraw_pace);
        return paint_view(state, view, cairo, width, height);
      });
    },
    .input_method_key = [](const ImeKey& key) noexcept {
      return across_gtk(1, [&](GtkState& state) { return input_method_key(state, key); });
    },
    .input_method_signals = [](uint32_t view, const std::vector<ImeSignal>& signals) noexcept {
      run_across_gtk([&](GtkState& state) { input_method_signals(state, view, signals); });
    },
    .caret_of = [](uint32_t view) noexcept {
      return across_gtk<const FaceView*>(nullptr, [&](GtkState& state) { return caret_of(state, view); });
    },
    .camera_frame = [](uint32_t view, uint32_t generation) noexcept {
      run_across_gtk([&](GtkState& state) { camera_frame_posted(state, view, generation); });
    },
    .screens_changed = []() noexcept {
      run_across_gtk([](GtkState&) { call_printing_errors(system_field({"view", "platform", "refresh-screens"})); });
    },
    .settings_changed = []() noexcept { run_across_gtk([](GtkState& state) { write_look(state); }); },
    .display_lost = [](const char* display) noexcept {
      try {
        console_flush();
        write_standard_error(std::string("*** View Error: the connection to the display ") + display + " was lost\n");
      } catch (...) {
      }
      ::_exit(1);  // nothing more may run: every handler would meet the broken connection
    },
    .interrupt_pipe = []() noexcept { return interrupt_fd(); },
    .interrupt_watch_fd = []() noexcept { return interrupt_watch_fd(); },
    .halt_requested = []() noexcept { return halt_requested(); },
    .halt_key = []() noexcept { interrupt_ask_halt(); },
};

// --- faces ---------------------------------------------------------------------------------------

// The face's place in its parent's pane (0-based), -1 when it is not there.
int32_t pane_index(const Cell& parent, const Cell& face) {
  const Cell pane = object_field(parent, "pane");
  if (cell_type(pane) != Type::block) return -1;
  for (int64_t at = pane.w1; at < block_total_cells(pane); ++at)
    if (const Cell& item = *block_cell_at(pane, at); cell_type(item) == Type::object && item.w1 == face.w1)
      return static_cast<int32_t>(at - pane.w1);
  return -1;
}

Cell null_handle() {
  Cell handle;
  return *handle_make_at(handle, 0, HandleClass::none);
}

class GtkBackend final : public Backend {
 public:
  explicit GtkBackend(GtkModule& module) {
    state_.module = &module;
    state_.loop.attach(&module);
    running = &state_;
  }
  // A new runtime's GUI replaces this one: the views go with it, so that no widget keeps a view.
  ~GtkBackend() override {
    qel::watch_halt_key(*state_.module, 0);
    state_.cameras.close_all();
    state_.views.each([this](FaceView& view) { state_.module->destroy_view(view); });
    if (running == &state_) running = nullptr;
  }

  void start() override {
    write_look(state_);
    set_clipboard_back_end(&state_.module->clipboard());
    Services& installed = services();
    installed.wait_events = wait_in_event_loop;
    installed.show_message_box = [](const char* caption, const char* text) {
      if (running) running->module->message_box(caption, text);
    };
    installed.gui_shutdown = [] {
      if (running) running->module->shutdown();
    };
  }

  // --- screens

  Cell fetch_all_screens() override {
    std::vector<Monitor> monitors;
    for (const MonitorArea& area : state_.module->monitors())
      monitors.push_back({area.x, area.y, area.width, area.height, state_.scale});
    return screens_block(monitors);
  }

  Cell current_screen() override { return monitor_handle(static_cast<size_t>(state_.module->monitor_under_pointer())); }

  Cell screen_size(int32_t id) override {
    const std::vector<MonitorArea> areas = state_.module->monitors();
    Cell size;
    if (areas.empty()) return *pair_make_at(size, 0, 0);
    const MonitorArea& area = id >= 1 && static_cast<size_t>(id) <= areas.size() ? areas[id - 1] : areas[0];
    return *pair_make_at(size, static_cast<int32_t>(state_.logical(area.width)),
                         static_cast<int32_t>(state_.logical(area.height)));
  }

  // --- text: laid out by pango

  // A native widget's text is measured in the font the widget shows: its font is applied first.
  Cell text_size(const Cell& face, const Cell& text) override {
    if (FaceView* view = face_view_of(state_.views, face); view && view->control) set_widget_font(state_, *view, face);
    return qel::text_size(face, text);
  }
  Cell text_box_metrics(const Cell& face, const Cell& argument, int32_t query) override {
    return qel::text_box_metrics(face, argument, query);
  }
  int32_t text_line_count(const Cell& face, const Cell& text) override { return qel::text_line_count(face, text); }

  // --- faces

  // The face's view: its kind from its type, its flags checked, a pair offset made a point (in
  // place), its rectangle in pixels; then its widget is given what the face shows. A view that
  // cannot be made prints the back end's line and answers the null handle.
  Cell make_view(const Cell& face, const Cell& parent) override {
    GcRoot<Cell> kept(face);
    const Cell type = object_field(face, "type");
    const std::optional<ViewKind> kind = view_kind(type);
    if (!kind && is_view_face_type(type)) raise_error(error_id("internal", "not-done"));  // the camera's
    if (!kind) raise_error(error_id("script", "face-type"), type);
    ViewSpec spec;
    spec.kind = *kind;
    spec.face_flags = face_flag_bits(object_field(face, "flags"));
    if (Cell* offset = object_field_cell(face, "offset"); offset && cell_type(*offset) == Type::pair)
      pair_to_point2D(*offset);
    double x = 0, y = 0, width = 0, height = 0;
    planar_coordinates(object_field(face, "offset"), x, y);
    const Cell size = object_field(face, "size");
    planar_coordinates(size, width, height);
    if (*kind == ViewKind::window) {
      if (width < 0) width = kDefaultWindowSide;
      if (height < 0) height = kDefaultWindowSide;
    } else {
      spec.parent = parent_view(parent);
    }
    spec.x = state_.pixels(x);
    spec.y = state_.pixels(y);
    spec.width = std::max(state_.pixels(width), 0);
    spec.height = std::max(state_.pixels(height), 0);
    const Cell text = object_field(face, "text");
    if (cell_type(text) == Type::string) spec.title = string_to_well_formed_utf8(text);
    read_color(object_field(face, "color"), spec);
    spec.visible = cell_type(object_field(face, "visible?")) != Type::logic || object_field(face, "visible?").w1 != 0;
    spec.enabled = cell_type(object_field(face, "enabled?")) != Type::logic || object_field(face, "enabled?").w1 != 0;
    if (*kind == ViewKind::custom) spec.custom_type = *find_custom_class(type);
    if (spec.parent && spec.parent->kind == ViewKind::tab_panel) spec.page = pane_index(qel::view_face(*spec.parent), face);
    spec.scroll_bars = (spec.face_flags & kFaceScrollable) && is_container(*kind) && *kind != ViewKind::window;
    spec.input_method = is_self_drawn(*kind) && has_caret_face(face);
    FaceView& view = state_.views.make();
    view.kind = spec.kind;
    view.face_flags = spec.face_flags;
    view.pair_size = cell_type(size) == Type::pair;
    view.window = spec.parent ? spec.parent->window : view.id;
    if ((*kind != ViewKind::window && !spec.parent) || !state_.module->create_view(view, spec)) {
      state_.views.release(view.id);
      print_values_line(std::array{item_text("*** View Error: CreateWindowEx failed!")});
      return null_handle();
    }
    view.face = extref_alloc(*kept);
    const uint32_t id = view.id;
    if (view.kind == ViewKind::camera) open_camera_face(state_, view, *kept);
    init_view(state_, id, *kept);
    Cell handle;
    return *handle_make_at(handle, id, HandleClass::window);
  }

  void update_view(const Cell& face) override { update_face_view(state_, face); }
  void update_views(const Cell& faces) override { update_face_views(state_, faces); }
  void update_facet(const FacetChange& change) override { qel::update_facet(state_, change); }
  // get-text-alt: the face's text sent to its widget again.
  void update_text(const Cell& face) override { apply_text_of(state_, face); }
  // Nothing to free: a font's descriptions are made again where they are next used, once its
  // fields no longer match them; the engine then shows the faces that use it.
  void update_font(const Cell&, int32_t) override {}
  // A change of the face's para object: the face's para is applied at its next show.
  void update_para(const Cell& face, int32_t) override { add_change_bits(face, kParaChanged); }
  void update_scroller(const Cell& scroller, int32_t) override { qel::update_scroller(state_, scroller); }

  void destroy_view(const Cell& face, bool empty) override {
    free_face(face, [this](const Cell&, uint32_t id) { release_view(id); });
    if (empty) state_.loop.window_closed();
  }

  void refresh_window(const Cell& handle) override {
    if (FaceView* view = handle_view(handle)) state_.module->refresh_window(*view);
  }

  // Paints the face at once, or queues its draw for the loop's next pass (redraw-pace.h).
  void redraw(const Cell& face) override {
    FaceView* view = face_view_of(state_.views, face);
    if (!view) return;
    if (!state_.redraw_pace.may_paint_now(RedrawPace::Clock::now())) return state_.module->invalidate(*view);
    state_.module->redraw(*view);
    state_.redraw_pace.painted();
  }

  // Maps and presents the window; the keyboard focus goes to its selected face.
  void show_window(const Cell& handle) override {
    FaceView* window = handle_view(handle);
    if (!window) return;
    state_.module->show_window(*window);
    GcRoot<Cell> selected(object_field(qel::view_face(*window), "selected"));
    if (FaceView* focused = face_view_of(state_.views, *selected)) state_.module->focus(*focused);
  }

  void draw_face(const Cell& face, const Cell& commands, uint32_t) override { draw_into_face_paint(face, commands); }

  Cell face_to_image(const Cell& face) override { return capture_face(state_, face); }

  Cell view_face(uint32_t id) override {
    const FaceView* view = state_.views.find(id);
    return view ? qel::view_face(*view) : make_cell(Type::none);
  }

  // --- events

  bool do_event_loop(bool no_wait) override { return state_.loop.run(no_wait); }
  void exit_event_loop() override { state_.loop.post_quit(); }
  bool send_event(const Cell& event, bool queued) override { return qel::send_event(state_, event, queued); }
  void wait_events(double seconds) override { state_.loop.run_for(seconds); }

  // --- dialogs

  Cell request_font(const Cell& font, const Cell& selected, bool mono) override {
    return qel::request_font(state_, font, selected, mono);
  }
  Cell request_file(const FileRequest& request) override { return qel::request_file(state_, request); }
  Cell request_dir(const FileRequest& request) override { return qel::request_dir(state_, request); }

  // --- appearance: GTK's dark theme is the application's, not a window's

  void set_dark_mode(const Cell&, bool dark) override { state_.module->prefer_dark(dark); }
  bool supports_dark_mode() override { return !state_.module->look().high_contrast; }
  int32_t caret_blink_time() override { return state_.module->look().caret_blink_ms; }
  void leave_keys_to_faces() override { state_.module->leave_keys_to_faces(); }
  void watch_halt_key(const Cell& window) override {
    const FaceView* view = cell_type(window) == Type::object ? face_view_of(state_.views, window) : nullptr;
    qel::watch_halt_key(*state_.module, view && view->kind == ViewKind::window ? view->id : 0);
  }
  void toggle_gpu() override {}

  void note_call(std::string_view, std::span<const Cell>) override {}

 private:
  FaceView* handle_view(const Cell& handle) {
    if (cell_type(handle) != Type::handle || handle_class(handle) != HandleClass::window) return nullptr;
    return state_.views.find(handle_value(handle));
  }

  // The view a child goes into: the parent handle's, when it is a live window view.
  FaceView* parent_view(const Cell& parent) { return handle_view(parent); }

  void release_view(uint32_t id) {
    FaceView* view = state_.views.find(id);
    if (!view) return;
    state_.cameras.close(id);
    state_.module->destroy_view(*view);
    if (view->face != 0) extref_free(view->face);
    state_.views.release(id);
  }

  GtkState state_;
};

}  // namespace

std::unique_ptr<Backend> make_gtk_backend(GtkModule& module) { return std::make_unique<GtkBackend>(module); }

const CoreCalls& gtk_core_calls() { return kCoreCalls; }

const FaceView* gtk_face_view(const Cell& face) { return running ? face_view_of(running->views, face) : nullptr; }

}  // namespace qel
