// window-events.cpp: a window's changes as its face's events (window-events.h).
#include "gui/backend-gtk/window-events.h"

#include "datatypes/scalars/coordinates.h"
#include "evaluator/object.h"
#include "gui/backend-gtk/os-events.h"
#include "gui/backend/event.h"
#include "runtime/gc-root.h"

namespace qel {

namespace {

// A planar facet in logical units: a point2D!, or a pair! (rounded) when asked.
Cell planar_value(double x, double y, bool pair) {
  // Pairs round by adding 0.5 and truncating, so 10.6 becomes 11 and 10.4 becomes 10.
  Cell value;
  if (pair) return *pair_make_at(value, static_cast<int32_t>(x + 0.5), static_cast<int32_t>(y + 0.5));
  return *point2D_make_at(value, static_cast<float>(x), static_cast<float>(y));
}

// The snapshot of a move or resize: its offset is the new position, or the new size.
EventSnapshot reported(double x, double y, bool pair) {
  EventSnapshot snapshot;
  snapshot.offset = pair ? EventSnapshot::Offset::pair : EventSnapshot::Offset::point;
  // The snapshot is rounded the same way as planar_value, so a handler sees the same numbers the
  // facets hold.
  snapshot.x = pair ? static_cast<int32_t>(x + 0.5) : x;
  snapshot.y = pair ? static_cast<int32_t>(y + 0.5) : y;
  return snapshot;
}

// A position comes from the frame, while a size comes from the content area. Only a size can be
// reported as a pair, when pair_size is set.
EventSnapshot position_of(const GtkState& state, const FaceView& view) {
  return reported(state.logical(view.frame_x), state.logical(view.frame_y), false);
}

EventSnapshot size_of(const GtkState& state, const FaceView& view) {
  return reported(state.logical(view.content_w), state.logical(view.content_h), view.pair_size);
}

// The facets the back end writes itself: no change handler hears of it (it would move the window
// again).
void write_geometry(const GtkState& state, const FaceView& view) {
  // The values are written straight into the facet cells. This keeps the face in step without a
  // change handler moving the window again.
  GcRoot<Cell> face(view_face(view));
  if (cell_type(*face) != Type::object) return;
  if (Cell* offset = object_field_cell(*face, "offset"))
    *offset = planar_value(state.logical(view.frame_x), state.logical(view.frame_y), false);
  if (Cell* size = object_field_cell(*face, "size"))
    *size = planar_value(state.logical(view.content_w), state.logical(view.content_h), view.pair_size);
}

}  // namespace

void window_moved(GtkState& state, const WindowGeometry& geometry) {
  FaceView* view = state.views.find(geometry.view);
  if (!view) return;
  // A report that matches the stored geometry raises nothing. Otherwise the view and the facets
  // are updated before any event, so handlers read the new values.
  const bool moved = geometry.frame_x != view->frame_x || geometry.frame_y != view->frame_y;
  const bool resized = geometry.content_w != view->content_w || geometry.content_h != view->content_h;
  if (!moved && !resized) return;
  view->frame_x = geometry.frame_x;
  view->frame_y = geometry.frame_y;
  view->content_w = geometry.content_w;
  view->content_h = geometry.content_h;
  write_geometry(state, *view);
  // The id is copied because the event handlers may close the window, and the view pointer is not
  // used again until it is looked up afresh.
  const uint32_t id = view->id;
  // While the button is held, one resized report turns the whole drag into resizing, and later
  // moves keep it resizing. A drag that starts without a size change is moving. Only the drag
  // events are raised here, and the final move or resize waits for window_drag_ended.
  if (geometry.button_held) {
    if (resized) view->drag = kEventResizingType;
    else if (view->drag == 0) view->drag = kEventMovingType;
    const EventSnapshot snapshot = view->drag == kEventResizingType ? size_of(state, *view) : position_of(state, *view);
    make_event(state, view->drag, id, 0, snapshot);
    return;
  }
  if (moved) make_event(state, kEventMoveType, id, 0, position_of(state, *view));
  view = state.views.find(id);  // the move's handler may have closed the window
  if (resized && view) make_event(state, kEventResizeType, id, 0, size_of(state, *view));
}

// The drag is cleared before its final event is raised, so a drag gives exactly one closing move
// or resize.
void window_drag_ended(GtkState& state, uint32_t id) {
  FaceView* view = state.views.find(id);
  if (!view || view->drag == 0) return;
  const bool resized = view->drag == kEventResizingType;
  view->drag = 0;
  make_event(state, resized ? kEventResizeType : kEventMoveType, id, 0,
             resized ? size_of(state, *view) : position_of(state, *view));
}

void window_close_requested(GtkState& state, uint32_t id) {
  // When the close event answers 0, the loop is asked to quit.
  if (make_event(state, kEventCloseType, id, 0, EventSnapshot{}) == 0) state.loop.post_quit();
}

// After focus comes in, the window's selected face is looked up again, because the focus handler
// may have closed the window. That face takes the keyboard focus if it has a view.
void window_focus(GtkState& state, uint32_t id, bool in) {
  make_event(state, in ? kEventFocusType : kEventUnfocusType, id, 0, EventSnapshot{});
  if (!in) return;
  const FaceView* window = state.views.find(id);
  if (!window) return;
  GcRoot<Cell> selected(object_field(view_face(*window), "selected"));
  if (FaceView* focused = face_view_of(state.views, *selected)) state.module->focus(*focused);
}

}  // namespace qel
