// tab-switch.cpp: a tab panel's switch to another tab (tab-switch.h).
#include "gui/backend/tab-switch.h"

#include <algorithm>

#include "datatypes/scalars/integer.h"
#include "datatypes/scalars/logic.h"
#include "datatypes/series/block-core.h"
#include "evaluator/object.h"
#include "gui/backend/list-data.h"
#include "runtime/gc-root.h"

namespace qel {

namespace {

// Facets the switch writes as the widget shows them: quietly, no change handler hears of it.
void write_quietly(const Cell& face, const char* facet, const Cell& value) {
  // A facet the face lacks is passed over without error.
  if (Cell* slot = object_field_cell(face, facet)) *slot = value;
}

}  // namespace

int32_t selected_tab_within(const Cell& tab_panel) {
  const int32_t tabs = list_item_count(object_field(tab_panel, "data"));
  // With no tab items, selected is left untouched and 0 is answered.
  if (tabs == 0) return 0;
  const Cell selected = object_field(tab_panel, "selected");
  // A non-integer selected counts as 1, and an integer is clamped into 1 to tabs. With 3 tabs, 7
  // gives 3 and -2 gives 1.
  const int32_t wanted = cell_type(selected) == Type::integer ? std::clamp(integer_value(selected), 1, tabs) : 1;
  // Writes back only when the facet differs from the answer, so a selected value already in range
  // stays as it is.
  if (cell_type(selected) != Type::integer || integer_value(selected) != wanted) {
    Cell clamped;
    write_quietly(tab_panel, "selected", *integer_make_at(clamped, wanted));
  }
  return wanted;
}

EventSnapshot picking_tab(int32_t tab) {
  EventSnapshot snapshot;
  snapshot.picked = EventSnapshot::Picked::integer;
  snapshot.picked_integer = tab;
  return snapshot;
}

int switch_tab(const Cell& tab_panel, int32_t index, const ShowPage& show_page, const RaiseChange& raise_change) {
  // The panel is rooted for the whole switch, across both callbacks.
  GcRoot<Cell> face(tab_panel);
  const Cell pane = object_field(*face, "pane");
  // A pane that is not a block skips straight to writing selected and raising change.
  if (cell_type(pane) == Type::block)
    for (int64_t at = pane.w1; at < block_total_cells(pane); ++at)
      if (const Cell& panel = *block_cell_at(pane, at); cell_type(panel) == Type::object) {
        // The index is matched against the value's offset from the pane's index, counted over all
        // values, objects or not. For a pane holding two objects, index 1 shows the second alone.
        const bool shown = at - pane.w1 == index;
        Cell visible;
        write_quietly(panel, "visible?", *logic_make_at(visible, shown));
        show_page(panel, shown);
      }
  Cell tab;
  // selected counts from 1 while index counts from 0. It is written before change is raised, so
  // actors read the new tab there.
  write_quietly(*face, "selected", *integer_make_at(tab, index + 1));
  return raise_change(picking_tab(index + 1));
}

}  // namespace qel
