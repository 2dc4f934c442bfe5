// input-method.h: keys of a face with an input method (options [caret: face]), as the method
// filtered them, and what the method said meanwhile.
//
// A key the method did not take goes on as any key. One it took: a press gives key-down unless a
// composition is under way or starts with it; the method's commits become `key` events, one per
// character, unless key-down answered stop; a release gives nothing (no key-up). The start and
// end of a composition set and clear `ime-composing`; each change of the composition raises
// `ime`, picked the text being composed, "" once it ends.
#pragma once

#include <vector>

#include "gui/backend-gtk/gtk-state.h"

namespace qel {

int input_method_key(GtkState& state, const ImeKey& key);

// What the method said outside a key (a reset, the focus lost).
void input_method_signals(GtkState& state, uint32_t view, const std::vector<ImeSignal>& signals);

// Whether the face's options give it a caret face (options [caret: face]).
bool has_caret_face(const Cell& face);

// The view of the caret face of a view's face (its options' `caret`); null when it has none.
const FaceView* caret_of(GtkState& state, uint32_t view);

}  // namespace qel
