// widgets.cpp: the native widgets' creation by kind, the writes every widget shares (place,
// visibility, sensitivity, colour, stacking, repainting), the rate timers, and the way signals
// reach the core (widgets.h).
#include "gui/backend-gtk/module/widgets.h"

#include <string>
#include <utility>

#include "gui/backend-gtk/module/qel-layout.h"
#include "gui/backend/face-types.h"

namespace qel::gtk_module {

namespace {

int write_depth = 0;

// GTK registers a type on first use: a name not registered yet is looked up as a builder does, by
// its get_type function in the program, so a type no code touched before is found too.
GType custom_type(const std::string& name) {
  static GtkBuilder* const builder = gtk_builder_new();
  return gtk_builder_get_type_from_name(builder, name.c_str());
}

GtkWidget* create_custom(FaceView& view, const ViewSpec& spec) {
  const GType type = custom_type(spec.custom_type);
  if (type == 0 || !g_type_is_a(type, GTK_TYPE_WIDGET) || G_TYPE_IS_ABSTRACT(type)) return nullptr;
  GtkWidget* widget = GTK_WIDGET(g_object_new(type, nullptr));
  view.control = widget;
  return widget;
}

constexpr WidgetFamily kCustom{.create = create_custom};

// The containers made in views.cpp take only their title.
constexpr WidgetFamily kWindow{.create = nullptr, .set_text = [](FaceView& view, const std::string& text) {
                                 gtk_window_set_title(control_of<GtkWindow>(view), text.c_str());
                               }};
constexpr WidgetFamily kGroupBox{.create = nullptr, .set_text = [](FaceView& view, const std::string& text) {
                                   gtk_frame_set_label(control_of<GtkFrame>(view), text.empty() ? nullptr : text.c_str());
                                   show_font_lines(view);  // the title is a new label
                                 }};

// The families by kind.
const std::pair<ViewKind, const WidgetFamily& (*)()> kFamilies[] = {
    {ViewKind::button, []() -> const WidgetFamily& { return button_family(ViewKind::button); }},
    {ViewKind::toggle, []() -> const WidgetFamily& { return button_family(ViewKind::toggle); }},
    {ViewKind::check, []() -> const WidgetFamily& { return button_family(ViewKind::check); }},
    {ViewKind::radio, []() -> const WidgetFamily& { return button_family(ViewKind::radio); }},
    {ViewKind::field, field_family},
    {ViewKind::area, area_family},
    {ViewKind::text, text_family},
    {ViewKind::text_list, text_list_family},
    {ViewKind::drop_down, drop_family},
    {ViewKind::drop_list, drop_family},
    {ViewKind::progress, progress_family},
    {ViewKind::slider, slider_family},
    {ViewKind::scroller, scroller_family},
    {ViewKind::tab_panel, tab_panel_family},
    {ViewKind::calendar, calendar_family},
    {ViewKind::custom, custom_family},
    {ViewKind::window, []() -> const WidgetFamily& { return kWindow; }},
    {ViewKind::group_box, []() -> const WidgetFamily& { return kGroupBox; }},
};

gboolean tick(gpointer data) noexcept {
  const auto id = GPOINTER_TO_UINT(data);
  to_language([id] {
    WidgetEvent event;
    event.signal = WidgetSignal::timer;
    event.view = id;
    core->widget(event);
  });
  return G_SOURCE_CONTINUE;
}

QelLayout* parent_layout(const FaceView& view) {
  GtkWidget* widget = GTK_WIDGET(view.widget);
  GtkWidget* parent = widget ? gtk_widget_get_parent(widget) : nullptr;
  return parent && QEL_IS_LAYOUT(parent) ? QEL_LAYOUT(parent) : nullptr;
}

constexpr const char* kColorStyleKey = "qel-color-style";  // a widget's background provider

// The face's colour as a CSS colour; the alpha written with integers (the process's locale may
// write a decimal comma).
std::string css_color(const ViewSpec& color) {
  const int opacity = (255 - color.a) * 1000 / 255;
  return "rgba(" + std::to_string(color.r) + "," + std::to_string(color.g) + "," + std::to_string(color.b) + "," +
         std::to_string(opacity / 1000) + "." + std::to_string(1000 + opacity % 1000).substr(1) + ")";
}

// A widget's background: its face's colour, by a style of its own (none: the theme's). A text's
// is its event box's, an area's its text's.
void set_widget_color(FaceView& view, const ViewSpec& color) {
  GtkWidget* widget = GTK_WIDGET(view.kind == ViewKind::text ? view.widget : view.control);
  if (!widget) return;
  GtkStyleContext* context = gtk_widget_get_style_context(widget);
  if (auto* old = static_cast<GtkStyleProvider*>(g_object_get_data(G_OBJECT(widget), kColorStyleKey))) {
    gtk_style_context_remove_provider(context, old);
    g_object_set_data(G_OBJECT(widget), kColorStyleKey, nullptr);
  }
  if (!color.has_color) return;
  const std::string background = "background-color: " + css_color(color) + "; background-image: none;";
  const std::string css = "*:not(selection) { " + background + " } text, view, calendar { " + background + " }";
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider(context, GTK_STYLE_PROVIDER(provider), GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_set_data_full(G_OBJECT(widget), kColorStyleKey, provider, g_object_unref);
}

}  // namespace

const WidgetFamily& custom_family() { return kCustom; }

const WidgetFamily* family_of(ViewKind kind) {
  for (const auto& [entry, family] : kFamilies)
    if (entry == kind) return &family();
  return nullptr;
}

WriteGuard::WriteGuard() { ++write_depth; }
WriteGuard::~WriteGuard() { --write_depth; }
bool writing() { return write_depth > 0; }

int report(GtkWidget* widget, WidgetEvent event) {
  const FaceView* view = face_view_of(widget);
  if (!view || writing()) return 1;
  event.view = view->id;
  if (language_held()) {
    to_language([event] { core->widget(event); });
    return 1;
  }
  return core->widget(event);
}

namespace {

constexpr const char* kFocusKeptKey = "qel-focus-kept";

// A combo box's own list, open, takes the keyboard from its window until it closes: the face
// keeps the focus meanwhile (no unfocus as the list opens, no focus as it closes), as the user
// has not left it.
bool kept_through_list(GtkWidget* widget, GtkWidget* control, bool in) {
  if (!GTK_IS_COMBO_BOX(control)) return false;
  if (in) {
    const bool kept = g_object_get_data(G_OBJECT(widget), kFocusKeptKey) != nullptr;
    g_object_set_data(G_OBJECT(widget), kFocusKeptKey, nullptr);
    return kept;
  }
  gboolean open = FALSE;
  g_object_get(control, "popup-shown", &open, nullptr);
  if (open) g_object_set_data(G_OBJECT(widget), kFocusKeptKey, GINT_TO_POINTER(1));
  return open;
}

// The keyboard focus came or went: reported for a widget inside the control of its face view (the
// control itself, or the entry or button a combo box hands the focus to), in a window that is
// still a face's. A widget being destroyed (its view let go first) or one in a window being
// destroyed loses the focus after its face let it go, and reports nothing.
gboolean on_focus_change(GtkWidget* widget, GdkEventFocus* event, gpointer) noexcept {
  const FaceView* view = face_view_of(widget);
  auto* control = view ? static_cast<GtkWidget*>(view->control) : nullptr;
  if (control && (widget == control || gtk_widget_is_ancestor(widget, control)) &&
      face_view_of(gtk_widget_get_toplevel(widget)) && !kept_through_list(widget, control, event->in)) {
    WidgetEvent change;
    change.signal = event->in ? WidgetSignal::focused : WidgetSignal::unfocused;
    report(widget, change);
  }
  return FALSE;
}

}  // namespace

void report_focus_changes(GtkWidget* widget) {
  g_signal_connect(widget, "focus-in-event", G_CALLBACK(on_focus_change), nullptr);
  g_signal_connect(widget, "focus-out-event", G_CALLBACK(on_focus_change), nullptr);
}

namespace {

// Nothing a widget draws reaches past its face's box: GTK widens a widget's clip, where it may
// draw, by whatever its children draw outside it (a label's word longer than its width, a combo
// box's item wider than the box), over the faces beside it.
void clip_to_box(GtkWidget* widget, GdkRectangle* allocation, gpointer) noexcept { gtk_widget_set_clip(widget, allocation); }

}  // namespace

bool create_widget(FaceView& view, const ViewSpec& spec) {
  const WidgetFamily* family = family_of(spec.kind);
  if (!family || !family->create || !has_place(spec)) return false;
  install_widget_css();
  GtkWidget* widget = family->create(view, spec);
  if (!widget) return false;
  gtk_widget_set_sensitive(widget, spec.enabled);
  g_signal_connect(widget, "size-allocate", G_CALLBACK(clip_to_box), nullptr);
  gtk_widget_show_all(widget);
  gtk_widget_set_visible(widget, spec.visible);
  set_least_height(widget, spec.kind);
  put_in_place(spec, widget);
  hang_face_view(widget, &view);
  return true;
}

void place(FaceView& view, int32_t x, int32_t y, int32_t width, int32_t height) {
  GtkWidget* widget = GTK_WIDGET(view.widget);
  if (!widget) return;
  if (view.kind == ViewKind::window) {
    gtk_window_move(GTK_WINDOW(widget), x, y);
    resize_window(GTK_WINDOW(widget), std::max(width, 1), std::max(height, 1) + height_above_content(view));
    qel_layout_set_natural_size(QEL_LAYOUT(view.content), width, height);
    return;
  }
  if (QelLayout* parent = parent_layout(view)) qel_layout_place(parent, widget, GdkRectangle{x, y, width, height});
}

void set_visible(FaceView& view, bool visible) {
  if (GtkWidget* widget = GTK_WIDGET(view.widget)) gtk_widget_set_visible(widget, visible);
}

void set_enabled(FaceView& view, bool enabled) {
  if (GtkWidget* widget = GTK_WIDGET(view.widget)) gtk_widget_set_sensitive(widget, enabled);
}

void set_color(FaceView& view, const ViewSpec& color) {
  if (!view.content || !QEL_IS_LAYOUT(view.content)) return set_widget_color(view, color);
  const GdkRGBA rgba{color.r / 255.0, color.g / 255.0, color.b / 255.0, (255 - color.a) / 255.0};
  qel_layout_set_color(QEL_LAYOUT(view.content), color.has_color ? &rgba : nullptr);
}

void adopt(FaceView& parent, FaceView& child) {
  GtkWidget* widget = GTK_WIDGET(child.widget);
  if (!widget || !parent.content || !QEL_IS_LAYOUT(parent.content)) return;
  GtkWidget* old = gtk_widget_get_parent(widget);
  if (old == parent.content) return;
  GtkAllocation allocation;
  if (!old || !QEL_IS_LAYOUT(old) || !qel_layout_child_rectangle(QEL_LAYOUT(old), widget, &allocation))
    gtk_widget_get_allocation(widget, &allocation);
  g_object_ref(widget);
  if (old) gtk_container_remove(GTK_CONTAINER(old), widget);
  qel_layout_put(QEL_LAYOUT(parent.content), widget, allocation);
  g_object_unref(widget);
}

void restack(FaceView& container, const std::vector<FaceView*>& children) {
  if (!container.content || !QEL_IS_LAYOUT(container.content)) return;
  std::vector<GtkWidget*> widgets;
  for (const FaceView* child : children)
    if (child->widget && gtk_widget_get_parent(GTK_WIDGET(child->widget)) == container.content)
      widgets.push_back(GTK_WIDGET(child->widget));
  qel_layout_restack(QEL_LAYOUT(container.content), widgets.data(), static_cast<int>(widgets.size()));
}

// Paints the view now: queued, then the window's pending updates processed.
void redraw(FaceView& view) {
  GtkWidget* widget = GTK_WIDGET(view.widget);
  if (!widget) return;
  gtk_widget_queue_draw(widget);
  GdkWindow* window = gtk_widget_get_window(widget);
  if (window && gtk_widget_get_mapped(widget)) paint_pending(widget);
}

// Below input and painting, as the OS's timer messages are.
void start_timer(FaceView& view, uint32_t milliseconds) {
  stop_timer(view);
  view.timer = g_timeout_add_full(G_PRIORITY_DEFAULT_IDLE, milliseconds, tick, GUINT_TO_POINTER(view.id), nullptr);
}

void stop_timer(FaceView& view) {
  if (view.timer != 0) g_source_remove(view.timer);
  view.timer = 0;
}

}  // namespace qel::gtk_module
