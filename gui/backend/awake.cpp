// awake.cpp: handlers, capture pass, actors and bubbling for one event.
#include "gui/backend/awake.h"

#include <array>
#include <string>

#include "datatypes/series/block-core.h"
#include "evaluator/interpreter.h"
#include "evaluator/library-values.h"
#include "evaluator/object.h"
#include "evaluator/system-values.h"
#include "gui/backend/event.h"
#include "gui/backend/safe-call.h"
#include "runtime/action-entries.h"
#include "runtime/contexts.h"
#include "runtime/gc-root.h"
#include "runtime/services.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

bool is_word_named(const Cell& value, const char* name) {
  return cell_type(value) == Type::word && symbol_canonical(value.w2) == symbol_canonical(symbol_intern_cstring(name));
}

// Whether a dispatch result ends the dispatch (anything but none, false and no value).
bool ends_dispatch(const Cell& result) {
  const Type type = cell_type(result);
  return type != Type::unset && type != Type::none && !(type == Type::logic && result.w1 == 0);
}

bool stops_or_done(const Cell& result) { return is_word_named(result, "stop") || is_word_named(result, "done"); }

bool is_true(const Cell& value) { return cell_type(value) == Type::logic && value.w1 != 0; }

// The actor name system/view/evt-names gives the event type; none when it names none.
Cell actor_name(const Cell& type) {
  const Cell names = system_field({"view", "evt-names"});
  if (!any_block_type(cell_type(names)) || !is_any_word(cell_type(type))) return make_cell(Type::none);
  const uint32_t wanted = symbol_canonical(type.w2);
  for (int64_t at = names.w1; at + 1 < block_total_cells(names); at += 2) {
    const Cell& name = *block_cell_at(names, at);
    if (is_any_word(cell_type(name)) && symbol_canonical(name.w2) == wanted) return *block_cell_at(names, at + 1);
  }
  return make_cell(Type::none);
}

// "calling actor:" and the actor's name, when the face's changes are traced.
void trace_actor(const Cell& face, const Cell& name) {
  if (!is_true(system_field({"view", "debug?"}))) return;
  const Cell traced = library_value(LibraryValue::debug_info);
  if (!is_callable(traced) || !is_true(call_function_with(traced, {&face, 1}))) return;
  services().print(text_of("calling actor: " + std::string(symbol_name(name.w2))));
}

// The global handlers, newest first, each under do-safe: an event a handler answers replaces the
// event; any other value but none or false ends the dispatch with it (written to `result`).
bool run_handlers(GcRoot<Cell>& event, const Cell& face, Cell& result) {
  for (int64_t at = 1;; at += 2) {
    const Cell handlers = system_field({"view", "handlers"});
    if (cell_type(handlers) != Type::block || handlers.w1 + at >= block_total_cells(handlers)) return false;
    const Cell handler = *block_cell_at(handlers, handlers.w1 + at);
    if (!is_callable(handler)) continue;
    const std::array<Cell, 2> arguments = {face, *event};
    GcRoot<Cell> answer(call_safely(handler, arguments));
    if (cell_type(*answer) == Type::event) {
      *event = *answer;
    } else if (ends_dispatch(*answer)) {
      result = *answer;
      return true;
    }
  }
}

// A closed window leaves the first screen whose pane holds it (by identity), which closes it; a
// window no screen holds needs nothing.
void close_window(const Cell& window) {
  GcRoot<Cell> screens(system_field({"view", "screens"}));
  if (cell_type(*screens) != Type::block) return;
  for (int64_t s = screens->w1; s < block_total_cells(*screens); ++s) {
    const Cell pane = object_field(*block_cell_at(*screens, s), "pane");
    if (cell_type(pane) != Type::block) continue;
    for (int64_t at = pane.w1; at < block_total_cells(pane); ++at) {
      const Cell& item = *block_cell_at(pane, at);
      if (cell_type(item) != Type::object || item.w1 != window.w1) continue;
      const Cell position = make_cell(Type::block, static_cast<uint32_t>(at), pane.w2);
      call_action(Act::Remove, std::array{position});
      return;
    }
  }
}

}  // namespace

Cell do_actor(const Cell& face, const Cell& event, const Cell& type) {
  const Cell actors = object_field(face, "actors");
  if (cell_type(actors) != Type::object) return make_cell(Type::none);
  GcRoot<Cell> name(actor_name(type));
  if (!is_any_word(cell_type(*name))) return make_cell(Type::none);
  const Cell* actor = object_field_cell(actors, std::string(symbol_name(name->w2)).c_str());
  if (!actor || !is_callable(*actor)) return make_cell(Type::none);
  GcRoot<Cell> called(*actor);
  const std::array<Cell, 2> arguments = {face, event};
  GcRoot<Cell> held_face(face), held_event(event);
  trace_actor(*held_face, *name);
  return call_safely(*called, arguments);
}

Cell awake_event(const Cell& given_event, const Cell& given_face, bool bubbled) {
  GcRoot<Cell> event(given_event), face(bubbled ? given_face : event_face(given_event));
  if (cell_type(*face) != Type::object) return make_cell(Type::unset);
  GcRoot<Cell> result(make_cell(Type::none));
  if (!bubbled) {
    if (run_handlers(event, *face, *result)) return *result;
    const Cell capture = system_field({"view", "capture-events"});
    if (is_true(system_field({"view", "capturing?"})) && is_callable(capture)) {
      const std::array<Cell, 2> arguments = {*face, *event};
      *result = call_function_with(capture, arguments);
      if (stops_or_done(*result)) return *result;
    }
  }
  GcRoot<Cell> type(event_type_word(*event));
  *result = do_actor(*face, *event, *type);
  if (cell_type(*result) == Type::unset) *result = make_cell(Type::none);
  const Cell parent = object_field(*face, "parent");
  if (cell_type(parent) == Type::object && !is_word_named(*result, "done") && !is_word_named(*result, "continue")) {
    if (is_word_named(awake_event(*event, parent, true), "stop")) return global_add_word(symbol_intern_cstring("stop"));
  }
  if (is_word_named(*type, "close") && !is_word_named(*result, "continue")) {
    // the window whose loop blocks ends that loop (stop); another only closes (done)
    const Cell state = object_field(*face, "state");
    const Cell flag = cell_type(state) == Type::block && block_length(state) >= 4 ? *block_cell_at(state, state.w1 + 3)
                                                                                  : make_cell(Type::none);
    const bool loop_flag = cell_type(flag) == Type::logic;
    *result = loop_flag ? global_add_word(symbol_intern_cstring(flag.w1 ? "stop" : "done")) : make_cell(Type::none);
    close_window(*face);
  }
  return *result;
}

}  // namespace qel
