// facet-update.h: a change inside a face's series facet (on-change-facet), followed in place
// where GTK can: a list's items edited where they changed, faces entering a pane moved under it
// and stacked in pane order; anything else is the face's update-view.
#pragma once

#include "gui/backend-gtk/gtk-state.h"
#include "gui/backend/backend.h"

namespace qel {

void update_facet(GtkState& state, const FacetChange& change);

}  // namespace qel
