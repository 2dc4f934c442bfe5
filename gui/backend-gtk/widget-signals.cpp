// widget-signals.cpp: widgets' signals as read-back and events (widget-signals.h).
#include "gui/backend-gtk/widget-signals.h"

#include <algorithm>
#include <cmath>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/date.h"
#include "datatypes/scalars/float.h"
#include "datatypes/scalars/integer.h"
#include "datatypes/scalars/percent.h"
#include "datatypes/series/block-core.h"
#include "evaluator/object.h"
#include "gui/backend-gtk/os-events.h"
#include "gui/backend-gtk/widget-data.h"
#include "gui/backend/event.h"
#include "gui/backend/tab-switch.h"
#include "runtime/gc-root.h"
#include "runtime/services.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

EventSnapshot picking(int64_t picked) {
  EventSnapshot snapshot;
  snapshot.picked = EventSnapshot::Picked::integer;
  snapshot.picked_integer = picked;
  return snapshot;
}

int raise(GtkState& state, uint32_t type, uint32_t view, EventSnapshot snapshot = {}) {
  return make_event(state, type, view, 0, snapshot);
}

// The face of a live view (rooted by the caller), none when the view went.
Cell face_of(GtkState& state, uint32_t id) {
  const FaceView* view = state.views.find(id);
  return view ? view_face(*view) : make_cell(Type::none);
}

int32_t selected_index(const Cell& face) {
  const Cell selected = object_field(face, "selected");
  return cell_type(selected) == Type::integer ? integer_value(selected) : 0;
}

// The face becomes its window's selected face: the one with the keyboard focus.
void select_in_window(GtkState& state, const WidgetEvent& event, const Cell& face) {
  if (const FaceView* view = state.views.find(event.view))
    if (const FaceView* window = state.views.find(view->window)) write_facet(view_face(*window), "selected", face);
}

// A button's click: its window's selected face first becomes the button.
int clicked(GtkState& state, const WidgetEvent& event, const Cell& face) {
  select_in_window(state, event, face);
  return raise(state, kEventClickType, event.view);
}

// A toggle, check or radio changed by a click, a key or an arrow through a radio group: its window's
// selected face first becomes it, as a button's click makes the button.
int toggled(GtkState& state, const WidgetEvent& event, const Cell& face) {
  select_in_window(state, event, face);
  write_facet(face, "data", check_value(event.check));
  const FaceView* view = state.views.find(event.view);
  return raise(state, view && view->kind == ViewKind::radio ? kEventClickType : kEventChangeType, event.view);
}

// The user's edit is the face's text (a new string, which the widget then shows), in step with
// the widget as of that edit; a field's or area's edit that the core's writing of the whole text
// has overwritten since (its report was kept while the language was held off) is no longer the
// widget's text, and is dropped.
int text_changed(GtkState& state, const WidgetEvent& event, const Cell& face) {
  FaceView* view = state.views.find(event.view);
  if (!view) return 1;
  const bool counted = event.edits != 0;  // a drop-down's entry keeps no count
  if (counted && event.edits <= view->text_edits) return 1;
  write_text(face, event.text);
  view->text_node = object_field(face, "text").w2;
  if (counted) view->text_edits = event.edits;
  return raise(state, kEventChangeType, event.view);
}

int text_selected(GtkState& state, const WidgetEvent& event, const Cell& face) {
  write_facet(face, "selected", selection_value(event.start, event.end));
  return raise(state, kEventSelectType, event.view);
}

int item_selected(GtkState& state, const WidgetEvent& event, const Cell& face) {
  const int32_t item = event.index + 1;
  if (event.index < 0 || item == selected_index(face)) return 1;
  const FaceView* view = state.views.find(event.view);
  if (view && view->kind == ViewKind::drop_down) write_text(face, event.text);
  if (raise(state, kEventSelectType, event.view, picking(item)) == 0) return 1;
  if (item == selected_index(face) || !state.views.find(event.view)) return 1;
  write_facet(face, "selected", integer_cell_of(item));
  return raise(state, kEventChangeType, event.view, picking(item));
}

int value_changed(GtkState& state, const WidgetEvent& event, const Cell& face) {
  Cell data;
  write_facet(face, "data", *percent_make_at(data, std::clamp(event.value, 0.0, 1.0)));
  return raise(state, kEventChangeType, event.view);
}

// A number facet of the face (a part of the range), or the fallback.
double ratio_facet(const Cell& face, const char* facet, double fallback) {
  const Cell value = object_field(face, facet);
  if (cell_type(value) == Type::float_ || cell_type(value) == Type::percent) return float_value(value);
  if (cell_type(value) == Type::integer) return integer_value(value);
  return fallback;
}

constexpr double kScrollerRange = 100;
constexpr double kDefaultSteps = 0.1;

// A scroller moves by its steps, its page or to the track, then reports its place as data.
int scroller_scrolled(GtkState& state, FaceView& view, const WidgetEvent& event, const Cell& face) {
  const double room = kScrollerRange - view.page;
  const double line = kScrollerRange * ratio_facet(face, "steps", kDefaultSteps);
  const double page = kScrollerRange * ratio_facet(face, "selected", view.page / kScrollerRange);
  double position = event.value;
  switch (event.scroll) {
    case ScrollKind::line_up: position = event.value - line; break;
    case ScrollKind::line_down: position = event.value + line; break;
    case ScrollKind::page_up: position = event.value - page; break;
    case ScrollKind::page_down: position = event.value + page; break;
    case ScrollKind::to_start: position = 0; break;
    case ScrollKind::to_end: position = room; break;
    case ScrollKind::track: break;
  }
  if (std::isnan(position)) position = 0;
  position = std::clamp(position, 0.0, std::max(room, 0.0));
  ScrollBar bar;
  bar.upper = kScrollerRange;
  bar.page = view.page;
  bar.value = position;
  state.module->set_scroll_bar(view, bar);
  Cell data;
  write_facet(face, "data", *float_make_at(data, room > 0 ? position / room : 0));
  return raise(state, kEventChangeType, event.view);
}

