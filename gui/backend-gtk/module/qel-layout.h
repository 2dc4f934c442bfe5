// qel-layout.h: QelLayout, the container of a face's children (window content, panel, base,
// rich-text). It has a window of its own, so input over it is its face's; each child sits at
// the pixel rectangle the face gives it, whatever size the child would ask for (a rectangle too
// small to lay the child out in cuts it); children are
// stacked in the order they were added (later ones above, for the eye as for the pointer: a child
// drawn in the layout's window that overlaps a sibling with a window before it is given a window
// of its own); under them the face's colour is
// painted (none: nothing is painted, the parent shows through), then what the face paints of its
// own (its image, text, draw block or drawing event: the core's paint).
#pragma once

#include <gtk/gtk.h>

G_BEGIN_DECLS

#define QEL_TYPE_LAYOUT (qel_layout_get_type())
G_DECLARE_FINAL_TYPE(QelLayout, qel_layout, QEL, LAYOUT, GtkContainer)

GtkWidget* qel_layout_new();

// Adds the child at its rectangle, above the children there.
void qel_layout_put(QelLayout* layout, GtkWidget* child, const GdkRectangle& rectangle);
// Makes the child the layout's backdrop: it fills the layout, beneath every child put there.
void qel_layout_set_backdrop(QelLayout* layout, GtkWidget* child);
// Moves or resizes a child.
void qel_layout_place(QelLayout* layout, GtkWidget* child, const GdkRectangle& rectangle);
// Stacks the children given in this order, bottom first, above the others.
void qel_layout_restack(QelLayout* layout, GtkWidget* const* children, int count);
// The child's rectangle in the layout; false when it is no child of the layout.
gboolean qel_layout_child_rectangle(QelLayout* layout, GtkWidget* child, GdkRectangle* rectangle);
// The colour painted under the children (alpha 0 is transparent); none paints nothing.
void qel_layout_set_color(QelLayout* layout, const GdkRGBA* color);
// The size the layout asks for (a window's content); 0x0 by default.
void qel_layout_set_natural_size(QelLayout* layout, int width, int height);
// The least height a child is laid out in without a complaint, where its widget's own counts the
// lines of a text that may be cut (a button's wrapping label): a box lower than the least height
// gets the child laid out that high and cut to the box. Without one, the widget's own counts.
void qel_layout_set_least_height(GtkWidget* child, int height);
// Whether key presses stop at the layout when it has the focus (self-drawn faces take Tab and the
// arrows for themselves).
void qel_layout_set_takes_keys(QelLayout* layout, gboolean takes);

G_END_DECLS
