// view-routines.cpp: the entries of the back-end routine table system/view/platform. Each checks
// its arguments, tells the back end of the call when it changes something (the headless back
// end logs it), and calls the back end.
//
// Screen and text queries, make-view, the event loop and the dialogs start the GUI at its
// first use; the routines that act on views do nothing while no back end runs, since no view
// can exist then.
#include "gui/backend/view-routines.h"

#include <array>
#include <span>
#include <string_view>

#include "datatypes/scalars/integer.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/image.h"
#include "datatypes/scalars/scalar-errors.h"
#include "evaluator/object.h"
#include "evaluator/routine.h"
#include "evaluator/interpreter.h"
#include "gui/backend-gtk/custom-classes.h"
#include "gui/backend/awake.h"
#include "gui/backend/backend-start.h"
#include "gui/backend/event.h"
#include "gui/backend/face-test.h"
#include "gui/backend/face-walk.h"
#include "gui/backend/facet-change.h"
#include "gui/backend/face-types.h"
#include "gui/backend/gui-core.h"
#include "gui/backend/list-data.h"
#include "gui/backend/rate.h"
#include "gui/backend/safe-call.h"
#include "gui/backend/style-runs.h"
#include "gui/draw/render-draw-block.h"
#include "gui/text/text-box-layout.h"
#include "runtime/contexts.h"
#include "runtime/error-raise.h"
#include "runtime/gc-root.h"
#include "runtime/ownership.h"
#include "runtime/symbols.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

using Arguments = std::span<const RoutineArgument>;

constexpr size_t kMostArguments = 8;

RoutineResult answer(const Cell& value) {
  *value_stack.base = value;
  return {};
}
RoutineResult answer_none() { return answer(make_cell(Type::none)); }

// Tells the back end of the call, handing it the argument cells.
void note(Backend& backend, std::string_view routine, Arguments arguments) {
  std::array<Cell, kMostArguments> cells{};
  for (size_t k = 0; k < arguments.size() && k < kMostArguments; ++k) cells[k] = *arguments[k].cell;
  backend.note_call(routine, {cells.data(), std::min(arguments.size(), kMostArguments)});
}

bool is_word_named(const Cell& value, const char* name) {
  return cell_type(value) == Type::word && symbol_canonical(value.w2) == symbol_canonical(symbol_intern_cstring(name));
}

// A routine acting on views: noted and run by the active back end; none when none runs.
template <void (*Act)(Backend&, Arguments)>
RoutineResult on_views(std::string_view routine, Arguments arguments) {
  Backend* backend = active_backend();
  if (backend) {
    note(*backend, routine, arguments);
    Act(*backend, arguments);
  }
  return answer_none();
}

// --- screens and text (queries: nothing is noted) --------------------------------------------

RoutineResult fetch_all_screens(Arguments) { return answer(started_backend().fetch_all_screens()); }
RoutineResult get_current_screen(Arguments) { return answer(started_backend().current_screen()); }
RoutineResult get_screen_size(Arguments arguments) {
  return answer(started_backend().screen_size(static_cast<int32_t>(arguments[0].integer)));
}

// size-text face value: the size of value (a string) or of the face's text (none); none when
// that is no string.
RoutineResult size_text(Arguments arguments) {
  const Cell& face = *arguments[0].cell;
  const Cell& value = *arguments[1].cell;
  if (cell_type(value) != Type::string && cell_type(value) != Type::none) raise_invalid_type(value);
  const Cell text = cell_type(value) == Type::string ? value : object_field(face, "text");
  if (cell_type(text) != Type::string) return answer_none();
  return answer(started_backend().text_size(face, text));
}

// text-box-metrics box arg0 type: a query of a rich-text face's text; none when it has no text.
RoutineResult text_box_metrics(Arguments arguments) {
  const Cell& face = *arguments[0].cell;
  const Cell type = object_field(face, "type");
  if (!is_word_named(type, "rich-text")) raise_error(error_id("script", "face-type"), type);
  if (cell_type(object_field(face, "text")) != Type::string) return answer_none();
  return answer(started_backend().text_box_metrics(face, *arguments[1].cell, static_cast<int32_t>(arguments[2].integer)));
}

RoutineResult support_dark_mode_q(Arguments) {
  Backend* backend = active_backend();
  return {backend && backend->supports_dark_mode() ? 1 : 0, 0};
}

// --- faces -------------------------------------------------------------------------------------

RoutineResult make_view(Arguments arguments) {
  Backend& backend = started_backend();
  check_rate_of_new_view(*arguments[0].cell);
  note(backend, "make-view", arguments);
  return answer(backend.make_view(*arguments[0].cell, *arguments[1].cell));
}

