// shapes.cpp: the shape sub-dialect's walk and the path it builds on cairo.
#include "gui/draw/shapes.h"

#include <array>
#include <cmath>
#include <numbers>
#include <optional>

#include "gui/draw/draw-walk.h"
#include "gui/draw/primitives.h"

namespace qel {

namespace {

constexpr double kPi = std::numbers::pi;

DrawPoint operator+(DrawPoint a, DrawPoint b) { return {a.x + b.x, a.y + b.y}; }
DrawPoint operator-(DrawPoint a, DrawPoint b) { return {a.x - b.x, a.y - b.y}; }
DrawPoint operator*(double k, DrawPoint a) { return {k * a.x, k * a.y}; }

// The path being built: its segments go to cairo only while they can be drawn (a usable matrix,
// finite coordinates); the walk goes on regardless, so errors are found wherever they stand.
class ShapePath {
 public:
  explicit ShapePath(DrawContext& context) : context_(context), tracing_(context.state.matrix_usable) {
    if (!tracing_) return;
    libcairo.cairo_new_path(cr());
    libcairo.cairo_move_to(cr(), 0, 0);
  }

  DrawPoint current() const { return current_; }
  // A smooth curve's first control: the last control reflected through the current point after
  // a curve, else the current point.
  DrawPoint reflected_control() const { return last_control_ ? 2 * current_ - *last_control_ : current_; }
  // The path can be drawn: every coordinate was finite and the matrix is usable.
  bool drawable() const { return tracing_; }

  // Ends the figure open and starts a new one at the point.
  void move(DrawPoint to) {
    if (check(to)) libcairo.cairo_move_to(cr(), to.x, to.y);
    moved(to);
  }
  void line(DrawPoint to) {
    if (check(to)) libcairo.cairo_line_to(cr(), to.x, to.y);
    moved(to);
  }
  // A cubic segment; `control` is what a smooth segment after it reflects.
  void cubic(DrawPoint c1, DrawPoint c2, DrawPoint to, DrawPoint control) {
    if (check(c1) && check(c2) && check(to)) libcairo.cairo_curve_to(cr(), c1.x, c1.y, c2.x, c2.y, to.x, to.y);
    current_ = to;
    last_control_ = control;
  }
  void quadratic(DrawPoint control, DrawPoint to) {
    const DrawPoint from = current_;
    cubic(from + 2.0 / 3 * (control - from), to + 2.0 / 3 * (control - to), to, control);
  }
  void arc(DrawPoint to, DrawPoint radii, double rotation, bool sweep, bool large);
  // Ends the figure closed and starts a new one at the current point.
  void close() {
    if (tracing_) {
      libcairo.cairo_close_path(cr());
      libcairo.cairo_move_to(cr(), current_.x, current_.y);
    }
    last_control_.reset();
  }

 private:
  cairo_t* cr() const { return context_.cr; }
  // Whether the point can go to cairo; a point that cannot stops the tracing for good.
  bool check(DrawPoint p) {
    if (tracing_ && !is_finite(p)) {
      tracing_ = false;
      libcairo.cairo_new_path(cr());
    }
    return tracing_;
  }
  void moved(DrawPoint to) {
    current_ = to;
    last_control_.reset();
  }

