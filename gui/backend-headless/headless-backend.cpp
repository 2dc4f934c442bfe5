// headless-backend.cpp: views, screens, the event queue and loop, and dialogs without a display.
#include "gui/backend-headless/headless-backend.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cmath>
#include <map>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/handle.h"
#include "datatypes/scalars/integer.h"
#include "datatypes/series/block-core.h"
#include "evaluator/library-values.h"
#include "evaluator/object.h"
#include "evaluator/system-values.h"
#include "gui/backend-headless/fixed-metrics.h"
#include "gui/backend-headless/headless-log.h"
#include "gui/backend-headless/headless-screens.h"
#include "gui/backend/backend-start.h"
#include "gui/backend/event-dispatch.h"
#include "gui/backend/event-snapshots.h"
#include "gui/backend/event.h"
#include "gui/backend/face-paint.h"
#include "gui/backend/face-release.h"
#include "gui/backend/face-types.h"
#include "gui/backend/facet-bits.h"
#include "gui/backend/planar.h"
#include "gui/backend/rate.h"
#include "gui/backend/tab-switch.h"
#include "gui/backend/platform-look.h"
#include "runtime/console-output.h"
#include "runtime/contexts.h"
#include "runtime/error-raise.h"
#include "runtime/extref.h"
#include "runtime/gc-root.h"
#include "runtime/interrupt.h"
#include "runtime/language-thread.h"
#include "runtime/os-time.h"
#include "runtime/series.h"
#include "runtime/services.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

constexpr int32_t kLineCountQuery = 4;  // text-box-metrics' query of the line count

Cell word_named(const char* name) { return global_add_word(symbol_intern_cstring(name)); }

Cell headless_field(const char* name) { return library_field(LibraryValue::headless, name); }

// The first value of a block, taken out of it; none when the value is no block or it is empty.
Cell take_first(const Cell& block) {
  if (cell_type(block) != Type::block || block_length(block) <= 0) return make_cell(Type::none);
  const Cell first = *block_cell_at(block, block.w1);
  series_buffer_remove_bytes(block.w2, block.w1 * sizeof(Cell), sizeof(Cell));
  return first;
}

// A state block's cell at a 0-based slot; null when the state is no block that long.
Cell* state_slot(const Cell& face, int64_t slot) {
  const Cell state = object_field(face, "state");
  if (cell_type(state) != Type::block || block_length(state) <= slot) return nullptr;
  return block_cell_at(state, state.w1 + slot);
}

class HeadlessBackend final : public Backend {
 public:
  void start() override {
    write_platform_look({"DejaVu Sans", 10, 96, 17, {0, 0, 0}, {255, 255, 255}, {240, 240, 240}, {}, {}, {}, {}});
    services().wait_events = wait_in_event_loop;
  }

  // --- screens

  Cell fetch_all_screens() override {
    const std::vector<Monitor> monitors = monitors_of(headless_field("monitors"));
    return screens_block(monitors);
  }

  Cell current_screen() override {
    const std::vector<Monitor> monitors = monitors_of(headless_field("monitors"));
    double x = 0, y = 0;
    planar_coordinates(headless_field("pointer"), x, y);
    return monitor_handle(monitor_at(monitors, x, y));
  }

  Cell screen_size(int32_t id) override {
    const std::vector<Monitor> monitors = monitors_of(headless_field("monitors"));
    const Monitor& m = id >= 1 && static_cast<size_t>(id) <= monitors.size() ? monitors[id - 1] : monitors[0];
    Cell size;
    return *pair_make_at(size, static_cast<int32_t>(m.width / m.scale), static_cast<int32_t>(m.height / m.scale));
  }

  // --- text

  Cell text_size(const Cell& face, const Cell& text) override { return fixed_text_size(face, text); }

  Cell text_box_metrics(const Cell& face, const Cell& argument, int32_t query) override {
    return fixed_text_box_metrics(face, object_field(face, "text"), argument, query);
  }

  int32_t text_line_count(const Cell& face, const Cell& text) override {
    return integer_value(fixed_text_box_metrics(face, text, make_cell(Type::none), kLineCountQuery));
  }

