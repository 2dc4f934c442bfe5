// face-paint.cpp: a face's paint (face-paint.h).
#include "gui/backend/face-paint.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/series/image-store.h"
#include "datatypes/series/image.h"
#include "evaluator/object.h"
#include "gui/backend/planar.h"
#include "gui/backend/platform-look.h"
#include "gui/draw/cairo-refs.h"
#include "gui/draw/draw-pass.h"
#include "gui/draw/draw-values.h"
#include "gui/draw/image-blit.h"
#include "gui/draw/render-draw-block.h"
#include "gui/text/draw-text.h"
#include "runtime/error-raise.h"
#include "runtime/exits.h"
#include "runtime/gc-root.h"
#include "runtime/services.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// The paints under way, innermost last: each face's (its object's context node) and the pass
// draw-face draws into. A paint's actors may paint another face (to-image), never the same one.
struct PaintUnderWay {
  // The face's object context node, taken from the face cell's w1; paint_of matches faces by this
  // node, not by the whole cell.
  NodeId face;
  // Points at the DrawContext of the pass under way; it is valid only while the PaintScope that
  // pushed it lives.
  DrawContext* context;
};
std::vector<PaintUnderWay> paints;

// Pushes one entry on construction and pops it on destruction, so the entry is removed even when
// raise_drawing leaves by an exception. Copying is deleted so each push gets exactly one pop.
class PaintScope {
 public:
  PaintScope(const Cell& face, DrawContext& context) { paints.push_back({face.w1, &context}); }
  ~PaintScope() { paints.pop_back(); }
  PaintScope(const PaintScope&) = delete;
  PaintScope& operator=(const PaintScope&) = delete;
};

// Searches from the innermost paint outward. Returns nullptr for a non-object face or one with no
// paint under way.
DrawContext* paint_of(const Cell& face) {
  if (cell_type(face) != Type::object) return nullptr;
  const auto found = std::find_if(paints.rbegin(), paints.rend(), [&](const PaintUnderWay& p) { return p.face == face.w1; });
  return found == paints.rend() ? nullptr : found->context;
}

// False when the face's type field is not a word; otherwise compares canonical symbols.
bool is_type(const Cell& face, const char* word) {
  const Cell type = object_field(face, "type");
  return cell_type(type) == Type::word && symbol_canonical(type.w2) == symbol_canonical(symbol_intern_cstring(word));
}

// Prints the error the body raises, once it has returned.
template <class Body>
void printing_errors(Body body) {
  // Only a thrown error leaves its value on the stack to print and drop; any other outcome returns
  // with the stack untouched.
  if (trap_errors(body).taken != kThrowError) return;
  services().print(*stack_last_value());
  stack_drop(1);
}

// Fills from the origin to size in the pass's user space, so the pass's scale applies. A (0, 0)
// size fills nothing.
void fill_colour(DrawContext& context, const Cell& colour, DrawPoint size) {
  const Rgba c = rgba_of(packed_colour(colour));
  libcairo.cairo_set_source_rgba(context.cr, c.r, c.g, c.b, c.a);
  libcairo.cairo_new_path(context.cr);
  libcairo.cairo_rectangle(context.cr, 0, 0, size.x, size.y);
  libcairo.cairo_fill(context.cr);
}

// The image stretched over the face's size; one cairo cannot take is the error no-memory, and
// ends the paint.
bool paint_image(DrawContext& context, const Cell& image, const Cell& size) {
  // An image cell with no store node counts as nothing to draw, and the paint goes on.
  if (image.w2 == 0) return true;
  Cell corners[2];
  pair_make_at(corners[0], 0, 0);
  // The corners are 0x0 and the face size, so the whole image is stretched to the face's extent.
  corners[1] = size;
  if (blit_image(context, image.w2, corners, std::nullopt)) return true;
  // The error is raised inside printing_errors, so it is printed instead of propagating to the
  // caller.
  printing_errors([] { raise_error(error_id("internal", "no-memory")); });
  return false;
}

// The colour of a face's text: its font's, else the system's.
PackedColour text_colour(const Cell& face) {
  const Cell font = object_field(face, "font");
  const Cell colour = cell_type(font) == Type::object ? object_field(font, "color") : make_cell(Type::none);
  if (is_colour_tuple(colour)) return packed_colour(colour);
  const auto system = system_text_colour();
  // Packs red, green and blue into the low bytes with a zero top byte; e.g. system {0x10, 0x20,
  // 0x30} gives 0x302010.
  return system[0] | uint32_t{system[1]} << 8 | uint32_t{system[2]} << 16;
}

