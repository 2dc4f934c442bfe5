// qel-layout.cpp: the QelLayout container (qel-layout.h).
#include "gui/backend-gtk/module/qel-layout.h"

#include "gui/backend-gtk/module/module.h"

#include <algorithm>
#include <vector>

struct LayoutChild {
  GtkWidget* widget;
  GdkRectangle rectangle;
};

struct _QelLayout {
  GtkContainer parent_instance;
  std::vector<LayoutChild>* children;  // in stacking order, bottom first
  GtkWidget* backdrop;                  // beneath the children, as large as the layout; or null
  GdkRGBA color;
  gboolean has_color;
  int natural_width, natural_height;
  gboolean takes_keys;
};

G_DEFINE_TYPE(QelLayout, qel_layout, GTK_TYPE_CONTAINER)

namespace {

constexpr gint kEventMask = GDK_EXPOSURE_MASK | GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK |
                            GDK_BUTTON_RELEASE_MASK | GDK_KEY_PRESS_MASK | GDK_KEY_RELEASE_MASK |
                            GDK_ENTER_NOTIFY_MASK | GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK |
                            GDK_SMOOTH_SCROLL_MASK | GDK_FOCUS_CHANGE_MASK;

LayoutChild* find_child(QelLayout* layout, GtkWidget* widget) {
  auto& children = *layout->children;
  const auto found = std::find_if(children.begin(), children.end(), [&](const LayoutChild& c) { return c.widget == widget; });
  return found == children.end() ? nullptr : &*found;
}

void layout_realize(GtkWidget* widget) {
  GtkAllocation allocation;
  gtk_widget_get_allocation(widget, &allocation);
  gtk_widget_set_realized(widget, TRUE);
  GdkWindowAttr attributes{};
  attributes.window_type = GDK_WINDOW_CHILD;
  attributes.x = allocation.x;
  attributes.y = allocation.y;
  attributes.width = allocation.width;
  attributes.height = allocation.height;
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.visual = gtk_widget_get_visual(widget);
  attributes.event_mask = gtk_widget_get_events(widget) | kEventMask;
  GdkWindow* window = gdk_window_new(gtk_widget_get_parent_window(widget), &attributes,
                                     GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
  gtk_widget_set_window(widget, window);
  gtk_widget_register_window(widget, window);
}

void layout_size_allocate(GtkWidget* widget, GtkAllocation* allocation) {
  gtk_widget_set_allocation(widget, allocation);
  if (gtk_widget_get_realized(widget))
    gdk_window_move_resize(gtk_widget_get_window(widget), allocation->x, allocation->y, allocation->width,
                           allocation->height);
  if (GtkWidget* backdrop = QEL_LAYOUT(widget)->backdrop; backdrop && gtk_widget_get_visible(backdrop)) {
    gtk_widget_get_preferred_size(backdrop, nullptr, nullptr);
    GtkAllocation whole{0, 0, allocation->width, allocation->height};
    gtk_widget_size_allocate(backdrop, &whole);
  }
  for (const LayoutChild& child : *QEL_LAYOUT(widget)->children) {
    if (!gtk_widget_get_visible(child.widget)) continue;
    gtk_widget_get_preferred_size(child.widget, nullptr, nullptr);  // asked, then passed over
    GtkAllocation placed = child.rectangle;
    gtk_widget_size_allocate(child.widget, &placed);
  }
  // A child without a window of its own widens this layout's clip by its own, but its rectangle
  // counts from this layout's window while the clip counts from the parent's: a capture would
  // paint the colour over siblings that far. Whatever the children do, the layout paints only its
  // own rectangle.
  gtk_widget_set_clip(widget, allocation);
}

void layout_preferred_width(GtkWidget* widget, gint* minimum, gint* natural) {
  *minimum = 0;
  *natural = QEL_LAYOUT(widget)->natural_width;
}

void layout_preferred_height(GtkWidget* widget, gint* minimum, gint* natural) {
  *minimum = 0;
  *natural = QEL_LAYOUT(widget)->natural_height;
}

gboolean layout_draw(GtkWidget* widget, cairo_t* cr) {
  QelLayout* layout = QEL_LAYOUT(widget);
  if (layout->has_color) {
    gdk_cairo_set_source_rgba(cr, &layout->color);
    cairo_paint(cr);
  }
  qel::gtk_module::paint_container(widget, cr);
  return GTK_WIDGET_CLASS(qel_layout_parent_class)->draw(widget, cr);
}

gboolean layout_key_press(GtkWidget* widget, GdkEventKey* event) {
  if (QEL_LAYOUT(widget)->takes_keys && gtk_widget_has_focus(widget)) return TRUE;
  return GTK_WIDGET_CLASS(qel_layout_parent_class)->key_press_event(widget, event);
}

void layout_add(GtkContainer* container, GtkWidget* child) {
  qel_layout_put(QEL_LAYOUT(container), child, GdkRectangle{0, 0, 0, 0});
}

void layout_remove(GtkContainer* container, GtkWidget* child) {
  if (QEL_LAYOUT(container)->backdrop == child) {
    QEL_LAYOUT(container)->backdrop = nullptr;
    gtk_widget_unparent(child);
    return;
  }
  auto& children = *QEL_LAYOUT(container)->children;
  const auto found = std::find_if(children.begin(), children.end(), [&](const LayoutChild& c) { return c.widget == child; });
  if (found == children.end()) return;
  const gboolean was_visible = gtk_widget_get_visible(child);
  gtk_widget_unparent(child);
  children.erase(found);
  if (was_visible) gtk_widget_queue_resize(GTK_WIDGET(container));
}

void layout_forall(GtkContainer* container, gboolean, GtkCallback callback, gpointer data) {
  // the callback may remove children (destruction does): walk a copy; the backdrop goes first,
  // so it is drawn beneath the others
  const std::vector<LayoutChild> children = *QEL_LAYOUT(container)->children;
  if (GtkWidget* backdrop = QEL_LAYOUT(container)->backdrop) callback(backdrop, data);
  for (const LayoutChild& child : children) callback(child.widget, data);
}

void layout_finalize(GObject* object) {
  delete QEL_LAYOUT(object)->children;
  G_OBJECT_CLASS(qel_layout_parent_class)->finalize(object);
}

}  // namespace

static void qel_layout_class_init(QelLayoutClass* klass) {
  GObjectClass* object_class = G_OBJECT_CLASS(klass);
  object_class->finalize = layout_finalize;
  GtkWidgetClass* widget_class = GTK_WIDGET_CLASS(klass);
  widget_class->realize = layout_realize;
  widget_class->size_allocate = layout_size_allocate;
  widget_class->get_preferred_width = layout_preferred_width;
  widget_class->get_preferred_height = layout_preferred_height;
  widget_class->draw = layout_draw;
  widget_class->key_press_event = layout_key_press;
  GtkContainerClass* container_class = GTK_CONTAINER_CLASS(klass);
  container_class->add = layout_add;
  container_class->remove = layout_remove;
  container_class->forall = layout_forall;
}

static void qel_layout_init(QelLayout* layout) {
  layout->children = new std::vector<LayoutChild>;
  gtk_widget_set_has_window(GTK_WIDGET(layout), TRUE);
}

GtkWidget* qel_layout_new() { return GTK_WIDGET(g_object_new(QEL_TYPE_LAYOUT, nullptr)); }

void qel_layout_put(QelLayout* layout, GtkWidget* child, const GdkRectangle& rectangle) {
  layout->children->push_back({child, rectangle});
  gtk_widget_set_parent(child, GTK_WIDGET(layout));
}

void qel_layout_set_backdrop(QelLayout* layout, GtkWidget* child) {
  layout->backdrop = child;
  gtk_widget_set_parent(child, GTK_WIDGET(layout));
}

void qel_layout_place(QelLayout* layout, GtkWidget* child, const GdkRectangle& rectangle) {
  if (LayoutChild* found = find_child(layout, child)) found->rectangle = rectangle;
  gtk_widget_queue_resize(GTK_WIDGET(layout));
}

void qel_layout_restack(QelLayout* layout, GtkWidget* const* children, int count) {
  auto& placed = *layout->children;
  for (int i = 0; i < count; ++i) {
    const auto found =
        std::find_if(placed.begin(), placed.end(), [&](const LayoutChild& c) { return c.widget == children[i]; });
    if (found == placed.end()) continue;
    const LayoutChild moved = *found;
    placed.erase(found);
    placed.push_back(moved);
    if (GdkWindow* window = gtk_widget_get_window(moved.widget); window && gtk_widget_get_has_window(moved.widget))
      gdk_window_raise(window);
  }
  gtk_widget_queue_draw(GTK_WIDGET(layout));
}

void qel_layout_set_color(QelLayout* layout, const GdkRGBA* color) {
  layout->has_color = color != nullptr;
  if (color) layout->color = *color;
  gtk_widget_queue_draw(GTK_WIDGET(layout));
}

void qel_layout_set_natural_size(QelLayout* layout, int width, int height) {
  layout->natural_width = width;
  layout->natural_height = height;
  gtk_widget_queue_resize(GTK_WIDGET(layout));
}

void qel_layout_set_takes_keys(QelLayout* layout, gboolean takes) { layout->takes_keys = takes; }
