// menus.cpp: menu blocks as native menus (menus.h).
#include "gui/backend-gtk/menus.h"

#include <algorithm>
#include <vector>

#include "datatypes/series/block-core.h"
#include "datatypes/series/string-convert.h"
#include "evaluator/object.h"
#include "gui/backend-gtk/os-events.h"
#include "gui/backend/event.h"
#include "runtime/gc-root.h"
#include "runtime/language-thread.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// Compares canonical symbols, so any word whose canonical symbol matches the one interned for
// `name` counts.
bool is_word_named(const Cell& value, const char* name) {
  return cell_type(value) == Type::word && symbol_canonical(value.w2) == symbol_canonical(symbol_intern_cstring(name));
}

// build-menu: the entries of a block; `building` holds the blocks being read, outermost first.
std::vector<MenuEntry> build_menu(const Cell& block, std::vector<NodeId>& building) {
  // Recursion depth follows the nesting of submenu blocks, so the stack is checked on every level.
  check_stack_headroom();
  building.push_back(block.w2);
  std::vector<MenuEntry> entries;
  const int64_t end = block_total_cells(block);
  // Reading starts at the block's own position (w1), not its head, and runs to the series' end.
  for (int64_t at = block.w1; at < end; ++at) {
    const Cell& item = *block_cell_at(block, at);
    if (is_word_named(item, "---")) {
      entries.push_back({.separator = true});
      continue;
    }
    if (cell_type(item) != Type::string) continue;
    MenuEntry entry{.text = string_to_well_formed_utf8(item)};
    const Cell* next = at + 1 < end ? block_cell_at(block, at + 1) : nullptr;
    if (next && cell_type(*next) == Type::block) {
      // The block is consumed with its string; a string followed by neither a block nor a word
      // becomes an item with no word.
      ++at;
      entry.submenu = true;
      // Only blocks on the current path are skipped: a block that holds itself gives an item
      // marked as a submenu with no entries, while the same block under two sibling items is built
      // twice.
      if (std::find(building.begin(), building.end(), next->w2) == building.end()) entry.entries = build_menu(*next, building);
    } else if (next && cell_type(*next) == Type::word) {
      ++at;
      entry.word = next->w2;
    }
    entries.push_back(std::move(entry));
  }
  // Popping here keeps `building` to ancestors only.
  building.pop_back();
  return entries;
}

std::vector<MenuEntry> menu_of(const Cell& menu) {
  std::vector<NodeId> building;
  return cell_type(menu) == Type::block ? build_menu(menu, building) : std::vector<MenuEntry>{};
}

bool starts_with_popup(const Cell& menu) {
  return cell_type(menu) == Type::block && block_length(menu) > 0 && is_word_named(*block_cell_at(menu, menu.w1), "popup");
}

}  // namespace

void apply_window_menu(GtkState& state, FaceView& window, const Cell& face, MenuBarFit fit) {
  const Cell menu = object_field(face, "menu");
  // A menu starting with `popup` is for the context menu, so the bar gets an empty list.
  state.module->set_menu_bar(window, starts_with_popup(menu) ? std::vector<MenuEntry>{} : menu_of(menu), fit);
}

bool show_context_menu(GtkState& state, uint32_t id) {
  FaceView* view = state.views.find(id);
  if (!view) return false;
  const Cell menu = object_field(view_face(*view), "menu");
  // Faces other than windows pop up any menu block.
  if (view->kind == ViewKind::window && !starts_with_popup(menu)) return false;
  const std::vector<MenuEntry> entries = menu_of(menu);
  if (entries.empty()) return false;
  state.module->popup_menu(*view, entries);
  return true;
}

void menu_picked(GtkState& state, uint32_t view, uint32_t word) {
  EventSnapshot snapshot;
  // Word 0 stands for an item with no word.
  snapshot.picked = word ? EventSnapshot::Picked::word : EventSnapshot::Picked::none;
  snapshot.picked_integer = word;
  make_event(state, kEventMenuType, view, 0, snapshot);
}

}  // namespace qel
