// fixed-metrics.cpp: text measures and text-box queries on the fixed font model.
#include "gui/backend-headless/fixed-metrics.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/float.h"
#include "datatypes/scalars/integer.h"
#include "runtime/text/string-core.h"
#include "evaluator/library-values.h"
#include "evaluator/object.h"
#include "gui/backend/planar.h"
#include "runtime/error-raise.h"

namespace qel {

namespace {

constexpr int32_t kDefaultPoints = 10;

struct FixedFont {
  double advance;
  double line_height;
};

// The face's font size: font/size when it is an integer of at least 1, else the system size.
FixedFont font_of(const Cell& face) {
  const Cell size = object_field(object_field(face, "font"), "size");
  int32_t points = cell_type(size) == Type::integer ? integer_value(size) : 0;
  if (points < 1) {
    const Cell system = system_field({"view", "fonts", "size"});
    points = cell_type(system) == Type::integer && integer_value(system) >= 1 ? integer_value(system) : kDefaultPoints;
  }
  return {7.0 * points / 10, 16.0 * points / 10};
}

// A line of the laid-out text: where it starts (0-based character) and how many it holds.
struct Line {
  size_t start;
  size_t length;
};

// The lines of the text: LF ends one; with a wrap width, a longer line is cut every `wrap`
// characters.
std::vector<Line> lay_out(const std::vector<uint32_t>& text, size_t wrap) {
  std::vector<Line> lines;
  size_t start = 0;
  for (size_t at = 0; at <= text.size(); ++at) {
    if (at < text.size() && text[at] != '\n') continue;
    size_t length = at - start;
    while (wrap > 0 && length > wrap) {
      lines.push_back({start, wrap});
      start += wrap;
      length -= wrap;
    }
    lines.push_back({start, length});
    start = at + 1;
  }
  return lines;
}

double longest(const std::vector<Line>& lines) {
  size_t most = 0;
  for (const Line& line : lines) most = std::max(most, line.length);
  return static_cast<double>(most);
}

Cell point(double x, double y) {
  Cell result;
  return *point2D_make_at(result, static_cast<float>(x), static_cast<float>(y));
}

// The wrap width in characters of a rich-text face: none without a size or with wrap? false.
size_t wrap_of(const Cell& face, const FixedFont& font) {
  const Cell wrap = object_field(object_field(face, "para"), "wrap?");
  if (cell_type(wrap) == Type::logic && wrap.w1 == 0) return 0;
  double width, height;
  if (!planar_coordinates(object_field(face, "size"), width, height)) return 0;
  return static_cast<size_t>(std::max(1.0, std::floor(width / font.advance)));
}

// The line holding a 0-based caret position: the one it lies inside, or ends, unless a wrapped
// line goes on from there.
size_t line_of_caret(const std::vector<Line>& lines, size_t caret) {
  for (size_t k = 0; k < lines.size(); ++k) {
    const Line& line = lines[k];
    const bool continues = k + 1 < lines.size() && lines[k + 1].start == caret;
    if (caret < line.start + line.length || (caret == line.start + line.length && !continues)) return k;
  }
  return lines.size() - 1;
}

// A point argument's coordinates; script invalid-arg for anything else.
void coordinates_of(const Cell& argument, double& x, double& y) {
  if (!planar_coordinates(argument, x, y)) raise_error(error_id("script", "invalid-arg"), argument);
}

// The caret position a point gives (1-based): on its line, the nearest caret, or with `under`
// the character it lies on.
Cell caret_at_point(const std::vector<Line>& lines, const FixedFont& font, const Cell& argument, bool under) {
  double x, y;
  coordinates_of(argument, x, y);
  const double row = std::clamp(std::floor(y / font.line_height), 0.0, static_cast<double>(lines.size() - 1));
  const Line& line = lines[static_cast<size_t>(row)];
  const double last = under ? std::max<double>(static_cast<double>(line.length) - 1, 0) : static_cast<double>(line.length);
  const double column = std::clamp(under ? std::floor(x / font.advance) : std::round(x / font.advance), 0.0, last);
  Cell result;
  return *integer_make_at(result, static_cast<int32_t>(line.start + static_cast<size_t>(column) + 1));
}

// The caret's top-left at a position (1-based, clamped to the text), or its lower end.
Cell caret_offset(const std::vector<Line>& lines, const FixedFont& font, size_t characters, const Cell& argument,
                  bool lower) {
  if (cell_type(argument) != Type::integer) raise_error(error_id("script", "invalid-arg"), argument);
  const size_t caret = static_cast<size_t>(std::clamp<int64_t>(integer_value(argument) - 1, 0, static_cast<int64_t>(characters)));
  const size_t row = line_of_caret(lines, caret);
  const double column = static_cast<double>(caret - lines[row].start);
  return point(column * font.advance, (static_cast<double>(row) + (lower ? 1 : 0)) * font.line_height);
}

}  // namespace

Cell fixed_text_size(const Cell& face, const Cell& text) {
  const FixedFont font = font_of(face);
  const std::vector<Line> lines = lay_out(text_code_points(string_text(text)), 0);
  return point(longest(lines) * font.advance, static_cast<double>(lines.size()) * font.line_height);
}

Cell fixed_text_box_metrics(const Cell& face, const Cell& text, const Cell& argument, int32_t query) {
  const FixedFont font = font_of(face);
  const std::vector<uint32_t> characters = text_code_points(string_text(text));
  const std::vector<Line> lines = lay_out(characters, wrap_of(face, font));
  Cell result;
  switch (query) {
    case 0: return caret_offset(lines, font, characters.size(), argument, false);
    case 6: return caret_offset(lines, font, characters.size(), argument, true);
    case 1: return caret_at_point(lines, font, argument, false);
    case 5: return caret_at_point(lines, font, argument, true);
    case 2: return *float_make_at(result, font.line_height);
    case 3: return point(longest(lines) * font.advance, static_cast<double>(lines.size()) * font.line_height);
    case 4: return *integer_make_at(result, static_cast<int32_t>(lines.size()));
    default: raise_error(error_id("script", "invalid-arg"), *integer_make_at(result, query));
  }
}

}  // namespace qel
