// facet-change.h: the bookkeeping of a facet assignment that face!'s change handler hands to C++:
// the ownership of the series a facet holds, and the change bit with the update of a live face.
#pragma once

#include <span>

#include "runtime/cell.h"

namespace qel {

// The new value of the facet owned by [face word] (released from any owner first), the old one
// released; a block assigned again (same series) keeps its ownership; the facets font, para,
// edge, actors and extra own nothing.
void own_facet(const Cell& face, const Cell& word, const Cell& old_value, const Cell& new_value);

// A rich-text face's layout marked stale, and the facet's change bit (1 shifted left by its
// position) set in state/2 of a face that has a state. A live face with auto-sync? on is then brought up to date: one without a pane, queued
// changes or a window of its own goes to update-view at once, anything else answers true, for
// show. A rich-text face without a state goes to update-view (it measures text).
bool flag_facet(const Cell& face, const Cell& word);

// The rule face-changed follows for the facet a word names, as a word (quiet, geometry, pane,
// sub, text, data, selected); none for a facet without rules of its own or whose rule does not
// concern the face: text and data concern the faces whose text follows their data (field,
// text), selected the lists, a sub-object's link a face with a state.
Cell facet_kind(const Cell& face, const Cell& word);

// What face!'s change handler has left to do once the steps every facet takes are done: nothing,
// a show of the face, or the whole handler (`full`: nothing done yet). The whole handler is left
// for a trace, a facet with rules of its own (facet_kind), a replaced image, and reactions to
// check; an equal size or offset and the quiet facets need nothing; any other facet gets its
// ownership and its change bit here.
enum class FacetStep { done, show, full };
FacetStep common_facet_change(const Cell& face, const Cell& word, const Cell& old_value, const Cell& new_value);

// The object a handler's word is bound to (the face whose facet changed); none for a word bound
// to no object.
Cell facet_owner(const Cell& word);

// face!'s change handler: the common steps, then `show` of the face when they ask for it, or the
// whole handler (the library's face-changed, called with the face, the word and both values)
// when they leave it all to it.
void face_change(const Cell& face, const Cell& word, const Cell& old_value, const Cell& new_value);

// face!'s deep-change handler: on-face-deep-change* (deep-change.qel) told of the change with the
// face's state, as a change that is not forced; `change` is what an object's on-deep-change* is
// told (the face, the word, the target, the action, the new value, the index, the part).
void face_deep_change(std::span<const Cell, 7> change);

}  // namespace qel