RoutineResult update_view(Arguments arguments) {
  update_view_now(*arguments[0].cell);
  return answer_none();
}

void apply_facet_change(Backend& backend, Arguments a) {
  backend.update_facet({*a[0].cell, *a[1].cell, *a[2].cell, *a[3].cell, *a[4].cell, static_cast<int32_t>(a[5].integer),
                        static_cast<int32_t>(a[6].integer)});
}
void apply_text(Backend& backend, Arguments a) { backend.update_text(*a[0].cell); }
void apply_font(Backend& backend, Arguments a) { backend.update_font(*a[0].cell, static_cast<int32_t>(a[1].integer)); }
void apply_para(Backend& backend, Arguments a) { backend.update_para(*a[0].cell, static_cast<int32_t>(a[1].integer)); }
void apply_scroller(Backend& backend, Arguments a) {
  backend.update_scroller(*a[0].cell, static_cast<int32_t>(a[1].integer));
}
void apply_destroy(Backend& backend, Arguments a) { backend.destroy_view(*a[0].cell, a[1].integer != 0); }
void apply_refresh(Backend& backend, Arguments a) { backend.refresh_window(*a[0].cell); }
void apply_show(Backend& backend, Arguments a) { backend.show_window(*a[0].cell); }
void apply_dark_mode(Backend& backend, Arguments a) { backend.set_dark_mode(*a[0].cell, a[1].integer != 0); }
void apply_toggle_gpu(Backend& backend, Arguments) { backend.toggle_gpu(); }
void apply_exit_loop(Backend& backend, Arguments) { backend.exit_event_loop(); }

// Whether the face has a native view (state/1 a handle).
bool has_view(const Cell& face) {
  const Cell state = object_field(face, "state");
  return cell_type(state) == Type::block && block_length(state) > 0 &&
         cell_type(*block_cell_at(state, state.w1)) == Type::handle;
}
void apply_redraw(Backend& backend, Arguments a) {
  if (has_view(*a[0].cell)) backend.redraw(*a[0].cell);
}
void apply_draw_face(Backend& backend, Arguments a) {
  const uint32_t flags = face_flag_bits(object_field(*a[0].cell, "flags"));
  if (has_view(*a[0].cell)) backend.draw_face(*a[0].cell, *a[1].cell, flags);
}

RoutineResult on_change_facet(Arguments a) { return on_views<apply_facet_change>("on-change-facet", a); }
RoutineResult update_text(Arguments a) { return on_views<apply_text>("update-text", a); }
RoutineResult update_font(Arguments a) { return on_views<apply_font>("update-font", a); }
RoutineResult update_para(Arguments a) { return on_views<apply_para>("update-para", a); }
RoutineResult update_scroller(Arguments a) { return on_views<apply_scroller>("update-scroller", a); }
RoutineResult destroy_view(Arguments a) { return on_views<apply_destroy>("destroy-view", a); }
RoutineResult refresh_window(Arguments a) { return on_views<apply_refresh>("refresh-window", a); }
RoutineResult show_window(Arguments a) { return on_views<apply_show>("show-window", a); }
RoutineResult redraw(Arguments a) { return on_views<apply_redraw>("redraw", a); }
RoutineResult draw_face(Arguments a) { return on_views<apply_draw_face>("draw-face", a); }
RoutineResult set_dark_mode(Arguments a) { return on_views<apply_dark_mode>("set-dark-mode", a); }
RoutineResult toggle_gpu(Arguments a) { return on_views<apply_toggle_gpu>("toggle-GPU", a); }
RoutineResult exit_event_loop(Arguments a) { return on_views<apply_exit_loop>("exit-event-loop", a); }

// detach-image img: the image no longer tells a face of its changes.
RoutineResult detach_image(Arguments arguments) {
  if (Backend* backend = active_backend()) note(*backend, "detach-image", arguments);
  series_clear_owned(*arguments[0].cell);
  return answer_none();
}

// draw-image image cmds: the draw renderer draws the commands onto the image (one without pixels
// is left alone), whose owners hear of it. The result is the image.
RoutineResult draw_image_routine(Arguments arguments) {
  if (Backend* backend = active_backend()) note(*backend, "draw-image", arguments);
  GcRoot<Cell> image(*arguments[0].cell), commands(*arguments[1].cell);
  draw_image(*image, *commands);
  return {};
}

// --- events and dialogs ------------------------------------------------------------------------

RoutineResult do_event_loop(Arguments arguments) {
  Backend& backend = started_backend();
  note(backend, "do-event-loop", arguments);
  return answer(make_cell(Type::logic, backend.do_event_loop(arguments[0].integer != 0)));
}

