// platform-look.h: what every back end's start writes into system/view (the platform's version,
// the system font, the DPI, the scroll bar, the system colours, a calendar's least size, a tab
// panel's room and the frames widgets take around their texts), and
// the block of screens fetch-all-screens answers.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "runtime/cell.h"

namespace qel {

// One monitor: its rectangle in pixels and its scale factor (DPI / 96).
struct Monitor {
  int32_t x, y, width, height;
  double scale;
};

struct PlatformLook {
  std::string font;        // system/view/fonts/system
  int32_t font_size;       // system/view/fonts/size, points
  int32_t dpi;             // system/view/metrics/dpi
  int32_t scroller;        // a scroll bar's breadth, pixels
  std::array<uint8_t, 3> text, window, panel;  // the system colours
  // The least size a calendar shows every label in, logical pixels; 0 x 0 when the back end has
  // no such measure (its calendars take the style's size).
  std::array<int32_t, 2> calendar{0, 0};
  // A tab panel's room around its pages (left, right, top, bottom) and the width a tab takes beside
  // its title and the strip beside its tabs, logical pixels; all 0 when the back end has no such
  // measure (the layout's own metrics stand).
  std::array<int32_t, 4> tab_page_insets{0, 0, 0, 0};
  std::array<int32_t, 2> tab_strip{0, 0};
  // The room the widget of a face type takes around its text (left + right, top + bottom),
  // logical pixels, written as system/view/metrics/misc/TYPE-frame: a tight face of the type is
  // its text's size and that room. None for a back end whose faces take none.
  struct TextFrame {
    std::string type;
    std::array<int32_t, 2> room;
  };
  std::vector<TextFrame> text_frames;
};

// Writes the platform's version, build and product (the kernel's major.minor.0, its patch, 1)
// and the look into system/view.
void write_platform_look(const PlatformLook& look);

// The system's text colour of the look written last (black before any).
std::array<uint8_t, 3> system_text_colour();

// Per monitor four values in one block: offset, size (pixels), scale factor, monitor handle
// (handle! of class monitor holding the monitor's index + 1).
Cell screens_block(std::span<const Monitor> monitors);

// The handle of the monitor at the 0-based index.
Cell monitor_handle(size_t index);

}  // namespace qel
