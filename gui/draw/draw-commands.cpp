// draw-commands.cpp: the command table of the draw dialect: each row reads its command's
// arguments and performs it.
#include "gui/draw/draw-commands.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "datatypes/series/block-core.h"
#include "gui/draw/curves.h"
#include "gui/draw/draw-walk.h"
#include "gui/draw/image-blit.h"
#include "gui/draw/line-style.h"
#include "gui/draw/primitives.h"
#include "gui/draw/shadows.h"
#include "gui/draw/shapes.h"
#include "gui/draw/state-stack.h"
#include "gui/draw/transforms.h"
#include "gui/text/draw-text.h"
#include "gui/text/text-box-layout.h"
#include "gui/text/text-format.h"

namespace qel {

namespace {

// --- Figures --------------------------------------------------------------------------------------

int64_t command_box(DrawWalk& walk, int64_t keyword) {
  // `box` takes two corner points and then an optional radius. The radius is 0 when the cell after
  // the second point is not a number, and that cell is left for the next command. So `box 0x0
  // 10x10 5` returns keyword + 4, and `box 0x0 10x10 pen red` returns keyword + 3.
  const DrawPoint a = walk.point(keyword + 1), b = walk.point(keyword + 2);
  int64_t next = keyword + 3;
  const double radius = walk.number_at(next) ? walk.number(next++) : 0;
  draw_box(walk.context(), a, b, radius);
  return next;
}

int64_t command_line(DrawWalk& walk, int64_t keyword) {
  const std::span<const Cell> points = walk.points(keyword + 1, 2);
  draw_line(walk.context(), points);
  return keyword + 1 + int64_t(points.size());
}

int64_t command_triangle(DrawWalk& walk, int64_t keyword) {
  // At least three points are needed, but only three are drawn. A fourth point is left at keyword
  // + 4, and the walk refuses it because it is not a word.
  draw_polygon(walk.context(), walk.points(keyword + 1, 3).first(3));
  return keyword + 4;
}

int64_t command_polygon(DrawWalk& walk, int64_t keyword) {
  // A polygon takes every consecutive point, with at least three.
  const std::span<const Cell> points = walk.points(keyword + 1, 3);
  draw_polygon(walk.context(), points);
  return keyword + 1 + int64_t(points.size());
}

int64_t command_circle(DrawWalk& walk, int64_t keyword) {
  const DrawPoint centre = walk.point(keyword + 1);
  const double rx = walk.number(keyword + 2);
  int64_t next = keyword + 3;
  // The vertical radius defaults to the horizontal one.
  const double ry = walk.number_at(next) ? walk.number(next++) : rx;
  // The centre and radii become the ellipse's bounding box: centre 10x10 with radius 4 gives x 6,
  // y 6, width 8, height 8.
  draw_ellipse_box(walk.context(), centre.x - rx, centre.y - ry, 2 * rx, 2 * ry);
  return next;
}

int64_t command_ellipse(DrawWalk& walk, int64_t keyword) {
  // Unlike `circle`, `ellipse` takes its upper-left corner and its size, not a centre.
  const DrawPoint corner = walk.point(keyword + 1), size = walk.point(keyword + 2);
  draw_ellipse_box(walk.context(), corner.x, corner.y, size.x, size.y);
  return keyword + 3;
}

// --- Line style -------------------------------------------------------------------------------------

int64_t command_line_width(DrawWalk& walk, int64_t keyword) {
  const double width = walk.number(keyword + 1);
  // `!(width >= 0)` refuses NaN as well as negatives, and `isfinite` refuses infinity, so only
  // finite widths of 0 or more are kept.
  if (!(width >= 0) || !std::isfinite(width)) walk.fail(keyword + 1);
  set_line_width(walk.context(), width);
  return keyword + 2;
}

// A word the command needs; its meaning falls back to the default for other words.
DrawWord needed_word(DrawWalk& walk, int64_t at) {
  // The word is only checked to be a word here; the caller maps unknown words to a default, so any
  // word passes.
  if (!walk.type_at(at, Type::word)) walk.fail(at);
  return walk.word_at(at);
}

// Joins and caps by word; other words mean the defaults (miter, flat).
constexpr std::pair<DrawWord, cairo_line_join_t> kJoins[] = {{DrawWord::miter, CAIRO_LINE_JOIN_MITER},
                                                             {DrawWord::miter_bevel, CAIRO_LINE_JOIN_MITER},
                                                             {DrawWord::round, CAIRO_LINE_JOIN_ROUND},
                                                             {DrawWord::bevel, CAIRO_LINE_JOIN_BEVEL}};
constexpr std::pair<DrawWord, cairo_line_cap_t> kCaps[] = {{DrawWord::flat, CAIRO_LINE_CAP_BUTT},
                                                           {DrawWord::square, CAIRO_LINE_CAP_SQUARE},
                                                           {DrawWord::round, CAIRO_LINE_CAP_ROUND}};

int64_t command_line_join(DrawWalk& walk, int64_t keyword) {
  const DrawWord word = needed_word(walk, keyword + 1);
  // An unlisted word such as `line-join foo` is not an error and sets a miter join.
  set_line_join(walk.context(), word_meaning<cairo_line_join_t>(word, kJoins).value_or(CAIRO_LINE_JOIN_MITER));
  return keyword + 2;
}

int64_t command_line_cap(DrawWalk& walk, int64_t keyword) {
  const DrawWord word = needed_word(walk, keyword + 1);
  set_line_cap(walk.context(), word_meaning<cairo_line_cap_t>(word, kCaps).value_or(CAIRO_LINE_CAP_BUTT));
  return keyword + 2;
}

int64_t command_line_pattern(DrawWalk& walk, int64_t keyword) {
  std::vector<double> dashes;
  int64_t next = keyword + 1;
  // Dash lengths are read while the cells are integers, so `line-pattern` with no integers after
  // it sets an empty list, which is a solid line.
  for (; walk.type_at(next, Type::integer); ++next) {
    const int32_t length = walk.integer(next);
    // A negative length fails at its own position; zero is accepted.
    if (length < 0) walk.fail(next);
    dashes.push_back(length);
  }
  set_line_pattern(walk.context(), std::move(dashes));
  return next;
}

int64_t command_anti_alias(DrawWalk& walk, int64_t keyword) {
  // Any word other than `off` turns anti-aliasing on.
  set_anti_alias(walk.context(), needed_word(walk, keyword + 1) != DrawWord::off);
  return keyword + 2;
}

// `pen` and `fill-pen` share one argument reader, told apart by the fill flag.
int64_t command_pen(DrawWalk& walk, int64_t keyword) { return interpret_pen_spec(walk, keyword, false); }
int64_t command_fill_pen(DrawWalk& walk, int64_t keyword) { return interpret_pen_spec(walk, keyword, true); }

// --- Transformations, state and clips ---------------------------------------------------------------

// [target]: a lit-word after a transformation's keyword must be 'pen or 'fill-pen.
int64_t read_target(DrawWalk& walk, int64_t at, TransformTarget& target) {
  // Without a lit-word the target is the drawing and nothing is consumed, so the caller reads its
  // arguments from `at`.
  target = TransformTarget::drawing;
  if (!walk.type_at(at, Type::lit_word)) return at;
  // The lit-word's symbol, kept in `w2`, is matched against the dialect's words; any lit-word
  // other than 'pen or 'fill-pen fails at its position.
  switch (draw_word_of_symbol(walk.cell(at).w2)) {
    case DrawWord::pen:
      target = TransformTarget::pen;
      break;
    case DrawWord::fill_pen:
      target = TransformTarget::fill;
      break;
    default:
      walk.fail(at);
  }
  return at + 1;
}

// The block at the position drawn with the state saved around it, after `prepare`.
template <class Prepare>
void draw_saved(DrawWalk& walk, int64_t at, Prepare prepare) {
  const Cell block = walk.cell(at);
  // The state is saved before `prepare` runs, so the transform or clip it applies holds only while
  // the nested block is drawn and is undone when `saved` goes out of scope.
  DrawStatePush saved(walk.context());
  prepare();
  interpret_draw_block(walk.context(), block);
}

// Applies the transformation, to a trailing block only when one follows.
int64_t transform_then(DrawWalk& walk, int64_t at, TransformTarget target, const Matrix& operation) {
  // Without a trailing block, the transform stays in force for the rest of the enclosing block.
  // With one, it applies only inside that block.
  if (!walk.type_at(at, Type::block)) {
    apply_transform(walk.context(), target, operation);
    return at;
  }
  draw_saved(walk, at, [&] { apply_transform(walk.context(), target, operation); });
  return at + 1;
}

// An optional centre point, 0x0 when absent.
DrawPoint optional_centre(DrawWalk& walk, int64_t& at) { return walk.point_at(at) ? walk.point(at++) : DrawPoint{}; }

int64_t command_rotate(DrawWalk& walk, int64_t keyword) {
  TransformTarget target;
  int64_t next = read_target(walk, keyword + 1, target);
  const double angle = walk.number(next++);
  const DrawPoint centre = optional_centre(walk, next);
  return transform_then(walk, next, target, matrix_rotate(angle, centre));
}

int64_t command_scale(DrawWalk& walk, int64_t keyword) {
  TransformTarget target;
  int64_t next = read_target(walk, keyword + 1, target);
  // A scale also accepts a percent!, which is read as its fraction.
  const double sx = walk.scale(next), sy = walk.scale(next + 1);
  next += 2;
  const DrawPoint centre = optional_centre(walk, next);
  return transform_then(walk, next, target, matrix_scale(sx, sy, centre));
}

int64_t command_translate(DrawWalk& walk, int64_t keyword) {
  TransformTarget target;
  int64_t next = read_target(walk, keyword + 1, target);
  const DrawPoint offset = walk.point(next++);
  return transform_then(walk, next, target, matrix_translate(offset.x, offset.y));
}

int64_t command_skew(DrawWalk& walk, int64_t keyword) {
  TransformTarget target;
  int64_t next = read_target(walk, keyword + 1, target);
  const double ax = walk.number(next++);
  // The vertical skew angle is optional and defaults to 0.
  const double ay = walk.number_at(next) ? walk.number(next++) : 0;
  const DrawPoint centre = optional_centre(walk, next);
  return transform_then(walk, next, target, matrix_skew(ax, ay, centre));
}

// Rotation, then scaling about the same centre, then translation, each put in front: the
// translation acts on the coordinates first.
int64_t command_transform(DrawWalk& walk, int64_t keyword) {
  TransformTarget target;
  int64_t next = read_target(walk, keyword + 1, target);
  // Unlike `rotate`, `scale` and `skew`, the optional centre here comes before the angle. The rest
  // sit at fixed offsets: angle, sx, sy, then the offset point.
  const DrawPoint centre = optional_centre(walk, next);
  const double angle = walk.number(next);
  const double sx = walk.scale(next + 1), sy = walk.scale(next + 2);
  const DrawPoint offset = walk.point(next + 3);
  const Matrix operation =
      matrix_then(matrix_then(matrix_translate(offset.x, offset.y), matrix_scale(sx, sy, centre)), matrix_rotate(angle, centre));
  return transform_then(walk, next + 4, target, operation);
}

int64_t command_matrix(DrawWalk& walk, int64_t keyword) {
  TransformTarget target;
  const int64_t at = read_target(walk, keyword + 1, target);
  // `matrix` needs a literal block right after the keyword or target; no trailing drawing block is
  // read.
  if (!walk.type_at(at, Type::block)) walk.fail(at);
  const Cell& values = walk.cell(at);
  double numbers[6];
  // Failures about the contents point at `at - 1`, the keyword or the 'pen or 'fill-pen before the
  // block, rather than at the block itself.
  if (block_length(values) != 6) walk.fail(at - 1);
  for (int k = 0; k < 6; ++k) {
    // A block's values start at its own index `w1`, so element k is at `w1 + k`.
    const Cell& value = *block_cell_at(values, values.w1 + k);
    if (!is_number(value)) walk.fail(at - 1);
    numbers[k] = number_of(value);
  }
  apply_transform(walk.context(), target, matrix_from_values(numbers));
  return at + 1;
}

int64_t command_reset_matrix(DrawWalk& walk, int64_t keyword) {
  TransformTarget target;
  const int64_t next = read_target(walk, keyword + 1, target);
  reset_matrix(walk.context(), target);
  return next;
}

int64_t command_invert_matrix(DrawWalk& walk, int64_t keyword) {
  TransformTarget target;
  const int64_t next = read_target(walk, keyword + 1, target);
  invert_matrix(walk.context(), target);
  return next;
}

int64_t command_push(DrawWalk& walk, int64_t keyword) {
  // `push` needs a block; it is drawn with the state saved and nothing applied first.
  if (!walk.type_at(keyword + 1, Type::block)) walk.fail(keyword + 1);
  draw_saved(walk, keyword + 1, [] {});
  return keyword + 2;
}

// The clip modes; every clip intersects.
constexpr DrawWord kClipModes[] = {DrawWord::replace, DrawWord::intersect, DrawWord::union_, DrawWord::xor_, DrawWord::exclude};

// A rectangle, or a shape block (whose path the clip takes); then a mode word, which every clip
// takes as an intersection; then the block the clip holds for.
int64_t command_clip(DrawWalk& walk, int64_t keyword) {
  int64_t next = keyword + 1;
  // A block in first place means a shape clip; otherwise two corner points are required.
  const bool by_shape = walk.type_at(next, Type::block);
  Cell shape;
  DrawPoint a, b;
  if (by_shape) {
    shape = walk.cell(next++);
  } else {
    a = walk.point(next);
    b = walk.point(next + 1);
    next += 2;
  }
  // Any of the five mode words is skipped and has no effect, so `clip 0x0 10x10 xor [...]` clips
  // the same as `clip 0x0 10x10 [...]`.
  if (std::ranges::find(kClipModes, walk.word_at(next)) != std::end(kClipModes)) ++next;
  // The lambda captures by reference, so it reads `shape`, `a` and `b` as set above, whether it
  // runs now or inside `draw_saved`.
  auto clip = [&] {
    if (by_shape)
      clip_shape(walk.context(), shape);
    else
      clip_rectangle(walk.context(), a, b);
  };
  // Without a trailing block, the clip stays for the rest of the enclosing block.
  if (!walk.type_at(next, Type::block)) {
    clip();
    return next;
  }
  draw_saved(walk, next, clip);
  return next + 1;
}

// --- Curves, images, shadows, shapes and text ----------------------------------------------------------

// After the last point: the word `closed`, when it follows.
bool optional_closed(DrawWalk& walk, int64_t at) { return walk.word_at(at) == DrawWord::closed; }

int64_t command_arc(DrawWalk& walk, int64_t keyword) {
  const DrawPoint centre = walk.point(keyword + 1), radii = walk.point(keyword + 2);
  const double begin = walk.number(keyword + 3), sweep = walk.number(keyword + 4);
  // `closed` is looked for right after the sweep, and is consumed only when it is there.
  const bool closed = optional_closed(walk, keyword + 5);
  draw_arc(walk.context(), centre, radii, begin, sweep, closed);
  return keyword + 5 + (closed ? 1 : 0);
}

// Three points or four; a fifth is left for what follows.
int64_t command_curve(DrawWalk& walk, int64_t keyword) {
  // `points` already guarantees three points, so only the cell at keyword + 4 decides between a
  // quadratic and a cubic curve. Three points return keyword + 4 and four return keyword + 5.
  const std::span<const Cell> points = walk.points(keyword + 1, 3).first(walk.point_at(keyword + 4) ? 4 : 3);
  draw_curve(walk.context(), points);
  return keyword + 1 + int64_t(points.size());
}

int64_t command_spline(DrawWalk& walk, int64_t keyword) {
  // A spline takes all consecutive points, with at least two, and then checks for `closed` right
  // after the last one.
  const std::span<const Cell> points = walk.points(keyword + 1, 2);
  const int64_t after = keyword + 1 + int64_t(points.size());
  const bool closed = optional_closed(walk, after);
  draw_spline(walk.context(), points, closed);
  return after + (closed ? 1 : 0);
}

// The most corner points an image takes; further points stay for the walk.
constexpr int64_t kMostImagePoints = 4;

// image [points] [colour] [border | crop offset size]: up to four points (a fifth is left for
// what follows); a colour word holding something else is left too. The key colour and `border`
// are taken and not used.
int64_t command_image(DrawWalk& walk, int64_t keyword) {
  // The image may be given directly or through a word that holds one; anything else fails at the
  // argument.
  const Cell* image = walk.value_of_type(keyword + 1, Type::image);
  if (!image) walk.fail(keyword + 1);
  const NodeId record = image->w2;
  // A minimum of 0 makes points optional, and the count is capped at four. With six points, four
  // are drawn and the return points at the fifth.
  const std::span<const Cell> points = walk.points(keyword + 2, 0).first(
      size_t(std::min(walk.points_from(keyword + 2), kMostImagePoints)));
  int64_t next = keyword + 2 + int64_t(points.size());
  // A colour is optional. A word that holds something other than a colour is not consumed.
  if (walk.colour_at(next)) ++next;
  std::optional<ImageCrop> crop;
  if (walk.word_at(next) == DrawWord::border) {
    ++next;
  } else if (walk.word_at(next) == DrawWord::crop) {
    crop = ImageCrop{walk.point(next + 1), walk.point(next + 2)};
    next += 3;
  }
  // When `blit_image` reports failure, the error is the internal no-memory one, pointed at the
  // image argument.
  if (!blit_image(walk.context(), record, points, crop)) walk.fail(keyword + 1, error_id("internal", "no-memory"));
  return next;
}

// shadow off, or an offset [blur [spread]] [colour [inset]]: after the offset any word is taken
// for a colour and must hold one.
int64_t command_shadow(DrawWalk& walk, int64_t keyword) {
  const int64_t first = keyword + 1;
  if (walk.type_at(first, Type::word)) {
    // A word in first place must be `off`, which clears every shadow.
    if (walk.word_at(first) != DrawWord::off) walk.fail(first);
    shadows_off(walk.context());
    return first + 1;
  }
  // The offset must be a pair!; a point2D! is refused here, although `point` would read one.
  if (!walk.type_at(first, Type::pair)) walk.fail(first);
  Shadow shadow;
  shadow.offset = walk.point(first);
  int64_t next = first + 1;
  double* amounts[] = {&shadow.blur, &shadow.spread};
  // Integers fill blur first and then spread: `shadow 2x2 5` gives blur 5 and spread 0. A float
  // ends the list and is left for what follows.
  for (double* amount : amounts)
    if (walk.type_at(next, Type::integer)) *amount = walk.integer(next++);
  if (walk.type_at(next, Type::tuple) || walk.type_at(next, Type::word)) {
    shadow.colour = walk.colour(next++);
    // `inset` is only looked for after a colour.
    if (walk.word_at(next) == DrawWord::inset) {
      shadow.inset = true;
      ++next;
    }
  }
  // Each `shadow` command adds one more shadow, kept in the order given.
  add_shadow(walk.context(), shadow);
  return next;
}

int64_t command_shape(DrawWalk& walk, int64_t keyword) {
  // A shape must be a literal block; a word holding one is refused.
  if (!walk.type_at(keyword + 1, Type::block)) walk.fail(keyword + 1);
  draw_shape(walk.context(), walk.cell(keyword + 1));
  return keyword + 2;
}

// font: an object with font!'s fields, or a word holding one.
int64_t command_font(DrawWalk& walk, int64_t keyword) {
  const Cell* font = walk.value_of_type(keyword + 1, Type::object);
  // An object must also pass the font check, so other objects fail at the argument.
  if (!font || !is_font_object(*font)) walk.fail(keyword + 1);
  set_font(walk.context(), *font);
  return keyword + 2;
}

// text: a point, then a string or a rich-text face.
int64_t command_text(DrawWalk& walk, int64_t keyword) {
  const DrawPoint at = walk.point(keyword + 1);
  // Only a literal string is drawn as plain text. The `has` check comes before reading the cell,
  // so a missing argument fails at keyword + 2 instead of reading past the tail.
  if (walk.type_at(keyword + 2, Type::string)) {
    draw_text_string(walk.context(), at, walk.cell(keyword + 2));
  } else if (walk.has(keyword + 2) && is_rich_text_face(walk.cell(keyword + 2))) {
    const Cell face = walk.cell(keyword + 2);
    draw_text_face(walk.context(), at, face);
  } else {
    walk.fail(keyword + 2);
  }
  // Text always consumes the point and one value.
  return keyword + 3;
}

// --- The table ------------------------------------------------------------------------------------

constexpr std::array<DrawCommand, kDrawCommandCount> kCommands = [] {
  // Rows not set below stay null from the value-initialised table, so `draw_command` returns null
  // for them and the walk refuses that word.
  std::array<DrawCommand, kDrawCommandCount> table{};
  // Rows are indexed by the word's enum value, so each listed word's value must be below
  // `kDrawCommandCount`.
  auto row = [&](DrawWord word, DrawCommand command) { table[static_cast<size_t>(word)] = command; };
  row(DrawWord::pen, command_pen);
  row(DrawWord::fill_pen, command_fill_pen);
  row(DrawWord::box, command_box);
  row(DrawWord::line, command_line);
  row(DrawWord::line_width, command_line_width);
  row(DrawWord::line_join, command_line_join);
  row(DrawWord::line_cap, command_line_cap);
  row(DrawWord::line_pattern, command_line_pattern);
  row(DrawWord::triangle, command_triangle);
  row(DrawWord::polygon, command_polygon);
  row(DrawWord::circle, command_circle);
  row(DrawWord::ellipse, command_ellipse);
  row(DrawWord::anti_alias, command_anti_alias);
  row(DrawWord::font, command_font);
  row(DrawWord::text, command_text);
  row(DrawWord::arc, command_arc);
  row(DrawWord::curve, command_curve);
  row(DrawWord::spline, command_spline);
  row(DrawWord::image, command_image);
  row(DrawWord::shadow, command_shadow);
  row(DrawWord::clip, command_clip);
  row(DrawWord::shape, command_shape);
  row(DrawWord::rotate, command_rotate);
  row(DrawWord::scale, command_scale);
  row(DrawWord::translate, command_translate);
  row(DrawWord::skew, command_skew);
  row(DrawWord::transform, command_transform);
  row(DrawWord::push, command_push);
  row(DrawWord::matrix, command_matrix);
  row(DrawWord::reset_matrix, command_reset_matrix);
  row(DrawWord::invert_matrix, command_invert_matrix);
  return table;
}();

}  // namespace

DrawCommand draw_command(DrawWord word) {
  // Words at or past the table's size return null as well, without indexing the table.
  return static_cast<size_t>(word) < kDrawCommandCount ? kCommands[static_cast<size_t>(word)] : nullptr;
}

}  // namespace qel
