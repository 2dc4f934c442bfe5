// qel-layout.cpp: the QelLayout container (qel-layout.h).
#include "gui/backend-gtk/module/qel-layout.h"

#include "gui/backend-gtk/module/module.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

struct LayoutChild {
  GtkWidget* widget;
  GdkRectangle rectangle;
  bool stacked = false;         // drawn in a window of its own, above the sibling windows before it
  GdkWindow* window = nullptr;  // that window, while the layout is realized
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

// --- Stacking
//
// GDK draws a window's child windows over everything the window itself shows, and stacks them in
// the order they came. A child with a window of its own (a base, a panel), or holding widgets
// that have one (an area's text, a tab panel's pages), is therefore painted over every sibling
// drawn in the layout's own window (a button, a field), even one that comes after it in the pane,
// while the later sibling's input windows lie above it: the eye saw the earlier face, the pointer
// found the later one. A child drawn in the layout's window that overlaps such a sibling before it
// is given a window of its own (as GTK's overlay gives its children), transparent and taking no
// input itself, and the windows of all children are kept in the children's order.

// Whether the widget, or a widget inside it, has a window of its own: one painted over whatever
// the window the widget draws in shows.
bool paints_in_own_window(GtkWidget* widget) {
  if (gtk_widget_get_has_window(widget)) return true;
  if (!GTK_IS_CONTAINER(widget)) return false;
  bool found = false;
  gtk_container_forall(
      GTK_CONTAINER(widget),
      [](GtkWidget* inside, gpointer data) {
        bool& found = *static_cast<bool*>(data);
        found = found || paints_in_own_window(inside);
      },
      &found);
  return found;
}

// The child's window, made in the layout's at the child's rectangle: the child draws into it.
void open_child_window(QelLayout* layout, LayoutChild& child) {
  GtkWidget* widget = GTK_WIDGET(layout);
  GdkWindowAttr attributes{};
  attributes.window_type = GDK_WINDOW_CHILD;
  attributes.x = child.rectangle.x;
  attributes.y = child.rectangle.y;
  attributes.width = std::max(child.rectangle.width, 1);
  attributes.height = std::max(child.rectangle.height, 1);
  attributes.wclass = GDK_INPUT_OUTPUT;
  attributes.visual = gtk_widget_get_visual(widget);
  attributes.event_mask = 0;  // input over it outside the child's own windows goes to the layout's
  child.window = gdk_window_new(gtk_widget_get_window(widget), &attributes, GDK_WA_X | GDK_WA_Y | GDK_WA_VISUAL);
  gtk_widget_register_window(widget, child.window);
  gtk_widget_set_parent_window(child.widget, child.window);
  gdk_window_show(child.window);
}

void close_child_window(QelLayout* layout, LayoutChild& child) {
  if (!child.window) return;
  gtk_widget_unregister_window(GTK_WIDGET(layout), child.window);
  gdk_window_destroy(child.window);
  child.window = nullptr;
}

// A window of its own for a child drawn in the layout's: a realized child is realized again in it
// (and allocated again, from the window's corner).
void give_window(QelLayout* layout, LayoutChild& child) {
  child.stacked = true;
  GtkWidget* widget = GTK_WIDGET(layout);
  if (!gtk_widget_get_realized(widget)) return;  // opened as the layout is realized
  const bool was_realized = gtk_widget_get_realized(child.widget);
  if (was_realized) gtk_widget_unrealize(child.widget);
  open_child_window(layout, child);
  if (gtk_widget_get_mapped(widget) && gtk_widget_get_child_visible(child.widget)) gtk_widget_map(child.widget);
  else if (was_realized) gtk_widget_realize(child.widget);
}

// --- Cramped children
//
// A child whose rectangle is smaller than the least size its widget is drawn in (a check of 5x5
// has no room for its box; an area or a text-list needs no more than its frame, framed-scroll.cpp)
// is allocated its least size: GTK lays it out whole, without a complaint, and its clip, the
// face's box, cuts what it draws past the box (GTK draws a toplevel's windows in one pass, cutting each
// widget to its clip). Its input windows keep the size it was laid out in: a window given to cut
// them as well took the child out of the order GTK gives the focus in when a window shows.

constexpr const char* kLeastHeightKey = "qel-least-height";  // a child's least height, set for it

// The least size GTK lays a widget out in without a complaint: its least width, and its least height
// at that width or the height set for it where that one counts the lines of a text that may be cut
// (a text's least width is a character's or an ellipsis's: it wraps or ends in "…").
GtkRequisition least_size(GtkWidget* widget) {
  GtkRequisition least{};
  gtk_widget_get_preferred_width(widget, &least.width, nullptr);
  gtk_widget_get_preferred_height_for_width(widget, least.width, &least.height, nullptr);
  if (const gint set = GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kLeastHeightKey)); set > 0)
    least.height = std::min(least.height, set);
  return least;
}

