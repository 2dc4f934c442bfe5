// platform-look.cpp: the start values and the screens block of every back end.
#include "gui/backend/platform-look.h"

#include <sys/utsname.h>

#include <initializer_list>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/float.h"
#include "datatypes/scalars/handle.h"
#include "datatypes/scalars/integer.h"
#include "datatypes/scalars/tuple.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/map.h"
#include "evaluator/library-values.h"
#include "evaluator/system-values.h"
#include "loader/platform-info.h"
#include "runtime/contexts.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// Writes only when system_field_cell finds a cell for the path. Otherwise nothing is written.
void set_system_field(std::initializer_list<const char*> path, const Cell& value) {
  if (Cell* cell = system_field_cell(path)) *cell = value;
}

// The key becomes a global word before it is put into the map. When the path does not hold a map!,
// nothing is written.
void put_in_map(std::initializer_list<const char*> path, const char* key, const Cell& value) {
  const Cell map = system_field(path);
  if (cell_type(map) == Type::map) map_put(map, global_add_word(symbol_intern_cstring(key)), value, false);
}

Cell tuple_of(const std::array<uint8_t, 3>& bytes) {
  Cell tuple;
  return *tuple_make_at(tuple, bytes);
}

Cell integer_of(int32_t value) {
  Cell cell;
  return *integer_make_at(cell, value);
}

// The last look written: its text colour is what a face's text is painted in without a font colour.
std::array<uint8_t, 3> written_text_colour{0, 0, 0};

}  // namespace

std::array<uint8_t, 3> system_text_colour() { return written_text_colour; }

void write_platform_look(const PlatformLook& look) {
  // Stored first, so system_text_colour answers this look's text colour from here on.
  written_text_colour = look.text;
  utsname names{};
  ::uname(&names);
  // kernel_version reads the release string into three numbers. The first two become version
  // major.minor.0 as a byte tuple, and the third becomes build.
  const std::array<int32_t, 3> kernel = kernel_version(names.release);
  set_system_field({"view", "platform", "version"},
                   tuple_of({static_cast<uint8_t>(kernel[0]), static_cast<uint8_t>(kernel[1]), 0}));
  set_system_field({"view", "platform", "build"}, integer_of(kernel[2]));
  // Product is written as 1 on every back end.
  set_system_field({"view", "platform", "product"}, integer_of(1));
  set_system_field({"view", "fonts", "system"}, text_of(look.font));
  set_system_field({"view", "fonts", "size"}, integer_of(look.font_size));
  set_system_field({"view", "metrics", "dpi"}, integer_of(look.dpi));
  Cell scroller;
  // The scroll bar's breadth serves as both coordinates, so a scroller of 15 is written as the
  // pair 15 by 15.
  put_in_map({"view", "metrics", "misc"}, "scroller", *pair_make_at(scroller, look.scroller, look.scroller));
  // A calendar width of 0 means the back end has no measure, and the calendar key is then left as
  // it stands.
  if (look.calendar[0] > 0) {
    Cell calendar;
    put_in_map({"view", "metrics", "misc"}, "calendar", *pair_make_at(calendar, look.calendar[0], look.calendar[1]));
  }
  // The top inset stands for the whole tab measure: when it is 0, neither tab-panel paddings nor
  // tab-strip are written. The block holds two pairs, left and right, then top and bottom.
  if (look.tab_page_insets[2] > 0) {
    Cell insets;
    block_make_at(insets, 2);
    pair_make_at(*block_append_fresh_slot(insets), look.tab_page_insets[0], look.tab_page_insets[1]);
    pair_make_at(*block_append_fresh_slot(insets), look.tab_page_insets[2], look.tab_page_insets[3]);
    put_in_map({"view", "metrics", "paddings"}, "tab-panel", insets);
    Cell strip;
    put_in_map({"view", "metrics", "misc"}, "tab-strip", *pair_make_at(strip, look.tab_strip[0], look.tab_strip[1]));
  }
  // Each frame becomes its type with -frame appended: type field gives the key field-frame,
  // holding left plus right and top plus bottom.
  for (const PlatformLook::TextFrame& frame : look.text_frames) {
    Cell room;
    put_in_map({"view", "metrics", "misc"}, (frame.type + "-frame").c_str(),
               *pair_make_at(room, frame.room[0], frame.room[1]));
  }
  put_in_map({"view", "metrics", "colors"}, "text", tuple_of(look.text));
  put_in_map({"view", "metrics", "colors"}, "window", tuple_of(look.window));
  put_in_map({"view", "metrics", "colors"}, "panel", tuple_of(look.panel));
}

Cell screens_block(std::span<const Monitor> monitors) {
  Cell screens;
  // Room for four values per monitor is made up front.
  block_make_at(screens, 4 * static_cast<int64_t>(monitors.size()));
  for (size_t k = 0; k < monitors.size(); ++k) {
    const Monitor& m = monitors[k];
    pair_make_at(*block_append_fresh_slot(screens), m.x, m.y);
    pair_make_at(*block_append_fresh_slot(screens), m.width, m.height);
    float_make_at(*block_append_fresh_slot(screens), m.scale);
    *block_append_fresh_slot(screens) = monitor_handle(k);
  }
  return screens;
}

// Handles count from 1, so the monitor at index 0 holds handle 1.
Cell monitor_handle(size_t index) {
  Cell handle;
  return *handle_make_at(handle, static_cast<uint32_t>(index + 1), HandleClass::monitor);
}

}  // namespace qel