  // --- faces

  // Checks the type and flags, turns a pair offset into a point, gives a font without a native
  // font one, and answers the view's handle.
  Cell make_view(const Cell& face, const Cell&) override {
    const Cell type = object_field(face, "type");
    if (!is_view_face_type(type)) raise_error(error_id("script", "face-type"), type);
    face_flag_bits(object_field(face, "flags"));
    if (Cell* offset = object_field_cell(face, "offset"); offset && cell_type(*offset) == Type::pair)
      pair_to_point2D(*offset);
    give_font_a_handle(object_field(face, "font"));
    const uint32_t view = next_view_++;
    views_[view] = extref_alloc(face);
    set_timer(view, face);
    Cell handle;
    return *handle_make_at(handle, view, HandleClass::window);
  }

  void update_view(const Cell& face) override { take_changes(face); }

  void update_views(const Cell& faces) override {
    GcRoot<Cell> batch(faces);
    for (int64_t at = batch->w1; at < block_total_cells(*batch); ++at) take_changes(*block_cell_at(*batch, at));
  }

  void update_facet(const FacetChange&) override {}
  void update_text(const Cell&) override {}
  void update_font(const Cell&, int32_t) override {}
  void update_para(const Cell&, int32_t) override {}
  void update_scroller(const Cell&, int32_t) override {}

  void destroy_view(const Cell& face, bool empty) override {
    free_face(face, [this](const Cell&, uint32_t view) { forget_view(view); });
    if (empty) exit_event_loop();
  }

  Cell view_face(uint32_t view) override { return face_of_view()(view); }

  void refresh_window(const Cell&) override {}
  void redraw(const Cell&) override {}

  // A window shown has the keyboard focus on its selected face from now on.
  void show_window(const Cell& handle) override {
    if (cell_type(handle) == Type::handle && views_.contains(handle_value(handle))) follow_focus(handle_value(handle));
  }
  void draw_face(const Cell& face, const Cell& commands, uint32_t) override { draw_into_face_paint(face, commands); }

  // A shown base or rich-text face is painted as on a display (the paint needs only cairo and
  // pango); other faces, screens and cameras show nothing here.
  Cell face_to_image(const Cell& face) override {
    const Cell* handle = state_slot(face, 0);
    if (!handle || cell_type(*handle) != Type::handle || !is_self_drawn_face(face)) return make_cell(Type::none);
    const uint32_t view = handle_value(*handle);
    return face_paint_image(face, 1.0, [view] {
      EventSnapshot snapshot;
      snapshot.face_view = view;
      dispatch_event(os_event_make(kEventDrawingType, snapshot_keep(snapshot), 0));
    });
  }

  // --- events

  bool do_event_loop(bool no_wait) override {
    if (no_wait) return handle_next_event() || tick_first_due();
    // The loop counts as running until it ends, however it ends (a halt passes through it).
    struct Running {
      HeadlessBackend& backend;
      explicit Running(HeadlessBackend& b) : backend(b) { ++backend.running_loops_; }
      ~Running() {
        backend.exit_pending_ = false;
        --backend.running_loops_;
      }
    } running(*this);
    bool handled = false;
    while (!exit_pending_ && handle_next_event()) handled = true;
    return handled;
  }

  void exit_event_loop() override {
    if (running_loops_ > 0) exit_pending_ = true;
  }

  // An event goes when its face has a view: into the queue, or handled at once.
  bool send_event(const Cell& event, bool queued) override {
    const Cell* handle = state_slot(event_face(event), 0);
    if (!handle || cell_type(*handle) != Type::handle) return false;
    if (!queued) {
      handle_event(event);
      return true;
    }
    const Cell queue = headless_field("queue");
    if (cell_type(queue) != Type::block) return false;
    block_append_copy(queue, event);
    return true;
  }

