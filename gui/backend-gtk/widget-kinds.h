// widget-kinds.h: what a face's view is made of on GTK, by its type word.
#pragma once

#include <optional>

#include "gui/backend-gtk/gtk-module.h"
#include "runtime/cell.h"

namespace qel {

// The view kind of a face type (a word); a registered custom type is ViewKind::custom; nullopt
// for a type GTK has no view for.
std::optional<ViewKind> view_kind(const Cell& type);

// Kinds whose view is a container of the module's own (children go into it).
bool is_container(ViewKind kind);
// Kinds whose view paints itself (base, rich-text): their text and data are drawn, not set.
bool is_self_drawn(ViewKind kind);
// The list kinds: text-list, drop-down, drop-list.
bool is_list(ViewKind kind);
// The kinds of text a user types: field, area.
bool is_text_input(ViewKind kind);

}  // namespace qel