RoutineResult request_font(Arguments arguments) {
  Backend& backend = started_backend();
  note(backend, "request-font", arguments);
  return answer(backend.request_font(*arguments[0].cell, *arguments[1].cell, arguments[2].integer != 0));
}

FileRequest file_request(Arguments a) {
  return {*a[0].cell, *a[1].cell, *a[2].cell, a[3].integer != 0, a[4].integer != 0, {}};
}

// The filter block is read (and refused) before the GUI starts.
RoutineResult request_file(Arguments arguments) {
  FileRequest request = file_request(arguments);
  request.filters = filter_to_string(request.filter);
  Backend& backend = started_backend();
  note(backend, "request-file", arguments);
  return answer(backend.request_file(request));
}

// A folder dialog takes a filter block and does not use it.
RoutineResult request_dir(Arguments arguments) {
  Backend& backend = started_backend();
  note(backend, "request-dir", arguments);
  return answer(backend.request_dir(file_request(arguments)));
}

// --- dispatch ----------------------------------------------------------------------------------

bool is_truthy(const Cell& value) {
  return cell_type(value) != Type::none && cell_type(value) != Type::unset &&
         !(cell_type(value) == Type::logic && value.w1 == 0);
}

// awake-event event face with: system/view/awake's work.
RoutineResult awake_event_routine(Arguments arguments) {
  const Cell& event = *arguments[0].cell;
  if (cell_type(event) != Type::event) refuse_routine_argument(event, "event");
  return answer(awake_event(event, *arguments[1].cell, is_truthy(*arguments[2].cell)));
}

// do-actor face event type.
RoutineResult do_actor_routine(Arguments arguments) {
  const Cell& face = *arguments[0].cell;
  const Cell& event = *arguments[1].cell;
  const Cell& type = *arguments[2].cell;
  if (cell_type(face) != Type::object) refuse_routine_argument(face, "face");
  if (cell_type(event) != Type::event && cell_type(event) != Type::none) refuse_routine_argument(event, "event");
  if (cell_type(type) != Type::word) refuse_routine_argument(type, "type");
  return answer(do_actor(face, event, type));
}

// do-safe code: the block's value under do-safe's guards.
RoutineResult do_safe_routine(Arguments arguments) {
  GcRoot<Cell> code(*arguments[0].cell);
  return answer(run_safely([&](Cell& value) -> Status {
    Cell* const top = value_stack.top;
    QEL_TRY(eval_block(*code, false));
    value = *stack_last_value();
    value_stack.top = top;
    return {};
  }));
}

// --- the GUI's own start and face? ---------------------------------------------------------------

RoutineResult start_gui_core_routine(Arguments) {
  start_gui_core();
  return {};
}

RoutineResult start_view_backend(Arguments) { return {start_chosen_backend() ? 1 : 0, 0}; }

RoutineResult face_q(Arguments arguments) { return {is_face(*arguments[0].cell) ? 1 : 0, 0}; }

// mark-layout-stale face: a rich-text face's layout is laid out again before its next query.
RoutineResult mark_layout_stale_routine(Arguments arguments) {
  mark_layout_stale(*arguments[0].cell);
  return answer_none();
}

// own-facet face word old new, flag-facet face word: face!'s change handler's bookkeeping.
RoutineResult own_facet_routine(Arguments a) {
  own_facet(*a[0].cell, *a[1].cell, *a[2].cell, *a[3].cell);
  return {};
}
RoutineResult flag_facet_routine(Arguments a) { return {flag_facet(*a[0].cell, *a[1].cell) ? 1 : 0, 0}; }

// face-change word old new: face!'s change handler itself (facet-change.h); the face is the
// object the word is bound to, as an object's handler is told of its own fields.
RoutineResult face_change_routine(Arguments a) {
  const Cell face = facet_owner(*a[0].cell);
  if (cell_type(face) != Type::object) refuse_routine_argument(*a[0].cell, "word");
  face_change(face, *a[0].cell, *a[1].cell, *a[2].cell);
  return {};
}

// face-deep-change owner word target action new index part: face!'s deep-change handler.
RoutineResult face_deep_change_routine(Arguments a) {
  std::array<Cell, 7> change;
  for (size_t k = 0; k < change.size(); ++k) change[k] = *a[k].cell;
  face_deep_change(change);
  return {};
}

// facet-kind face word: the rule face-changed follows for the face's facet.
RoutineResult facet_kind_routine(Arguments a) { return answer(facet_kind(*a[0].cell, *a[1].cell)); }