  void wait_events(double seconds) override {
    const int64_t deadline = os_wait_deadline(seconds);
    for (;;) {
      handle_queued_now();
      tick_due_timers();
      const int64_t now = os_monotonic_milliseconds();
      if (now >= deadline) return;
      if (queue_length() > 0) continue;  // handlers queued more
      console_flush();  // what the handlers printed shows while the loop sleeps
      sleep_unless_halted(static_cast<double>(std::min(deadline, next_tick()) - now) / 1000.0);
      halt_if_interrupted();
    }
  }

  // --- dialogs

  Cell request_font(const Cell&, const Cell&, bool) override { return take_first(headless_field("replies")); }
  Cell request_file(const FileRequest&) override { return take_first(headless_field("replies")); }
  Cell request_dir(const FileRequest&) override { return take_first(headless_field("replies")); }

  // --- appearance

  void set_dark_mode(const Cell&, bool) override {}
  bool supports_dark_mode() override { return false; }
  int32_t caret_blink_time() override { return 600; }  // GTK's default cycle, halved
  void leave_keys_to_faces() override {}
  void watch_halt_key(const Cell&) override {}  // nobody types into a run without a display
  void toggle_gpu() override {}

  void note_call(std::string_view routine, std::span<const Cell> arguments) override {
    const Cell log = headless_field("log");
    if (cell_type(log) != Type::block) return;
    append_to_log(log_record(routine, arguments, face_of_view()));
  }

 private:
  FaceOfView face_of_view() {
    return [this](uint32_t view) {
      const auto found = views_.find(view);
      return found == views_.end() ? make_cell(Type::none) : *extref_slot_address(found->second);
    };
  }

  void give_font_a_handle(const Cell& font) {
    const Cell* state = object_field_cell(font, "state");
    if (!state || cell_type(*state) != Type::none) return;
    Cell block;
    block_make_at(block, 3);
    handle_make_at(*block_append_fresh_slot(block), next_font_++, HandleClass::font);
    *block_append_fresh_slot(block) = make_cell(Type::none);
    *block_append_fresh_slot(block) = make_cell(Type::none);
    *object_field_cell(font, "state") = block;
  }

  // Takes the face's changes and clears them: a font given to the face since its view was made
  // gets its native font, so that its own changes reach the face as a made-with font's do; a new
  // rate sets the view's timer; a shown window's new selected face takes the focus; a tab panel's
  // new selected tab is chosen as a click chooses it.
  void take_changes(const Cell& changed) {
    GcRoot<Cell> face(changed);  // the events below may move the batch it was read from
    Cell* bits = state_slot(*face, 1);
    if (!bits) return;
    const uint32_t changes = cell_type(*bits) == Type::integer ? static_cast<uint32_t>(integer_value(*bits)) : 0;
    integer_make_at(*bits, 0);
    if (changes & kFontChanged) give_font_a_handle(object_field(*face, "font"));
    const uint32_t view = view_of(*face);
    if ((changes & kRateChanged) && view) set_timer(view, *face);
    if ((changes & kSelectedChanged) && focused_.contains(view)) follow_focus(view);
    if ((changes & kSelectedChanged) && view && face_is_type(*face, "tab-panel")) choose_tab(view, *face);
  }

  // `select` first (stop keeps the tab), then the switch (tab-switch.h); a tab panel without tabs
  // or gone meanwhile switches nothing.
  void choose_tab(uint32_t view, const Cell& face) {
    GcRoot<Cell> tab_panel(face);
    const int32_t tab = selected_tab_within(*tab_panel);
    if (tab == 0 || answers_stop(raise_on(view, kEventSelectType, picking_tab(tab))) || !views_.contains(view)) return;
    switch_tab(
        *tab_panel, tab - 1, [](const Cell&, bool) {},
        [this, view](const EventSnapshot& snapshot) { return answers_stop(raise_on(view, kEventChangeType, snapshot)) ? 0 : 1; });
  }

  // An event of the view's face, in its window, handled at once; awake's answer.
  Cell raise_on(uint32_t view, uint32_t type, EventSnapshot snapshot) {
    snapshot.face_view = view;
    snapshot.window_view = window_view_of(face_of_view()(view));
    return handle_event(os_event_make(type, snapshot_keep(snapshot), 0));
  }

