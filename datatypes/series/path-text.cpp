// path-text.cpp: clean-path and split-path over a path's code points.
#include "datatypes/series/path-text.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/gc-root.h"
#include "runtime/text/string-core.h"

namespace qel {

namespace {

using PathText = std::u32string;
using Segment = std::u32string_view;

// The code points of a text value from its index.
PathText code_points_of(const Cell& value) {
  PathText points;
  visit_units(string_text(value), [&points](auto units) { points.assign(units.begin(), units.end()); });
  return points;
}

// A new text value of the type holding the code points, in the narrowest unit they fit.
Cell text_value_of(Type type, Segment points) {
  unsigned unit = 1;
  for (char32_t c : points) unit = std::max(unit, unit_for_code_point(c));
  const NodeId node = new_text_series(static_cast<int64_t>(points.size()), unit);
  SeriesBuffer* buffer = series_buffer(node);
  uint8_t* at = buffer->head_address();
  for (char32_t c : points) {
    code_point_write(at, unit, c);
    at += unit;
  }
  buffer->tail = buffer->head + static_cast<uint32_t>(points.size() * unit);
  return string_value(node, 0, type);
}

// The text with a last "/" added when it has none (an empty text gets one).
PathText dirized(PathText text) {
  if (text.empty() || text.back() != U'/') text += U'/';
  return text;
}

// --- clean-path -----------------------------------------------------------------------------------

// The pieces between the slashes: n slashes give n + 1 pieces, empty ones included.
std::vector<Segment> split_at_slashes(Segment path) {
  std::vector<Segment> pieces;
  for (size_t start = 0;;) {
    const size_t slash = path.find(U'/', start);
    pieces.push_back(path.substr(start, slash == Segment::npos ? Segment::npos : slash - start));
    if (slash == Segment::npos) return pieces;
    start = slash + 1;
  }
}

// The segments kept once each "." and ".." has done its work.
std::vector<Segment> kept_segments(const std::vector<Segment>& segments, bool absolute, bool file) {
  std::vector<Segment> kept;
  for (Segment segment : segments) {
    if (segment == U".") continue;
    if (segment == U"..") {
      if (!kept.empty() && kept.back() != U"..")
        kept.pop_back();
      else if (!absolute)
        kept.push_back(segment);  // a relative path keeps the levels it climbs above itself
      continue;
    }
    if (!segment.empty() || !file) kept.push_back(segment);
  }
  return kept;
}

// The dot segments of a path resolved onto the tail of `out`. A path that ended in "/", "." or
// ".." ends in "/" (the root and an empty result aside).
void append_resolved(PathText& out, Segment path, bool file) {
  const bool absolute = !path.empty() && path.front() == U'/';
  if (absolute) path.remove_prefix(1);
  std::vector<Segment> segments = path.empty() ? std::vector<Segment>{} : split_at_slashes(path);
  // a last "/" splits off an empty piece that only says the path is a directory
  bool directory = !path.empty() && path.back() == U'/';
  if (directory) segments.pop_back();
  if (!segments.empty() && (segments.back() == U"." || segments.back() == U"..")) directory = true;
  const std::vector<Segment> kept = kept_segments(segments, absolute, file);
  if (absolute) out += U'/';
  for (size_t i = 0; i < kept.size(); ++i) {
    out += kept[i];
    if (directory || i + 1 < kept.size()) out += U'/';
  }
}

// A file! taken from the active directory: after leading slashes, each one past the first keeps
// one more leading segment of the directory (the place of a drive), so //x stands at the root
// of its first segment; without them the file is appended to the whole directory.
PathText absolute_file(Segment file, Segment active) {
  PathText base = dirized(PathText(active));
  const size_t slashes = std::min(file.find_first_not_of(U'/'), file.size());
  if (slashes == 0) return base + PathText(file);
  size_t mark = 1;
  for (size_t extra = slashes - 1; extra > 0; --extra) {
    const size_t found = base.find(U'/', mark);
    if (found != PathText::npos) mark = found + 1;
  }
  return base.substr(0, mark) + PathText(file.substr(slashes));
}

// The length of a url's scheme and authority: the text up to its first "/", and when "//"
// follows, on to the next "/" after it.
size_t url_prefix_length(Segment url) {
  size_t rest = std::min(url.find(U'/'), url.size());
  if (url.substr(rest, 2) == U"//") rest = std::min(url.find(U'/', rest + 2), url.size());
  return rest;
}

}  // namespace

Cell path_clean(const Cell& value, const Cell& active_dir, bool only, bool dir) {
  const Type type = cell_type(value);
  PathText text = code_points_of(value);
  if (type == Type::file && !only) text = absolute_file(text, code_points_of(active_dir));
  if (dir) text = dirized(std::move(text));
  if (only) return text_value_of(type, text);
  const size_t kept = type == Type::url ? url_prefix_length(text) : 0;
  PathText cleaned = text.substr(0, kept);
  append_resolved(cleaned, Segment(text).substr(kept), type == Type::file);
  return text_value_of(type, cleaned);
}

// --- split-path -----------------------------------------------------------------------------------

namespace {

// The targets that are directories already and give no file name.
constexpr std::array<Segment, 5> kWholeDirectories = {U"/", U".", U"..", U"./", U"../"};

}  // namespace

Cell path_split(const Cell& target) {
  const Type type = cell_type(target);
  const PathText text = code_points_of(target);
  GcRoot<Cell> directory;
  GcRoot<Cell> name(make_cell(Type::none));
  if (std::find(kWholeDirectories.begin(), kWholeDirectories.end(), Segment(text)) != kWholeDirectories.end()) {
    *directory = text_value_of(type, dirized(text));
  } else {
    // the cut is after the last "/" that more text follows
    const size_t before = text.empty() || text.back() != U'/' ? text.size() : text.size() - 1;
    const size_t slash = before == 0 ? PathText::npos : text.rfind(U'/', before - 1);
    PathText file = slash == PathText::npos ? text : text.substr(slash + 1);
    if (file == U"." || file == U"..") file += U'/';
    *directory = slash == PathText::npos ? text_value_of(Type::file, U"./") : text_value_of(type, Segment(text).substr(0, slash + 1));
    *name = text_value_of(Type::file, file);
  }
  const NodeId block = new_cell_series(2);
  *series_append_fresh_slot(block) = *directory;
  *series_append_fresh_slot(block) = *name;
  return make_cell(Type::block, 0, block);
}

}  // namespace qel