// list-item-place data n: the place (from 0) in the whole block of list data's n-th item counted
// from its index; none when n is no integer or the data holds no such item.
RoutineResult list_item_place_routine(Arguments a) {
  const Cell& n = *a[1].cell;
  const int64_t place = cell_type(n) == Type::integer ? list_item_place(*a[0].cell, integer_value(n)) : -1;
  return place < 0 ? answer_none() : answer(integer_cell_of(static_cast<int32_t>(place)));
}

// list-item-number data place: the number (from 1, counted from the data's index) of the item at
// a place of list data's whole block; none when no item stands there or it lies before the index.
RoutineResult list_item_number_routine(Arguments a) {
  const Cell& data = *a[0].cell;
  const Cell& place = *a[1].cell;
  if (cell_type(place) != Type::integer || !is_list_data(data)) return answer_none();
  const int64_t at = integer_value(place);
  if (at < data.w1 || at >= block_total_cells(data) || !is_string_like(*block_cell_at(data, at))) return answer_none();
  return answer(integer_cell_of(list_items_before(data, at) + 1));
}

// walk-faces pane word body condition post?: foreach-face's walk.
RoutineResult walk_faces_routine(Arguments a) {
  walk_faces(*a[0].cell, *a[1].cell, *a[2].cell, *a[3].cell, a[4].integer != 0);
  return {};
}

// optimize-style-runs runs: the rich-text dialect's runs, one entry per range, sorted.
RoutineResult optimize_style_runs_routine(Arguments a) {
  if (cell_type(*a[0].cell) != Type::block) refuse_routine_argument(*a[0].cell, "runs");
  optimize_style_runs(*a[0].cell);
  return {};
}

constexpr NamedRoutine kViewRoutines[] = {
    {"fetch-all-screens", fetch_all_screens},
    {"get-current-screen", get_current_screen},
    {"get-screen-size", get_screen_size},
    {"size-text", size_text},
    {"on-change-facet", on_change_facet},
    {"update-text", update_text},
    {"update-font", update_font},
    {"update-para", update_para},
    {"destroy-view", destroy_view},
    {"detach-image", detach_image},
    {"update-view", update_view},
    {"refresh-window", refresh_window},
    {"redraw", redraw},
    {"show-window", show_window},
    {"make-view", make_view},
    {"draw-image", draw_image_routine},
    {"draw-face", draw_face},
    {"do-event-loop", do_event_loop},
    {"exit-event-loop", exit_event_loop},
    {"request-font", request_font},
    {"request-file", request_file},
    {"request-dir", request_dir},
    {"text-box-metrics", text_box_metrics},
    {"update-scroller", update_scroller},
    {"set-dark-mode", set_dark_mode},
    {"support-dark-mode?", support_dark_mode_q},
    {"toggle-GPU", toggle_gpu},
    {"start-gui-core", start_gui_core_routine},
    {"start-view-backend", start_view_backend},
    {"face?", face_q},
    {"own-facet", own_facet_routine},
    {"mark-layout-stale", mark_layout_stale_routine},
    {"flag-facet", flag_facet_routine},
    {"face-change", face_change_routine},
    {"facet-kind", facet_kind_routine},
    {"face-deep-change", face_deep_change_routine},
    {"awake-event", awake_event_routine},
    {"do-actor", do_actor_routine},
    {"do-safe", do_safe_routine},
    {"walk-faces", walk_faces_routine},
    {"list-item-place", list_item_place_routine},
    {"list-item-number", list_item_number_routine},
    {"optimize-style-runs", optimize_style_runs_routine},
};

}  // namespace

void update_view_now(const Cell& value) {
  if (cell_type(value) == Type::block) {
    for (int64_t at = value.w1; at < block_total_cells(value); ++at)
      if (cell_type(*block_cell_at(value, at)) != Type::object) raise_invalid_type(*block_cell_at(value, at));
  } else if (cell_type(value) != Type::object) {
    raise_invalid_type(value);
  }
  Backend* backend = active_backend();
  if (!backend || (cell_type(value) == Type::object && is_word_named(object_field(value, "type"), "screen"))) return;
  // the whole batch is checked before any face's changes are taken
  if (cell_type(value) == Type::object) check_rate_of_update(value);
  else
    for (int64_t at = value.w1; at < block_total_cells(value); ++at) check_rate_of_update(*block_cell_at(value, at));
  backend->note_call("update-view", {&value, 1});
  if (cell_type(value) == Type::block) backend->update_views(value);
  else backend->update_view(value);
}

void register_gui_routines() {
  for (const NamedRoutine& routine : kViewRoutines) register_routine_once(routine.name, routine.function);
  for (const NamedRoutine& routine : event_routines()) register_routine_once(routine.name, routine.function);
  for (const NamedRoutine& routine : custom_class_routines()) register_routine_once(routine.name, routine.function);
}

}  // namespace qel
