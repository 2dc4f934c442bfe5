// widget-data.h: a face's facets as the values a widget takes (items, fractions, check states,
// dates, selections), and the read-back: what a widget reports written into its face's facets
// (sync-text, sync-check, sync-slider, sync-scroll) without a change handler hearing of it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "gui/backend-gtk/gtk-module.h"
#include "gui/backend/list-data.h"
#include "runtime/cell.h"

namespace qel {

// The items of list data (a block or hash): its string-like values from its index, as UTF-8.
std::vector<std::string> list_items(const Cell& data);
// A text facet's UTF-8: a string-like value's text, else "". A part of it: `count` characters
// from position `from` of its series.
std::string facet_text(const Cell& text);
std::string facet_text_part(const Cell& text, int64_t from, int64_t count);
// A progress bar's or slider's data: an integer, float or percent clamped to 0-1; nullopt for
// anything else (the widget stays as it is).
std::optional<double> fraction_of(const Cell& data);
// A check's state from its data: true on, false off, none indeterminate for a tri-state check.
CheckState check_of(const Cell& data, bool tri_state);
// A 1-based selected index to a 0-based item, -1 when it is no integer of at least 1.
int32_t selected_item(const Cell& selected);
// A field's or area's selected facet for the characters [start, end) selected: the pair
// (start + 1, end), none when nothing is selected (a caret alone).
Cell selection_value(int32_t start, int32_t end);

// --- read-back: the facets written as the widget reports them, quietly
// The text facet holds the text: a string! (the face's own, linked to it as its owner).
void write_text(const Cell& face, const std::string& text);
void write_facet(const Cell& face, const char* facet, const Cell& value);
Cell check_value(CheckState check);

}  // namespace qel
