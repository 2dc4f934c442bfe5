// face-paint.h: what base, rich-text, panel and window faces paint of themselves under their
// children: their colour, their image stretched over their size, their text (not a window's:
// that is its title), then their draw block or, without one, what the actors of their drawing
// event draw through draw-face. The GTK back end paints its containers so; every back end
// paints the images `to-image` captures of base and rich-text faces so.
//
// Coordinates stay logical: the paint draws under a scale of DPI / 96. Errors of a draw block
// and of the drawing event's actors are printed, never raised: a paint always ends.
#pragma once

#include <functional>

#include "gui/draw/cairo-library.h"
#include "runtime/cell.h"

namespace qel {

// Raises the drawing event for the face being painted (the back end's own event making); empty
// for the faces that raise none (windows and panels paint only their draw block).
using RaiseDrawing = std::function<void()>;

// Whether the face is of type base or rich-text: the faces drawn by the program alone, whose
// capture is their paint.
bool is_self_drawn_face(const Cell& face);

// Whether the face has a picture of its own besides its colour: a draw block, an image, or text
// that is no window's title.
bool face_has_own_paint(const Cell& face);

// Whether the face's paint is under way (a paint asked for meanwhile is to be queued, never run
// inside it).
bool face_paint_in_progress(const Cell& face);

// Paints the face on an image surface of its size in pixels (transparent: what is under it
// shows where the paint leaves it), at the scale; its colour first when with_colour (on GTK a
// face's container paints its colour itself). False, painting nothing, while a paint of the face
// is already under way.
bool paint_face_on_surface(cairo_surface_t* surface, const Cell& face, double scale, bool with_colour,
                           const RaiseDrawing& raise_drawing);

// A new image of the face's size in pixels, white, with the face's whole paint: `to-image` of a
// base or rich-text face. None while the face's paint is under way or the face has no size.
Cell face_paint_image(const Cell& face, double scale, const RaiseDrawing& raise_drawing);

// A new image of the size in pixels (none for a side of 0 or past the limits): white, then what
// `draw` draws on a cairo surface over its pixel words, which the image takes over. Every pixel
// stays opaque over the white, so the surface's premultiplied words are the image's own.
using DrawOnSurface = std::function<void(cairo_surface_t* surface)>;
Cell captured_image(int64_t width, int64_t height, const DrawOnSurface& draw);

// draw-face: the block drawn into the paint under way of that face, in catch mode (an error is
// printed and the paint goes on); nothing when the face is not being painted.
void draw_into_face_paint(const Cell& face, const Cell& block);

}  // namespace qel
