// pango-library.h: the functions the text layout takes from pango, pango's cairo glue and
// GObject, loaded at the first text layout (pango-library.cpp), so that a script that lays out
// no text maps none of them.
//
// Each function is listed once; the lists make tables of pointers typed as the libraries
// declare them, called as libpango.pango_layout_new(context). Only the headers are compiled in.
#pragma once

#include <pango/pangocairo.h>

#define QEL_PANGO_FUNCTIONS(X)                                                                        \
  X(pango_layout_new) X(pango_layout_set_text) X(pango_layout_get_text) X(pango_layout_set_attributes) \
  X(pango_layout_set_font_description) X(pango_layout_set_width) X(pango_layout_set_wrap)              \
  X(pango_layout_set_alignment) X(pango_layout_set_tabs) X(pango_layout_set_spacing)                  \
  X(pango_layout_get_spacing) X(pango_layout_get_extents) X(pango_layout_get_line_count)              \
  X(pango_layout_get_line_readonly) X(pango_layout_get_lines_readonly) X(pango_layout_index_to_pos)   \
  X(pango_layout_xy_to_index) X(pango_layout_index_to_line_x) X(pango_layout_get_iter)                \
  X(pango_layout_iter_free) X(pango_layout_iter_next_line) X(pango_layout_iter_get_line_readonly)     \
  X(pango_layout_iter_get_line_extents) X(pango_layout_line_get_x_ranges)                             \
  X(pango_layout_line_get_extents) X(pango_layout_line_index_to_x) X(pango_attr_list_new)             \
  X(pango_attr_list_unref) X(pango_attr_list_insert) X(pango_attr_list_change) X(pango_attr_foreground_new) \
  X(pango_attr_foreground_alpha_new) X(pango_attr_weight_new) X(pango_attr_style_new)                 \
  X(pango_attr_underline_new) X(pango_attr_strikethrough_new) X(pango_attr_family_new)                \
  X(pango_attr_size_new_absolute) X(pango_attr_shape_new) X(pango_attr_insert_hyphens_new) X(pango_tab_array_new)                      \
  X(pango_tab_array_set_tab) X(pango_tab_array_free) X(pango_font_description_new)                    \
  X(pango_font_description_free) X(pango_font_description_set_family) X(pango_font_description_copy)  \
  X(pango_font_description_equal)                                                                      \
  X(pango_font_description_get_family) X(pango_font_description_set_absolute_size)                   \
  X(pango_font_description_get_size) X(pango_font_description_get_size_is_absolute)                   \
  X(pango_font_description_set_weight) X(pango_font_description_get_weight)                           \
  X(pango_font_description_set_style) X(pango_font_description_get_style) X(pango_context_get_metrics)      \
  X(pango_font_metrics_get_ascent) X(pango_font_metrics_get_descent) X(pango_font_metrics_unref)

#define QEL_PANGO_CAIRO_FUNCTIONS(X) \
  X(pango_cairo_create_context) X(pango_cairo_context_set_resolution) X(pango_cairo_context_set_font_options) X(pango_cairo_show_layout)

// GObject's release; g_free comes through it from GLib, which it depends on.
#define QEL_GOBJECT_FUNCTIONS(X) X(g_object_unref) X(g_free)

namespace qel {

#define QEL_TEXT_POINTER(function) decltype(&::function) function;
struct PangoFunctions {
  QEL_PANGO_FUNCTIONS(QEL_TEXT_POINTER)
};
struct PangoCairoFunctions {
  QEL_PANGO_CAIRO_FUNCTIONS(QEL_TEXT_POINTER)
};
struct GObjectFunctions {
  QEL_GOBJECT_FUNCTIONS(QEL_TEXT_POINTER)
};
#undef QEL_TEXT_POINTER

// Filled by require_pango(); every pointer null until then.
extern PangoFunctions libpango;
extern PangoCairoFunctions libpangocairo;
extern GObjectFunctions libgobject;

// Loads cairo and the three libraries the first time; raises internal not-here naming the file
// of the first that (or one of whose functions) is missing. The first load also hands the GUI
// core the release of the text formats fonts keep.
void require_pango();

}  // namespace qel
