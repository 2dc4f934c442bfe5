// face-release.cpp: free-face's language side (face-release.h).
#include "gui/backend/face-release.h"

#include "datatypes/scalars/handle.h"
#include "datatypes/series/block-core.h"
#include "evaluator/object.h"
#include "gui/backend/event-snapshots.h"
#include "runtime/gc-root.h"
#include "runtime/language-thread.h"
#include "runtime/series.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// A state block's first cell; null when the state is no block or is empty.
const Cell* state_handle(const Cell& face) {
  const Cell state = object_field(face, "state");
  if (cell_type(state) != Type::block || block_length(state) <= 0) return nullptr;
  return block_cell_at(state, state.w1);
}

// Takes the face out of a font's or para's `parent` block (read from its head), by identity.
void unlink_from(const Cell& sub, const Cell& face) {
  const Cell parents = object_field(sub, "parent");
  if (cell_type(parents) != Type::block) return;
  for (int64_t at = 0; at < block_total_cells(parents);) {
    const Cell& item = *block_cell_at(parents, at);
    if (cell_type(item) == Type::object && item.w1 == face.w1)
      series_buffer_remove_bytes(parents.w2, static_cast<uint32_t>(at * sizeof(Cell)), sizeof(Cell));
    else
      ++at;
  }
}

bool is_window(const Cell& face) {
  const Cell type = object_field(face, "type");
  return cell_type(type) == Type::word && symbol_canonical(type.w2) == symbol_canonical(symbol_intern_cstring("window"));
}

}  // namespace

void free_face(const Cell& face, const ReleaseView& release_view) {
  check_stack_headroom();
  if (!state_handle(face)) return;
  unlink_from(object_field(face, "font"), face);
  unlink_from(object_field(face, "para"), face);
  const Cell pane = object_field(face, "pane");
  if (cell_type(pane) == Type::block)
    for (int64_t at = pane.w1; at < block_total_cells(pane); ++at) {
      GcRoot<Cell> child(*block_cell_at(pane, at));
      free_face(*child, release_view);
    }
  const Cell* handle = state_handle(face);
  if (handle && cell_type(*handle) == Type::handle && handle_class(*handle) == HandleClass::window) {
    view_going(handle_value(*handle), face);  // the events being handled keep it as their face or window
    release_view(face, handle_value(*handle));
  }
  Cell* selected = object_field_cell(face, "selected");
  if (selected && is_window(face)) *selected = make_cell(Type::none);
  *object_field_cell(face, "state") = make_cell(Type::none);
}

}  // namespace qel