  DrawContext& context_;
  bool tracing_;
  DrawPoint current_;
  std::optional<DrawPoint> last_control_;
};

// The elliptical arc from the current point to `to`, its centre found from the end points, the
// radii (grown when too small to reach), the x axis's rotation in degrees and the flags.
void ShapePath::arc(DrawPoint to, DrawPoint radii, double rotation, bool sweep, bool large) {
  const DrawPoint from = current_;
  double rx = std::fabs(radii.x), ry = std::fabs(radii.y);
  if (!std::isfinite(rx) || !std::isfinite(ry) || !std::isfinite(rotation)) check({NAN, NAN});
  if (from.x == to.x && from.y == to.y) return moved(to);
  if (rx == 0 || ry == 0) return line(to);
  const double phi = rotation * kPi / 180, c = std::cos(phi), s = std::sin(phi);
  // The mid-point of the chord in the ellipse's own axes.
  const DrawPoint half{(from.x - to.x) / 2, (from.y - to.y) / 2};
  const DrawPoint p{c * half.x + s * half.y, -s * half.x + c * half.y};
  const double reach = p.x * p.x / (rx * rx) + p.y * p.y / (ry * ry);
  if (reach > 1) {
    rx *= std::sqrt(reach);
    ry *= std::sqrt(reach);
  }
  const double numerator = rx * rx * ry * ry - rx * rx * p.y * p.y - ry * ry * p.x * p.x;
  const double denominator = rx * rx * p.y * p.y + ry * ry * p.x * p.x;
  const double root = std::sqrt(std::max(0.0, numerator / denominator)) * (large == sweep ? -1 : 1);
  const DrawPoint centre_own{root * rx * p.y / ry, -root * ry * p.x / rx};
  const DrawPoint centre{c * centre_own.x - s * centre_own.y + (from.x + to.x) / 2,
                         s * centre_own.x + c * centre_own.y + (from.y + to.y) / 2};
  const double start = std::atan2((p.y - centre_own.y) / ry, (p.x - centre_own.x) / rx);
  const double end = std::atan2((-p.y - centre_own.y) / ry, (-p.x - centre_own.x) / rx);
  double turn = end - start;
  if (sweep && turn < 0) turn += 2 * kPi;
  if (!sweep && turn > 0) turn -= 2 * kPi;
  const Matrix unit = matrix_then(matrix_then(matrix_then(matrix_scale(rx, ry, {}), matrix_rotate(rotation, {})),
                                              matrix_translate(centre.x, centre.y)),
                                  context_.state.matrix);
  if (!check(centre) || !matrix_usable(unit)) return line(to);
  const cairo_matrix_t unit_matrix = to_cairo(unit), drawing = to_cairo(context_.state.matrix);
  libcairo.cairo_set_matrix(cr(), &unit_matrix);
  if (sweep)
    libcairo.cairo_arc(cr(), 0, 0, 1, start, start + turn);
  else
    libcairo.cairo_arc_negative(cr(), 0, 0, 1, start, start + turn);
  libcairo.cairo_set_matrix(cr(), &drawing);
  moved(to);
}

// --- The walk -----------------------------------------------------------------------------------

// A segment command: reads its arguments after the keyword, adds its segments, answers the
// position after the last value it took.
using ShapeCommand = int64_t (*)(DrawWalk& walk, int64_t keyword, bool relative, ShapePath& path);

DrawPoint placed(DrawPoint p, bool relative, DrawPoint origin) { return relative ? origin + p : p; }

int64_t shape_move(DrawWalk& walk, int64_t keyword, bool relative, ShapePath& path) {
  path.move(placed(walk.point(keyword + 1), relative, path.current()));
  return keyword + 2;
}

// Relative points each add to the point before them.
int64_t shape_line(DrawWalk& walk, int64_t keyword, bool relative, ShapePath& path) {
  const std::span<const Cell> points = walk.points(keyword + 1, 1);
  for (const Cell& point : points) path.line(placed(point_of(point), relative, path.current()));
  return keyword + 1 + int64_t(points.size());
}

int64_t shape_hline(DrawWalk& walk, int64_t keyword, bool relative, ShapePath& path) {
  const double x = walk.number(keyword + 1);
  path.line({relative ? path.current().x + x : x, path.current().y});
  return keyword + 2;
}

int64_t shape_vline(DrawWalk& walk, int64_t keyword, bool relative, ShapePath& path) {
  const double y = walk.number(keyword + 1);
  path.line({path.current().x, relative ? path.current().y + y : y});
  return keyword + 2;
}

// arc end radius-x radius-y rotation, then the flags sweep and large in either order.
int64_t shape_arc(DrawWalk& walk, int64_t keyword, bool relative, ShapePath& path) {
  const DrawPoint to = placed(walk.point(keyword + 1), relative, path.current());
  const DrawPoint radii{walk.number(keyword + 2), walk.number(keyword + 3)};
  const double rotation = walk.number(keyword + 4);
  int64_t next = keyword + 5;
  bool sweep = false, large = false;
  for (int k = 0; k < 2; ++k) {
    if (walk.word_at(next) == DrawWord::sweep && !sweep) {
      sweep = true;
    } else if (walk.word_at(next) == DrawWord::large && !large) {
      large = true;
    } else {
      break;
    }
    ++next;
  }
  path.arc(to, radii, rotation, sweep, large);
  return next;
}

// The points of a curve command, in whole groups of `group`, at least `minimum` of them.
std::span<const Cell> curve_points(DrawWalk& walk, int64_t keyword, int64_t group, int64_t minimum) {
  const std::span<const Cell> points = walk.points(keyword + 1, minimum);
  const int64_t partial = int64_t(points.size()) % group;
  if (partial != 0) walk.fail(keyword + 1 + int64_t(points.size()) - partial);
  return points;
}

// Calls `segment` with each group of points, placed: relative points add to the current point
// at their segment's start.
template <int Group, class Segment>
int64_t curve_groups(DrawWalk& walk, int64_t keyword, bool relative, ShapePath& path, int64_t minimum, Segment segment) {
  const std::span<const Cell> points = curve_points(walk, keyword, Group, minimum);
  for (size_t k = 0; k < points.size(); k += Group) {
    const DrawPoint origin = path.current();
    std::array<DrawPoint, Group> group;
    for (int g = 0; g < Group; ++g) group[g] = placed(point_of(points[k + g]), relative, origin);
    segment(group);
  }
  return keyword + 1 + int64_t(points.size());
}

int64_t shape_curve(DrawWalk& walk, int64_t keyword, bool relative, ShapePath& path) {
  return curve_groups<3>(walk, keyword, relative, path, 3, [&](const auto& p) { path.cubic(p[0], p[1], p[2], p[1]); });
}

int64_t shape_curv(DrawWalk& walk, int64_t keyword, bool relative, ShapePath& path) {
  return curve_groups<2>(walk, keyword, relative, path, 2,
                         [&](const auto& p) { path.cubic(path.reflected_control(), p[0], p[1], p[0]); });
}

int64_t shape_qcurve(DrawWalk& walk, int64_t keyword, bool relative, ShapePath& path) {
  return curve_groups<2>(walk, keyword, relative, path, 2, [&](const auto& p) { path.quadratic(p[0], p[1]); });
}

int64_t shape_qcurv(DrawWalk& walk, int64_t keyword, bool relative, ShapePath& path) {
  return curve_groups<1>(walk, keyword, relative, path, 1,
                         [&](const auto& p) { path.quadratic(path.reflected_control(), p[0]); });
}

int64_t shape_close(DrawWalk&, int64_t keyword, bool, ShapePath& path) {
  path.close();
  return keyword + 1;
}

constexpr std::pair<DrawWord, ShapeCommand> kShapeCommands[] = {
    {DrawWord::move, shape_move},     {DrawWord::line, shape_line},   {DrawWord::hline, shape_hline},
    {DrawWord::vline, shape_vline},   {DrawWord::arc, shape_arc},     {DrawWord::curve, shape_curve},
    {DrawWord::curv, shape_curv},     {DrawWord::qcurve, shape_qcurve}, {DrawWord::qcurv, shape_qcurv},
    {DrawWord::close, shape_close},
};

// Walks the block and the blocks nested in it, adding their segments to the path.
void walk_shape_block(DrawContext& context, const Cell& block, ShapePath& path) {
  DrawWalk walk(context, block);
  DrawLevel level(walk);
  for (int64_t at = block.w1; at < walk.tail();) {
    Cell& cell = walk.cell(at);
    const Type type = cell_type(cell);
    if (type == Type::word || type == Type::lit_word) {
      const std::optional<ShapeCommand> command = word_meaning<ShapeCommand>(draw_word_of_symbol(cell.w2), kShapeCommands);
      if (!command) walk.fail(at);
      at = (*command)(walk, at, type == Type::lit_word, path);
    } else if (type == Type::set_word) {
      mark_set_word(walk, at++);
    } else if (type == Type::block) {
      const Cell nested = cell;
      walk_shape_block(context, nested, path);
      ++at;
    } else {
      walk.fail(at);
    }
  }
}

}  // namespace

void draw_shape(DrawContext& context, const Cell& block) {
  ShapePath path(context);
  walk_shape_block(context, block, path);
  if (path.drawable()) fill_and_stroke(context, nullptr, true);
}

void clip_shape(DrawContext& context, const Cell& block) {
  ShapePath path(context);
  walk_shape_block(context, block, path);
  cairo_t* cr = context.cr;
  if (!path.drawable()) {
    libcairo.cairo_new_path(cr);
    libcairo.cairo_rectangle(cr, 0, 0, 0, 0);
  }
  libcairo.cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  libcairo.cairo_clip(cr);
  libcairo.cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
}

}  // namespace qel
