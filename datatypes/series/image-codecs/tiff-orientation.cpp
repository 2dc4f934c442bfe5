// tiff-orientation.cpp: the eight orientations as a turn (rows become columns) and the mirrors
// of the turned image's axes.
#include "datatypes/series/image-codecs/tiff-orientation.h"

namespace qel {

namespace {

struct Turn {
  bool rows_are_columns;
  bool mirror_x;  // the turned image's first column is at the right
  bool mirror_y;  // its first row is at the bottom
};
constexpr Turn kTurns[] = {
    {false, false, false},  // (no orientation 0: read as 1)
    {false, false, false},  // 1: top-left
    {false, true, false},   // 2: top-right
    {false, true, true},    // 3: bottom-right
    {false, false, true},   // 4: bottom-left
    {true, false, false},   // 5: left-top, the first row the left column
    {true, true, false},    // 6: right-top, a quarter turn clockwise
    {true, true, true},     // 7: right-bottom
    {true, false, true},    // 8: left-bottom, a quarter turn counter-clockwise
};

const Turn& turn_of(uint16_t orientation) {
  return kTurns[orientation <= ORIENTATION_LEFTBOT ? orientation : ORIENTATION_TOPLEFT];
}

}  // namespace

bool tiff_turns_rows(uint16_t orientation) { return turn_of(orientation).rows_are_columns; }

TiffPlacement tiff_placement(uint16_t orientation, int64_t width, int64_t height) {
  const Turn& turn = turn_of(orientation);
  const int64_t turned_width = turn.rows_are_columns ? height : width;
  const int64_t turned_height = turn.rows_are_columns ? width : height;
  int64_t origin = 0, along_x = 1, along_y = turned_width;  // steps along the turned image's axes
  if (turn.mirror_x) {
    origin += turned_width - 1;
    along_x = -1;
  }
  if (turn.mirror_y) {
    origin += (turned_height - 1) * turned_width;
    along_y = -turned_width;
  }
  return turn.rows_are_columns ? TiffPlacement{origin, along_y, along_x} : TiffPlacement{origin, along_x, along_y};
}

}  // namespace qel
