// facet-update.h: a change inside a face's series facet (on-change-facet), followed in place
// where GTK can: a list's items edited where they changed, faces entering a pane moved under it
// and stacked in pane order; anything else is the face's update-view.
#pragma once

#include "gui/backend-gtk/gtk-state.h"
#include "gui/backend/backend.h"

namespace qel {

void update_facet(GtkState& state, const FacetChange& change);

// update-scroller: a scroller object's fields on its parent face's bar (vertical? chooses
// which): position, page-size, min-size and max-size its adjustment, visible? whether it may show.
void update_scroller(GtkState& state, const Cell& scroller);

}  // namespace qel