  // The id of the face's view; 0 when it has none.
  uint32_t view_of(const Cell& face) const {
    const Cell* handle = state_slot(face, 0);
    if (!handle || cell_type(*handle) != Type::handle || handle_class(*handle) != HandleClass::window) return 0;
    return views_.contains(handle_value(*handle)) ? handle_value(*handle) : 0;
  }

  // --- the keyboard focus. A shown window's focused face is its selected face: set-focus and Tab
  // set it, and so does a press the loop takes (a user's click) on a focusable face. A field or
  // area that gains the focus raises `focus`, one that loses it `unfocus`, the loser's first, as
  // a display's focus moves.

  // The window's focus goes to its selected face, if it is not there already.
  void follow_focus(uint32_t window) {
    const uint32_t wanted = view_of(object_field(face_of_view()(window), "selected"));
    const uint32_t before = std::exchange(focused_[window], wanted);
    if (before == wanted) return;
    raise_focus_change(kEventUnfocusType, before);
    // the unfocus's actor may have moved the focus on or closed the window
    if (const auto now = focused_.find(window); now != focused_.end() && now->second == wanted)
      raise_focus_change(kEventFocusType, wanted);
  }

  void raise_focus_change(uint32_t type, uint32_t view) {
    if (views_.contains(view) && raises_focus_events(face_of_view()(view))) raise_on(view, type, EventSnapshot{});
  }

  // A press the loop takes is a user's: unless awake stopped it, a focusable face pressed in a
  // shown window becomes the window's selected face and takes the focus, as a display gives it
  // to the widget clicked.
  void focus_on_press(const Cell& event, const Cell& answer) {
    if (event.w1 != kEventDownType || answers_stop(answer)) return;
    GcRoot<Cell> face(event_face(event));
    if (!holds_face_flag(object_field(*face, "flags"), kFaceFocusable)) return;
    const uint32_t window = window_view_of(*face);
    if (!focused_.contains(window)) return;
    if (Cell* selected = object_field_cell(face_of_view()(window), "selected")) *selected = *face;
    follow_focus(window);
  }

  // The view of the window the face sits in; 0 when none. A shown face sits in shown parents, so
  // the climb takes at most as many steps as there are views.
  uint32_t window_view_of(const Cell& face) const {
    Cell at = face;
    for (size_t step = 0; step <= views_.size() && view_of(at); ++step) {
      if (face_is_type(at, "window")) return view_of(at);
      at = object_field(at, "parent");
    }
    return 0;
  }

  // --- rate timers: they tick by the wall clock while the loop runs (wait, do-events/no-wait)

  // The view's timer at the face's rate (checked already): the first tick an interval from now;
  // none stops it.
  void set_timer(uint32_t view, const Cell& face) {
    const std::optional<uint32_t> interval = rate_interval(object_field(face, "rate"));
    if (!interval) {
      timers_.erase(view);
      return;
    }
    timers_[view] = {*interval, os_monotonic_milliseconds() + *interval};
  }

  // When the next tick is due; far in the future without timers.
  int64_t next_tick() const {
    int64_t next = INT64_MAX;
    for (const auto& [view, timer] : timers_)
      if (!timer.ticking) next = std::min(next, timer.due);
    return next;
  }

  // Each due timer ticks once.
  void tick_due_timers() {
    const int64_t now = os_monotonic_milliseconds();
    std::vector<uint32_t> due;
    for (const auto& [view, timer] : timers_)
      if (!timer.ticking && timer.due <= now) due.push_back(view);
    for (uint32_t view : due) tick(view);
  }

  // The timer due first ticks; false when none is due.
  bool tick_first_due() {
    const int64_t next = next_tick();
    if (next > os_monotonic_milliseconds()) return false;
    const auto first = std::find_if(timers_.begin(), timers_.end(),
                                    [next](const auto& entry) { return !entry.second.ticking && entry.second.due == next; });
    tick(first->first);
    return true;
  }

