// cairo-library.h: the functions the draw renderer takes from cairo, loaded at the first drawing
// (cairo-library.cpp), so that a program that never draws maps neither cairo nor what it brings.
//
// Each function is listed once; the list makes a table of pointers typed as cairo declares them,
// which the renderer calls through (libcairo.cairo_fill(cr)). Only the headers are compiled in.
#pragma once

#include <cairo.h>

#define QEL_CAIRO_FUNCTIONS(X)                                                                       \
  X(cairo_image_surface_create) X(cairo_image_surface_create_for_data)                               \
  X(cairo_image_surface_get_data) X(cairo_image_surface_get_stride) X(cairo_surface_status)          \
  X(cairo_surface_flush) X(cairo_surface_mark_dirty) X(cairo_surface_destroy) X(cairo_create)        \
  X(cairo_surface_get_type)                                                                          \
  X(cairo_destroy) X(cairo_status) X(cairo_save) X(cairo_restore) X(cairo_set_matrix)                \
  X(cairo_set_source) X(cairo_set_source_rgba) X(cairo_set_line_width) X(cairo_set_line_join)        \
  X(cairo_set_line_cap) X(cairo_set_miter_limit) X(cairo_set_dash) X(cairo_set_antialias)            \
  X(cairo_new_path) X(cairo_line_to) X(cairo_close_path) X(cairo_rectangle) X(cairo_arc)             \
  X(cairo_fill_preserve) X(cairo_stroke_preserve) X(cairo_clip) X(cairo_clip_extents)                \
  X(cairo_stroke_extents) X(cairo_path_extents) X(cairo_set_fill_rule)                               \
  X(cairo_pattern_create_linear) X(cairo_pattern_create_radial) X(cairo_pattern_create_for_surface)  \
  X(cairo_pattern_create_mesh) X(cairo_mesh_pattern_begin_patch) X(cairo_mesh_pattern_end_patch)     \
  X(cairo_mesh_pattern_move_to) X(cairo_mesh_pattern_line_to)                                        \
  X(cairo_mesh_pattern_set_corner_color_rgba) X(cairo_pattern_add_color_stop_rgba)                   \
  X(cairo_pattern_get_color_stop_count) X(cairo_pattern_get_color_stop_rgba)                         \
  X(cairo_pattern_set_extend) X(cairo_pattern_get_extend) X(cairo_pattern_set_filter)                \
  X(cairo_pattern_set_matrix) X(cairo_pattern_status) X(cairo_pattern_reference)                     \
  X(cairo_pattern_destroy) X(cairo_move_to) X(cairo_curve_to) X(cairo_arc_negative)                     \
  X(cairo_mask_surface) X(cairo_paint) X(cairo_get_target) X(cairo_image_surface_get_width)           \
  X(cairo_image_surface_get_height) X(cairo_fill) X(cairo_font_options_create)                          \
  X(cairo_font_options_destroy) X(cairo_font_options_set_antialias) X(cairo_font_options_set_hint_style)     \
  X(cairo_font_options_set_hint_metrics) X(cairo_surface_create_similar_image)

namespace qel {

// A table member: a pointer typed as cairo declares the function.
#define QEL_CAIRO_POINTER(function) decltype(&::function) function;
struct CairoFunctions {
  QEL_CAIRO_FUNCTIONS(QEL_CAIRO_POINTER)
};
#undef QEL_CAIRO_POINTER

// Filled by require_cairo(); every pointer null until then.
extern CairoFunctions libcairo;

// Loads cairo the first time; raises internal not-here naming the library's file when it or one
// of its functions is missing, before anything is drawn.
void require_cairo();

}  // namespace qel