bool overlaps_any(const GdkRectangle& rectangle, const std::vector<GdkRectangle>& others) {
  return std::any_of(others.begin(), others.end(), [&](const GdkRectangle& other) { return gdk_rectangle_intersect(&rectangle, &other, nullptr); });
}

// The shown children drawn in the layout's window that overlap a shown sibling before them with a
// window get one of their own (kept once given); whether one did.
bool stack_over_windows(QelLayout* layout) {
  std::vector<GdkRectangle> covering;
  bool given = false;
  for (LayoutChild& child : *layout->children) {
    if (!gtk_widget_get_visible(child.widget)) continue;
    const bool own = gtk_widget_get_has_window(child.widget);
    if (!own && !child.stacked && overlaps_any(child.rectangle, covering)) {
      give_window(layout, child);
      given = true;
    }
    if (own || child.stacked || paints_in_own_window(child.widget)) covering.push_back(child.rectangle);
  }
  return given;
}

// The layout's child windows that belong to its children, bottom first as they stack now, each
// with its child's place: the window the child has or was given, or those its widgets made in the
// layout's (input windows, a text view's).
std::vector<std::pair<size_t, GdkWindow*>> child_windows(QelLayout* layout) {
  GtkWidget* widget = GTK_WIDGET(layout);
  std::unordered_map<const void*, size_t> places;  // a child, or the window it was given
  const auto& children = *layout->children;
  for (size_t place = 0; place < children.size(); ++place) {
    places[children[place].widget] = place;
    if (children[place].window) places[children[place].window] = place;
  }
  std::vector<std::pair<size_t, GdkWindow*>> owned;
  for (GList* item = gdk_window_peek_children(gtk_widget_get_window(widget)); item; item = item->next) {
    auto* window = static_cast<GdkWindow*>(item->data);
    gpointer data = nullptr;
    gdk_window_get_user_data(window, &data);
    const void* owner = window;  // a window given to a child is the layout's
    if (data != widget) {
      GtkWidget* up = GTK_IS_WIDGET(data) ? GTK_WIDGET(data) : nullptr;
      while (up && gtk_widget_get_parent(up) != widget) up = gtk_widget_get_parent(up);
      owner = up;
    }
    if (const auto found = places.find(owner); found != places.end()) owned.emplace_back(found->second, window);
  }
  std::reverse(owned.begin(), owned.end());  // GDK lists the top first
  return owned;
}

// Raises the children's windows where they do not stack in the children's order (the windows of
// one child keep theirs).
void keep_windows_in_order(QelLayout* layout) {
  if (!gtk_widget_get_realized(GTK_WIDGET(layout))) return;
  std::vector<std::pair<size_t, GdkWindow*>> windows = child_windows(layout);
  const auto by_place = [](const auto& a, const auto& b) { return a.first < b.first; };
  if (std::is_sorted(windows.begin(), windows.end(), by_place)) return;
  std::stable_sort(windows.begin(), windows.end(), by_place);
  for (const auto& [place, window] : windows) gdk_window_raise(window);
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
  for (LayoutChild& child : *QEL_LAYOUT(widget)->children)
    if (child.stacked) open_child_window(QEL_LAYOUT(widget), child);
}

// The children go first (their windows may be inside the ones they were given), then those.
void layout_unrealize(GtkWidget* widget) {
  gtk_container_forall(GTK_CONTAINER(widget), [](GtkWidget* child, gpointer) { gtk_widget_unrealize(child); }, nullptr);
  for (LayoutChild& child : *QEL_LAYOUT(widget)->children) close_child_window(QEL_LAYOUT(widget), child);
  GTK_WIDGET_CLASS(qel_layout_parent_class)->unrealize(widget);
}

