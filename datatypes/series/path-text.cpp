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

// The code points of a text value from its index, into `points`.
void read_code_points(const Cell& value, PathText& points) {
  visit_units(string_text(value), [&points](auto units) { points.assign(units.begin(), units.end()); });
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

// Adds a last "/" when the text has none (an empty text gets one).
void dirize(PathText& text) {
  if (text.empty() || text.back() != U'/') text += U'/';
}

// The working texts and segment lists of the path functions, kept from call to call so that a
// call allocates nothing but its results (neither function calls back into the language).
struct Scratch {
  PathText text, active, cleaned;
  std::vector<Segment> segments, kept;
};

Scratch& scratch() {
  static Scratch kept_between_calls;
  return kept_between_calls;
}

// --- clean-path -----------------------------------------------------------------------------------

// The pieces between the slashes, into `pieces`: n slashes give n + 1 pieces, empty ones included.
void split_at_slashes(Segment path, std::vector<Segment>& pieces) {
  pieces.clear();
  for (size_t start = 0;;) {
    const size_t slash = path.find(U'/', start);
    pieces.push_back(path.substr(start, slash == Segment::npos ? Segment::npos : slash - start));
    if (slash == Segment::npos) return;
    start = slash + 1;
  }
}

// The segments kept, into `kept`, once each "." and ".." has done its work.
void keep_segments(const std::vector<Segment>& segments, bool absolute, bool file, std::vector<Segment>& kept) {
  kept.clear();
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
}

// The dot segments of a path resolved onto the tail of `out`. A path that ended in "/", "." or
// ".." ends in "/" (the root and an empty result aside).
void append_resolved(PathText& out, Segment path, bool file, Scratch& work) {
  const bool absolute = !path.empty() && path.front() == U'/';
  if (absolute) path.remove_prefix(1);
  work.segments.clear();
  if (!path.empty()) split_at_slashes(path, work.segments);
  // a last "/" splits off an empty piece that only says the path is a directory
  bool directory = !path.empty() && path.back() == U'/';
  if (directory) work.segments.pop_back();
  if (!work.segments.empty() && (work.segments.back() == U"." || work.segments.back() == U"..")) directory = true;
  keep_segments(work.segments, absolute, file, work.kept);
  if (absolute) out += U'/';
  for (size_t i = 0; i < work.kept.size(); ++i) {
    out += work.kept[i];
    if (directory || i + 1 < work.kept.size()) out += U'/';
  }
}

// A file! taken from the active directory, into `out`: after leading slashes, each one past the
// first keeps one more leading segment of the directory (the place of a drive), so //x stands
// at the root of its first segment; without them the file is appended to the whole directory.
void absolute_file(Segment file, Segment active, PathText& out) {
  out.assign(active);
  dirize(out);
  const size_t slashes = std::min(file.find_first_not_of(U'/'), file.size());
  if (slashes > 0) {
    size_t mark = 1;
    for (size_t extra = slashes - 1; extra > 0; --extra) {
      const size_t found = out.find(U'/', mark);
      if (found != PathText::npos) mark = found + 1;
    }
    out.resize(mark);
  }
  out += file.substr(slashes);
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
  Scratch& work = scratch();
  PathText& text = work.text;
  read_code_points(value, text);
  if (type == Type::file && !only) {
    read_code_points(active_dir, work.active);
    absolute_file(text, work.active, work.cleaned);
    text.swap(work.cleaned);
  }
  if (dir) dirize(text);
  if (only) return text_value_of(type, text);
  const size_t kept = type == Type::url ? url_prefix_length(text) : 0;
  work.cleaned.assign(text, 0, kept);
  append_resolved(work.cleaned, Segment(text).substr(kept), type == Type::file, work);
  return text_value_of(type, work.cleaned);
}

// --- split-path -----------------------------------------------------------------------------------

namespace {

// The targets that are directories already and give no file name.
constexpr std::array<Segment, 5> kWholeDirectories = {U"/", U".", U"..", U"./", U"../"};

}  // namespace

Cell path_split(const Cell& target) {
  const Type type = cell_type(target);
  PathText& text = scratch().text;
  read_code_points(target, text);
  GcRoot<Cell> directory;
  GcRoot<Cell> name(make_cell(Type::none));
  if (std::find(kWholeDirectories.begin(), kWholeDirectories.end(), Segment(text)) != kWholeDirectories.end()) {
    dirize(text);
    *directory = text_value_of(type, text);
  } else {
    // the cut is after the last "/" that more text follows
    const size_t before = text.empty() || text.back() != U'/' ? text.size() : text.size() - 1;
    const size_t slash = before == 0 ? PathText::npos : text.rfind(U'/', before - 1);
    const size_t cut = slash == PathText::npos ? 0 : slash + 1;
    *directory = cut == 0 ? text_value_of(Type::file, U"./") : text_value_of(type, Segment(text).substr(0, cut));
    text.erase(0, cut);
    if (text == U"." || text == U"..") text += U'/';
    *name = text_value_of(Type::file, text);
  }
  const NodeId block = new_cell_series(2);
  *series_append_fresh_slot(block) = *directory;
  *series_append_fresh_slot(block) = *name;
  return make_cell(Type::block, 0, block);
}

}  // namespace qel
