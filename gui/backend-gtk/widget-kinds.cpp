// widget-kinds.cpp: face types to view kinds (widget-kinds.h).
#include "gui/backend-gtk/widget-kinds.h"

#include <utility>

#include "gui/backend-gtk/custom-classes.h"
#include "runtime/contexts.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// Each type word is matched through symbol_canonical. Entries are tried in order and the first
// match wins.
constexpr std::pair<const char*, ViewKind> kKinds[] = {
    {"window", ViewKind::window},       {"panel", ViewKind::panel},         {"base", ViewKind::base},
    {"rich-text", ViewKind::rich_text}, {"group-box", ViewKind::group_box}, {"button", ViewKind::button},
    {"toggle", ViewKind::toggle},       {"check", ViewKind::check},         {"radio", ViewKind::radio},
    {"field", ViewKind::field},         {"area", ViewKind::area},           {"text", ViewKind::text},
    {"text-list", ViewKind::text_list}, {"drop-down", ViewKind::drop_down}, {"drop-list", ViewKind::drop_list},
    {"progress", ViewKind::progress},   {"slider", ViewKind::slider},       {"scroller", ViewKind::scroller},
    {"tab-panel", ViewKind::tab_panel}, {"calendar", ViewKind::calendar},
    {"camera", ViewKind::camera}};

}  // namespace

// Types that are not words give nullopt. The built-in words are tried before the custom classes,
// so a custom class registered under a built-in name still gets the built-in kind.
std::optional<ViewKind> view_kind(const Cell& type) {
  if (!is_any_word(cell_type(type))) return std::nullopt;
  for (const auto& [word, kind] : kKinds)
    if (symbol_canonical(type.w2) == symbol_canonical(symbol_intern_cstring(word))) return kind;
  if (find_custom_class(type)) return ViewKind::custom;
  return std::nullopt;
}

// Five kinds count as containers here, and both self-drawn kinds are among them.
bool is_container(ViewKind kind) {
  return kind == ViewKind::window || kind == ViewKind::panel || kind == ViewKind::base || kind == ViewKind::rich_text ||
         kind == ViewKind::group_box;
}

bool is_self_drawn(ViewKind kind) { return kind == ViewKind::base || kind == ViewKind::rich_text; }

// Every kind named here also has an entry in the font colour table.
bool is_list(ViewKind kind) {
  return kind == ViewKind::text_list || kind == ViewKind::drop_down || kind == ViewKind::drop_list;
}

bool is_text_input(ViewKind kind) { return kind == ViewKind::field || kind == ViewKind::area; }

}  // namespace qel