void layout_map(GtkWidget* widget) {
  GTK_WIDGET_CLASS(qel_layout_parent_class)->map(widget);
  keep_windows_in_order(QEL_LAYOUT(widget));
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
  QelLayout* layout = QEL_LAYOUT(widget);
  stack_over_windows(layout);
  for (LayoutChild& child : *layout->children) {
    if (!gtk_widget_get_visible(child.widget)) continue;
    GtkAllocation placed = child.rectangle;
    if (child.stacked) {  // the child fills its window, which is placed instead
      if (child.window) gdk_window_move_resize(child.window, placed.x, placed.y, std::max(placed.width, 1), std::max(placed.height, 1));
      placed.x = placed.y = 0;
    }
    const GtkRequisition least = least_size(child.widget);
    placed.width = std::max(placed.width, least.width);
    placed.height = std::max(placed.height, least.height);
    gtk_widget_size_allocate(child.widget, &placed);
    if (placed.width > child.rectangle.width || placed.height > child.rectangle.height) {
      const GtkAllocation box{placed.x, placed.y, child.rectangle.width, child.rectangle.height};
      gtk_widget_set_clip(child.widget, &box);
    }
  }
  keep_windows_in_order(layout);
  // A child without a window of its own widens this layout's clip by its own, but its rectangle
  // counts from this layout's window while the clip counts from the parent's: a capture would
  // paint the colour over siblings that far. Whatever the children do, the layout paints only its
  // own rectangle.
  gtk_widget_set_clip(widget, allocation);
}

// A layout takes any size its children are placed in, but no less than its backdrop's least (a
// group-box's frame with its title).
void layout_preferred_width(GtkWidget* widget, gint* minimum, gint* natural) {
  GtkWidget* backdrop = QEL_LAYOUT(widget)->backdrop;
  *minimum = 0;
  if (backdrop && gtk_widget_get_visible(backdrop)) gtk_widget_get_preferred_width(backdrop, minimum, nullptr);
  *natural = std::max(QEL_LAYOUT(widget)->natural_width, *minimum);
}

void layout_preferred_height(GtkWidget* widget, gint* minimum, gint* natural) {
  GtkWidget* backdrop = QEL_LAYOUT(widget)->backdrop;
  *minimum = 0;
  if (backdrop && gtk_widget_get_visible(backdrop)) gtk_widget_get_preferred_height(backdrop, minimum, nullptr);
  *natural = std::max(QEL_LAYOUT(widget)->natural_height, *minimum);
}

// The face's colour and its own paint in the layout's window; the children in the windows they
// draw in (the windows given to children are drawn apart, each with its child).
gboolean layout_draw(GtkWidget* widget, cairo_t* cr) {
  QelLayout* layout = QEL_LAYOUT(widget);
  if (gtk_cairo_should_draw_window(cr, gtk_widget_get_window(widget))) {
    if (layout->has_color) {
      gdk_cairo_set_source_rgba(cr, &layout->color);
      cairo_paint(cr);
    }
    qel::gtk_module::paint_container(widget, cr);
  }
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
  if (found->stacked) gtk_widget_set_parent_window(child, nullptr);  // it may go into another layout
  close_child_window(QEL_LAYOUT(container), *found);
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
  widget_class->unrealize = layout_unrealize;
  widget_class->map = layout_map;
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
  }
  if (stack_over_windows(layout)) gtk_widget_queue_resize(GTK_WIDGET(layout));
  keep_windows_in_order(layout);
  gtk_widget_queue_draw(GTK_WIDGET(layout));
}

gboolean qel_layout_child_rectangle(QelLayout* layout, GtkWidget* child, GdkRectangle* rectangle) {
  const LayoutChild* found = find_child(layout, child);
  if (found) *rectangle = found->rectangle;
  return found != nullptr;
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

void qel_layout_set_least_height(GtkWidget* child, int height) {
  g_object_set_data(G_OBJECT(child), kLeastHeightKey, GINT_TO_POINTER(height));
}