// The key words of a face bar's scroll, by direction.
const char* scroll_word(ScrollKind kind, bool vertical) {
  switch (kind) {
    case ScrollKind::line_up: return vertical ? "up" : "left";
    case ScrollKind::line_down: return vertical ? "down" : "right";
    case ScrollKind::page_up: return vertical ? "page-up" : "page-left";
    case ScrollKind::page_down: return vertical ? "page-down" : "page-right";
    case ScrollKind::track: return "track";
    default: return "end";
  }
}

int scrolled(GtkState& state, const WidgetEvent& event, const Cell& face) {
  FaceView* view = state.views.find(event.view);
  if (!view) return 1;
  if (view->kind == ViewKind::scroller) return scroller_scrolled(state, *view, event, face);
  EventSnapshot snapshot = picking(static_cast<int64_t>(std::lround(event.value)));
  snapshot.key = EventSnapshot::Key::word;
  snapshot.key_value = symbol_intern_cstring(scroll_word(event.scroll, event.vertical));
  snapshot.orientation = event.vertical ? EventSnapshot::Orientation::vertical : EventSnapshot::Orientation::horizontal;
  raise(state, kEventScrollType, event.view, snapshot);
  return 1;
}

int tab_switching(GtkState& state, const WidgetEvent& event, const Cell&) {
  return raise(state, kEventSelectType, event.view, picking_tab(event.index + 1));
}

// The switch made (tab-switch.h): the pages' views follow their panels.
int tab_switched(GtkState& state, const WidgetEvent& event, const Cell& face) {
  return switch_tab(
      face, event.index,
      [&state](const Cell& panel, bool shown) {
        if (FaceView* page = face_view_of(state.views, panel)) state.module->set_visible(*page, shown);
      },
      [&state, &event](const EventSnapshot& snapshot) { return raise(state, kEventChangeType, event.view, snapshot); });
}

// The page's rectangle in logical units becomes its panel's offset and size.
int page_placed(GtkState& state, const WidgetEvent& event, const Cell& face) {
  const Cell pane = object_field(face, "pane");
  if (cell_type(pane) != Type::block || event.index < 0 || event.index >= block_length(pane)) return 1;
  GcRoot<Cell> panel(*block_cell_at(pane, pane.w1 + event.index));
  if (cell_type(*panel) != Type::object) return 1;
  Cell offset, size;
  point2D_make_at(offset, static_cast<float>(state.logical(event.x)), static_cast<float>(state.logical(event.y)));
  point2D_make_at(size, static_cast<float>(state.logical(event.width)), static_cast<float>(state.logical(event.height)));
  write_facet(*panel, "offset", offset);
  write_facet(*panel, "size", size);
  return 1;
}

int day_selected(GtkState& state, const WidgetEvent& event, const Cell& face) {
  Cell date;
  date_set(date, date_pack(event.year, event.month, event.day, 0, false), 0);
  write_facet(face, "data", date);
  return raise(state, kEventChangeType, event.view);
}

// The clipboard's text goes in at the caret; another kind, none or a failed read inserts nothing.
// A field is a single-line edit: it takes the text up to the first line break.
int paste(GtkState& state, const WidgetEvent& event, const Cell&) {
  GcRoot<Cell> content(services().clipboard_read());
  if (cell_type(*content) != Type::string) return 1;
  std::string text = facet_text(*content);
  FaceView* view = state.views.find(event.view);
  if (!view) return 1;
  if (view->kind == ViewKind::field) text.erase(std::min(text.find_first_of("\r\n"), text.size()));
  state.module->insert_text(*view, text);
  return 1;
}

int ticked(GtkState& state, const WidgetEvent& event, const Cell&) { return raise(state, kEventTimeType, event.view); }

// A field or area that takes the focus by a click, a key or set-focus becomes its window's
// selected face (so the focus comes back to it with the window's, and set-focus moves it on from
// there), then `focus`.
int focused(GtkState& state, const WidgetEvent& event, const Cell& face) {
  select_in_window(state, event, face);
  return raise(state, kEventFocusType, event.view);
}

int unfocused(GtkState& state, const WidgetEvent& event, const Cell&) { return raise(state, kEventUnfocusType, event.view); }

using SignalHandler = int (*)(GtkState&, const WidgetEvent&, const Cell&);

// By WidgetSignal, in its order.
constexpr SignalHandler kHandlers[] = {clicked,       toggled,       text_changed, text_selected, item_selected,
                                       value_changed, scrolled,      tab_switching, tab_switched, page_placed,
                                       day_selected,  paste,         ticked,        focused,       unfocused};
static_assert(std::size(kHandlers) == static_cast<size_t>(WidgetSignal::unfocused) + 1);

}  // namespace

void select_tab(GtkState& state, uint32_t view, const Cell& face, int32_t index) {
  WidgetEvent event;
  event.view = view;
  event.index = index;
  if (tab_switching(state, event, face) == 0) return;
  FaceView* tab_panel = state.views.find(view);  // the select actor may have closed it
  if (!tab_panel) return;
  state.module->select_item(*tab_panel, index);
  tab_switched(state, event, face);
}

int widget_signal(GtkState& state, const WidgetEvent& event) {
  GcRoot<Cell> face(face_of(state, event.view));
  if (cell_type(*face) != Type::object) return 1;
  return kHandlers[static_cast<size_t>(event.signal)](state, event, *face);
}

}  // namespace qel
