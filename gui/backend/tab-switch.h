// tab-switch.h: a tab panel's switch to another tab, the same for every back end, whether a click
// or code chose the tab. The back end raises `select` first, with the new tab picked (`stop`
// keeps the tab); then the new tab's panel shows and the others hide, selected becomes the new
// tab, and `change` is raised with it: its actors read the new tab in selected as in picked.
#pragma once

#include <cstdint>
#include <functional>

#include "gui/backend/event-snapshots.h"
#include "runtime/cell.h"

namespace qel {

// The tab the selected facet chooses, kept within the tabs there are (the items of data) and
// written back when it was not: from 1; 0 when there are no tabs.
int32_t selected_tab_within(const Cell& tab_panel);

// A tab panel's `select` or `change` for the tab (from 1): picked holds it.
EventSnapshot picking_tab(int32_t tab);

// Shows or hides the back end's view of a page's panel.
using ShowPage = std::function<void(const Cell& panel, bool shown)>;
// Raises `change` on the tab panel; answers awake's answer as the back end reads it.
using RaiseChange = std::function<int(const EventSnapshot& snapshot)>;

// The switch to the tab at `index` (from 0) once `select` let it go on: each panel of the pane
// gets visible? (true for the tab's alone) and its page shown or hidden, selected becomes the
// tab, then `change`, whose answer this answers.
int switch_tab(const Cell& tab_panel, int32_t index, const ShowPage& show_page, const RaiseChange& raise_change);

}  // namespace qel
