// facet-apply.h: a face's changed facets written to its view, in one fixed order: offset, size,
// text, data, enabled?, visible?, selected, flags, draw, color, pane, rate, font, para, menu,
// image, options; the change bits are gui/backend/facet-bits.h's.
#pragma once

#include <cstdint>

#include "gui/backend-gtk/gtk-state.h"
#include "gui/backend/facet-bits.h"
#include "runtime/cell.h"

namespace qel {

// What a batch applies first for all its faces: where they are and whether they show.
inline constexpr uint32_t kGeometryChanges = kOffsetChanged | kSizeChanged | kVisibleChanged;

// Hears of each facet as it is applied (its change bit), in the order applied: a test's spy.
using FacetSpy = void (*)(uint32_t view, uint32_t bit);
void set_facet_spy(FacetSpy spy);

// update-view: the face's pending changes applied and cleared. When applying raises an error,
// the bits go back into the state, so nothing is lost, and the error goes on.
void update_face_view(GtkState& state, const Cell& face);
// update-views: a batch of faces: first where each is and whether it shows, then (their
// containers laid out once, in GTK's next pass) everything else of each.
void update_face_views(GtkState& state, const Cell& faces);

// What a view is given once it was made: the facets the widget shows, in the same order.
void init_view(GtkState& state, uint32_t view, const Cell& face);

// Sends the face's text to its view again.
void apply_text_of(GtkState& state, const Cell& face);

// Adds change bits to the face's pending ones (a face without a state has none).
void add_change_bits(const Cell& face, uint32_t bits);

// The value after the option's word (a word or set-word) in an options block; none when absent.
Cell option_value(const Cell& options, const char* name);

// The colour facet into a view spec: a tuple's red, green, blue and transparency (anything
// else leaves the spec without a colour).
void read_color(const Cell& color, ViewSpec& spec);

// Writes the face's selected facet to its view: the selection of a list, a text, a tab, a window.
void apply_selected_of(GtkState& state, FaceView& view, const Cell& face);

}  // namespace qel