  // `time` for the view's face, the next tick an interval after this one begins. A handler that
  // waits does not tick its own timer again meanwhile, as GTK's timers do not.
  void tick(uint32_t view) {
    const auto found = timers_.find(view);
    if (found == timers_.end() || found->second.ticking) return;
    found->second.due = os_monotonic_milliseconds() + found->second.interval;
    found->second.ticking = true;
    struct Ticked {
      HeadlessBackend& backend;
      uint32_t view;
      ~Ticked() {
        if (const auto still = backend.timers_.find(view); still != backend.timers_.end()) still->second.ticking = false;
      }
    } ticked{*this, view};
    EventSnapshot snapshot;
    snapshot.face_view = view;
    handle_event(os_event_make(kEventTimeType, snapshot_keep(snapshot), 0));
  }

  void forget_view(uint32_t view) {
    timers_.erase(view);
    focused_.erase(view);
    const auto found = views_.find(view);
    if (found == views_.end()) return;
    extref_free(found->second);
    views_.erase(found);
  }

  static int64_t queue_length() {
    const Cell queue = headless_field("queue");
    return cell_type(queue) == Type::block ? block_length(queue) : 0;
  }

  // The events queued now, each handled once (those their handlers queue wait for the next pass).
  void handle_queued_now() {
    for (int64_t pending = queue_length(); pending > 0; --pending)
      if (!handle_next_event()) break;
  }

  // Handles the first queued event; false when the queue is empty. Values that are no events
  // are dropped.
  bool handle_next_event() {
    GcRoot<Cell> event(take_first(headless_field("queue")));
    while (cell_type(*event) != Type::event) {
      const Cell queue = headless_field("queue");
      if (cell_type(queue) != Type::block || block_length(queue) <= 0) return false;
      *event = take_first(queue);
    }
    GcRoot<Cell> answer(handle_event(*event));
    focus_on_press(*event, *answer);
    return true;
  }

  // awake with the event, and its record: [awake type face answer]. Answers awake's answer.
  Cell handle_event(const Cell& event) {
    GcRoot<Cell> handed(event);
    GcRoot<Cell> answer(dispatch_event(*handed));
    const Cell log = headless_field("log");
    if (cell_type(log) != Type::block) return *answer;
    GcRoot<Cell> face(log_summary(event_face(*handed), face_of_view()));
    Cell record;
    block_make_at(record, 4);
    *block_append_fresh_slot(record) = word_named("awake");
    *block_append_fresh_slot(record) = event_type_word(*handed);
    *block_append_fresh_slot(record) = *face;
    *block_append_fresh_slot(record) = *answer;
    append_to_log(record);
    return *answer;
  }

  // A run without a display may draw or dispatch for hours: the log keeps the newest records,
  // dropping the older half when it reaches kLogMostRecords, so its memory stays bounded.
  static constexpr int64_t kLogMostRecords = 8192;
  static void append_to_log(const Cell& record) {
    const Cell log = headless_field("log");
    if (block_length(log) >= kLogMostRecords) {
      const auto dropped = static_cast<uint32_t>(kLogMostRecords / 2 * sizeof(Cell));
      series_buffer_remove_bytes(log.w2, static_cast<uint32_t>(log.w1 * sizeof(Cell)), dropped);
    }
    block_append_copy(log, record);
  }

  struct Timer {
    int64_t interval;  // milliseconds
    int64_t due;       // of the monotonic clock
    bool ticking = false;
  };

  std::unordered_map<uint32_t, uint32_t> views_;  // view id -> extref index of its face
  std::map<uint32_t, Timer> timers_;              // by view id: the order ticks due together come in
  std::unordered_map<uint32_t, uint32_t> focused_;  // shown window's view -> its focused face's view (0: none)
  uint32_t next_view_ = 1;
  uint32_t next_font_ = 1;
  int32_t running_loops_ = 0;
  bool exit_pending_ = false;
};

}  // namespace

std::unique_ptr<Backend> make_headless_backend() { return std::make_unique<HeadlessBackend>(); }

}  // namespace qel