// The paint on an open pass: colour, image, text, then the draw block or the drawing event.
void paint_in_pass(DrawContext& context, const Cell& face, bool with_colour, const RaiseDrawing& raise_drawing) {
  // Keeps the face reachable while field reads and actors run; later reads go through *kept.
  GcRoot<Cell> kept(face);
  const Cell size = object_field(face, "size");
  DrawPoint extent{0, 0};
  if (is_point(size)) extent = point_of(size);
  const Cell colour = object_field(face, "color");
  if (with_colour && is_colour_tuple(colour)) fill_colour(context, colour, extent);
  const Cell image = object_field(face, "image");
  // A failed image ends the paint here, so neither text nor the draw block nor the drawing event
  // follows.
  if (cell_type(image) == Type::image && is_point(size) && !paint_image(context, image, size)) return;
  // A window's text is not painted. Text errors are printed and the paint continues.
  if (!is_type(face, "window") && cell_type(object_field(face, "text")) == Type::string)
    printing_errors([&] { paint_face_text(context, *kept, text_colour(*kept)); });
  GcRoot<Cell> draw(object_field(*kept, "draw"));
  // A draw block takes the place of the drawing event: raise_drawing is not called for such a
  // face.
  if (cell_type(*draw) == Type::block) {
    render_draw_block_in(context, *draw);
    return;
  }
  if (!raise_drawing) return;
  // While the actors run, face_paint_in_progress is true for this face and draw_into_face_paint
  // targets this context.
  PaintScope scope(*kept, context);
  raise_drawing();
}

// The face's size in pixels at the scale (0 for a side that is not positive).
bool pixel_size(const Cell& face, double scale, int64_t& width, int64_t& height) {
  double x = 0, y = 0;
  if (!planar_coordinates(object_field(face, "size"), x, y)) return false;
  // Rounds half up and clamps to 0; e.g. a side of 100.4 at scale 1.5 gives trunc(151.1) = 151.
  width = std::max<int64_t>(std::trunc(x * scale + 0.5), 0);
  height = std::max<int64_t>(std::trunc(y * scale + 0.5), 0);
  return width > 0 && height > 0;
}

}  // namespace

bool is_self_drawn_face(const Cell& face) { return is_type(face, "base") || is_type(face, "rich-text"); }

// Mirrors the image, text and draw tests of paint_in_pass; the background colour alone does not
// count.
bool face_has_own_paint(const Cell& face) {
  return cell_type(object_field(face, "draw")) == Type::block || cell_type(object_field(face, "image")) == Type::image ||
         (!is_type(face, "window") && cell_type(object_field(face, "text")) == Type::string);
}

bool face_paint_in_progress(const Cell& face) { return paint_of(face) != nullptr; }

bool paint_face_on_surface(cairo_surface_t* surface, const Cell& face, double scale, bool with_colour,
                           const RaiseDrawing& raise_drawing) {
  // A face already being painted is refused, with false and no drawing.
  if (face_paint_in_progress(face)) return false;
  require_cairo();
  DrawContext context;
  SurfaceDrawPass pass(context, surface, matrix_scale(scale, scale, {}));
  paint_in_pass(context, face, with_colour, raise_drawing);
  return true;
}

Cell face_paint_image(const Cell& face, double scale, const RaiseDrawing& raise_drawing) {
  int64_t width = 0, height = 0;
  // Gives none for a face already being painted, or one with no positive pixel size.
  if (face_paint_in_progress(face) || !pixel_size(face, scale, width, height)) return make_cell(Type::none);
  GcRoot<Cell> kept(face);
  return captured_image(width, height, [&](cairo_surface_t* surface) {
    DrawContext context;
    SurfaceDrawPass pass(context, surface, matrix_scale(scale, scale, {}));
    paint_in_pass(context, *kept, true, raise_drawing);
  });
}

Cell captured_image(int64_t width, int64_t height, const DrawOnSurface& draw) {
  // Out-of-range sizes give none rather than an error.
  if (width <= 0 || height <= 0 || width > kImageMaxSide || height > kImageMaxSide || width * height > kImageMaxPixels)
    return make_cell(Type::none);
  require_cairo();
  PixelWords pixels;
  // The white paint below writes every word.
  if (!pixels.allocate_for_overwrite(size_t(width) * size_t(height))) raise_error(error_id("internal", "no-memory"));
  // The stride is width * 4, one four-byte word per pixel.
  const SurfaceRef surface = surface_over(pixels.data(), width, height, width * 4);
  if (!surface) return make_cell(Type::none);
  {
    const ContextRef cr(libcairo.cairo_create(surface.get()));
    libcairo.cairo_set_source_rgba(cr.get(), 1, 1, 1, 1);
    libcairo.cairo_paint(cr.get());
  }
  draw(surface.get());
  // Flushes cairo's pending drawing before the pixel words are moved into the image.
  libcairo.cairo_surface_flush(surface.get());
  Cell image;
  return *image_box(image, image_from_pixel_words(width, height, std::move(pixels)));
}

void draw_into_face_paint(const Cell& face, const Cell& block) {
  // Does nothing unless the face's drawing event is under way, as set by PaintScope.
  if (DrawContext* context = paint_of(face)) render_draw_block_in(*context, block);
}

}  // namespace qel
