// gradients.cpp: building gradient paints, and the mesh of a diamond gradient.
#include "gui/draw/gradients.h"

#include <algorithm>
#include <cmath>

namespace qel {

namespace {

// A repeated or reflected diamond is meshed out to the visible area, band by band; past this
// many bands (a tiny diamond over a large surface) the rest stays unpainted.
constexpr double kDiamondBandLimit = 4096;

// The stops' offsets: n stops step by 1 / (n - 1) from 0; a stop given an offset takes it and
// the next stop without one continues from there.
void add_stops(cairo_pattern_t* pattern, const std::vector<GradientStop>& stops) {
  const double step = stops.size() > 1 ? 1.0 / double(stops.size() - 1) : 0;
  double running = 0;
  for (const GradientStop& stop : stops) {
    double offset = running;
    if (stop.offset && !std::isnan(*stop.offset)) {
      offset = running = std::clamp(*stop.offset, 0.0, 1.0);
    } else {
      running += step;
    }
    const Rgba c = rgba_of(stop.colour);
    libcairo.cairo_pattern_add_color_stop_rgba(pattern, offset, c.r, c.g, c.b, c.a);
  }
}

// The paint around a new pattern: kept only when cairo made it; geometry that is not finite,
// or a radius of 0, makes a paint that paints nothing.
Paint gradient_paint(GradientShape shape, PaintKind kind, cairo_pattern_t* pattern, bool geometry_sound,
                     const std::vector<GradientStop>& stops, cairo_extend_t spread) {
  Paint paint(kind);
  paint.gradient = shape;
  add_stops(pattern, stops);
  libcairo.cairo_pattern_set_extend(pattern, spread);
  if (geometry_sound && libcairo.cairo_pattern_status(pattern) == CAIRO_STATUS_SUCCESS)
    paint.pattern = PatternRef(pattern);
  else
    libcairo.cairo_pattern_destroy(pattern);
  return paint;
}

// A diamond's stops and spread live in a linear gradient of its own.
cairo_pattern_t* stop_holder() { return libcairo.cairo_pattern_create_linear(0, 0, 1, 0); }

}  // namespace

Paint make_gradient(const GradientSpec& spec) {
  const PaintKind kind = spec.fixed ? PaintKind::fixed_gradient : PaintKind::fitted_gradient;
  bool sound = !spec.fixed || (is_finite(spec.first) && is_finite(spec.second));
  cairo_pattern_t* pattern = nullptr;
  switch (spec.shape) {
    case GradientShape::radial: {
      const double radius = std::fabs(spec.radius);
      const DrawPoint origin = spec.focal.value_or(spec.first);
      sound = !spec.fixed || (is_finite(spec.first) && is_finite(origin) && radius > 0 && std::isfinite(radius));
      pattern = spec.fixed && sound
                    ? libcairo.cairo_pattern_create_radial(origin.x, origin.y, 0, spec.first.x, spec.first.y, radius)
                    : libcairo.cairo_pattern_create_radial(0, 0, 0, 0, 0, 1);
      break;
    }
    case GradientShape::diamond:
      pattern = stop_holder();
      break;
    default:
      pattern = spec.fixed && sound
                    ? libcairo.cairo_pattern_create_linear(spec.first.x, spec.first.y, spec.second.x, spec.second.y)
                    : libcairo.cairo_pattern_create_linear(0, 0, 1, 0);
      break;
  }
  Paint paint = gradient_paint(spec.shape, kind, pattern, sound, spec.stops, spec.spread);
  paint.diamond_upper = spec.first;
  paint.diamond_lower = spec.second;
  return paint;
}

Paint make_classic_gradient(const ClassicGradientSpec& spec) {
  const DrawPoint at = spec.offset;
  const double radius = std::fabs(spec.stop - spec.start);
  bool sound = is_finite(at) && std::isfinite(radius);
  cairo_pattern_t* pattern = nullptr;
  switch (spec.shape) {
    case GradientShape::radial:
      sound = sound && radius > 0;
      pattern = libcairo.cairo_pattern_create_radial(at.x, at.y, 0, at.x, at.y, sound ? radius : 1);
      break;
    case GradientShape::diamond:
      pattern = stop_holder();
      break;
    default:
      pattern = libcairo.cairo_pattern_create_linear(at.x + spec.start, at.y, at.x + spec.stop, at.y);
      break;
  }
  Paint paint = gradient_paint(spec.shape, PaintKind::fixed_gradient, pattern, sound, spec.stops, CAIRO_EXTEND_PAD);
  paint.diamond_upper = {at.x - radius, at.y - radius};
  paint.diamond_lower = {at.x + radius, at.y + radius};
  // Rotated, then scaled, both about 0x0, each put in front of what is there.
  if (spec.angle != 0) paint.transform = matrix_then(matrix_rotate(spec.angle, {}), paint.transform);
  if (spec.scale_x != 1 || spec.scale_y != 1)
    paint.transform = matrix_then(matrix_scale(spec.scale_x, spec.scale_y, {}), paint.transform);
  return paint;
}

// --- Diamond gradients ---------------------------------------------------------------------------

namespace {

struct StopColour {
  double t;
  Rgba colour;
};

// The stops from 0 to 1: the first colour before the first stop, the last after the last.
std::vector<StopColour> stop_run(cairo_pattern_t* holder) {
  int count = 0;
  libcairo.cairo_pattern_get_color_stop_count(holder, &count);
  std::vector<StopColour> run;
  for (int i = 0; i < count; ++i) {
    StopColour stop;
    libcairo.cairo_pattern_get_color_stop_rgba(holder, i, &stop.t, &stop.colour.r, &stop.colour.g, &stop.colour.b,
                                               &stop.colour.a);
    if (run.empty() && stop.t > 0) run.push_back({0, stop.colour});
    run.push_back(stop);
  }
  if (!run.empty() && run.back().t < 1) run.push_back({1, run.back().colour});
  return run;
}

// The diamond of a box: its centre and half sizes.
struct Diamond {
  DrawPoint centre;
  double half_width, half_height;
  double distance(DrawPoint p) const { return std::fabs(p.x - centre.x) / half_width + std::fabs(p.y - centre.y) / half_height; }
};

// The band between two distances, one patch per quadrant. Within a quadrant the distance is
// linear along the band's sides, so the patch's colours, bilinear in cairo, are exact.
void add_band(cairo_pattern_t* mesh, const Diamond& d, double t0, const Rgba& c0, double t1, const Rgba& c1) {
  for (const auto& [sx, sy] : {std::pair{1, 1}, {-1, 1}, {-1, -1}, {1, -1}}) {
    libcairo.cairo_mesh_pattern_begin_patch(mesh);
    libcairo.cairo_mesh_pattern_move_to(mesh, d.centre.x + sx * t0 * d.half_width, d.centre.y);
    libcairo.cairo_mesh_pattern_line_to(mesh, d.centre.x + sx * t1 * d.half_width, d.centre.y);
    libcairo.cairo_mesh_pattern_line_to(mesh, d.centre.x, d.centre.y + sy * t1 * d.half_height);
    libcairo.cairo_mesh_pattern_line_to(mesh, d.centre.x, d.centre.y + sy * t0 * d.half_height);
    const Rgba* corners[] = {&c0, &c1, &c1, &c0};
    for (unsigned corner = 0; corner < 4; ++corner)
      libcairo.cairo_mesh_pattern_set_corner_color_rgba(mesh, corner, corners[corner]->r, corners[corner]->g, corners[corner]->b,
                                                        corners[corner]->a);
    libcairo.cairo_mesh_pattern_end_patch(mesh);
  }
}

// The mesh out to distance `reach`: the stops in bands from the centre, repeated or reflected
// band after band, or padded with the last colour.
cairo_pattern_t* diamond_mesh(const Diamond& d, const std::vector<StopColour>& run, cairo_extend_t extend, double reach) {
  cairo_pattern_t* mesh = libcairo.cairo_pattern_create_mesh();
  const double periods = extend == CAIRO_EXTEND_PAD ? 1 : std::clamp(std::ceil(reach), 1.0, kDiamondBandLimit);
  for (double k = 0; k < periods; ++k) {
    const bool backwards = extend == CAIRO_EXTEND_REFLECT && std::fmod(k, 2) == 1;
    for (size_t i = 0; i + 1 < run.size(); ++i) {
      const StopColour& a = run[i];
      const StopColour& b = run[i + 1];
      if (b.t <= a.t) continue;  // a hard edge
      if (backwards)
        add_band(mesh, d, k + 1 - b.t, b.colour, k + 1 - a.t, a.colour);
      else
        add_band(mesh, d, k + a.t, a.colour, k + b.t, b.colour);
    }
  }
  if (extend == CAIRO_EXTEND_PAD && reach > 1) add_band(mesh, d, 1, run.back().colour, reach, run.back().colour);
  return mesh;
}

}  // namespace

bool use_diamond_gradient(DrawContext& context, const Paint& paint, const Matrix& paint_to_drawing, const DrawBox& box) {
  const std::optional<Matrix> drawing_to_paint = matrix_invert(paint_to_drawing);
  const Diamond d{{(box.left + box.right) / 2, (box.top + box.bottom) / 2}, box.width() / 2, box.height() / 2};
  if (!drawing_to_paint || !is_finite(d.centre) || !(d.half_width > 0 && d.half_height > 0) || !std::isfinite(d.half_width) ||
      !std::isfinite(d.half_height))
    return false;
  const std::vector<StopColour> run = stop_run(paint.pattern.get());
  if (run.empty()) return false;
  // How far the visible area reaches in diamond distances: the distance is convex, so the
  // corners of the visible rectangle, taken into the paint's space, bound it.
  double x1, y1, x2, y2;
  libcairo.cairo_clip_extents(context.cr, &x1, &y1, &x2, &y2);
  double reach = 0;
  for (DrawPoint corner : {DrawPoint{x1, y1}, DrawPoint{x2, y1}, DrawPoint{x1, y2}, DrawPoint{x2, y2}})
    reach = std::max(reach, d.distance(matrix_apply(*drawing_to_paint, corner)));
  cairo_pattern_t* mesh = diamond_mesh(d, run, libcairo.cairo_pattern_get_extend(paint.pattern.get()), reach);
  const cairo_matrix_t matrix = to_cairo(*drawing_to_paint);
  libcairo.cairo_pattern_set_matrix(mesh, &matrix);
  libcairo.cairo_set_source(context.cr, mesh);
  libcairo.cairo_pattern_destroy(mesh);
  return true;
}

}  // namespace qel
