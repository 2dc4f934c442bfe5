// widget-signals.h: what a native widget reports, read back into its face and raised as the
// face's events:
// - a button's click: `click` (the face first becomes its window's selected face);
// - a toggle's or check's new state: data true, false or none, `change`; a radio's: data, `click`
//   (the engine's radio handler turns it into `change`);
// - a field's, area's or drop-down's text: the text facet, `change`; their selection: `select`;
// - a list's selection: `select` with picked the item (1-based); unless that answered `stop`, and
//   while the face's selected still differs, selected the item and `change`;
// - a slider: data the percent, `change`; a scroller: the line, page or track move (`steps`,
//   `selected`), data the position, `change`; a face's own bar: `scroll` with the key word and
//   picked the track position;
// - a tab panel: `select` before the switch (`stop` keeps the tab), then the new tab's page
//   shown (the others hidden), `change` and selected; a tab chosen from code goes the same way;
//   a page's place: its panel's offset and size;
// - a calendar's day: data the date, `change`;
// - paste into a field or area: the clipboard's text (nothing for another kind) at the caret, a
//   field's up to its first line break;
// - the rate timer: `time`;
// - a field or area taking the keyboard focus: it becomes its window's selected face, `focus`;
//   losing it: `unfocus`.
#pragma once

#include "gui/backend-gtk/gtk-state.h"

namespace qel {

// Answers 0 to stop what GTK would do next (a vetoed tab switch), else 1.
int widget_signal(GtkState& state, const WidgetEvent& event);

// A tab chosen from code (select-tab): as a click's switch goes, `select` first (`stop` keeps
// the tab), then the tab and its page shown, `change` and selected. The index counts from 0.
void select_tab(GtkState& state, uint32_t view, const Cell& face, int32_t index);

}  // namespace qel
