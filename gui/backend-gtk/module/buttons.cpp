// buttons.cpp: button (GtkButton, its label wrapping), toggle (GtkToggleButton), check
// (GtkCheckButton; a tri-state check cycles unchecked, checked, indeterminate) and radio
// (GtkRadioButton in a group of its own with a hidden second radio, so that it can be cleared:
// the engine keeps the radios of a pane exclusive, and the arrows move through them).
#include <algorithm>
#include <vector>

#include "gui/backend-gtk/module/widgets.h"
#include "gui/backend/face-types.h"

namespace qel::gtk_module {

namespace {

constexpr const char* kCheckKey = "qel-check";        // a check's state, as the core last knew it
constexpr const char* kSentinelKey = "qel-sentinel";  // a radio's hidden partner

CheckState stored_check(GtkWidget* widget) {
  return static_cast<CheckState>(GPOINTER_TO_INT(g_object_get_data(G_OBJECT(widget), kCheckKey)));
}

void show_check(GtkWidget* widget, CheckState check) {
  g_object_set_data(G_OBJECT(widget), kCheckKey, GINT_TO_POINTER(static_cast<int>(check)));
  if (GTK_IS_RADIO_BUTTON(widget) && check != CheckState::on) {
    gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(g_object_get_data(G_OBJECT(widget), kSentinelKey)), TRUE);
    return;
  }
  gtk_toggle_button_set_inconsistent(GTK_TOGGLE_BUTTON(widget), check == CheckState::mixed);
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(widget), check == CheckState::on);
}

void on_clicked(GtkButton* button, gpointer) noexcept {
  WidgetEvent event;
  event.signal = WidgetSignal::clicked;
  report(GTK_WIDGET(button), event);
}

// After GTK toggled it: the state the click gives, cycling for a tri-state check.
void on_toggle_clicked(GtkButton* button, gpointer tri_state) noexcept {
  if (writing()) return;
  GtkWidget* widget = GTK_WIDGET(button);
  CheckState check = gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(widget)) ? CheckState::on : CheckState::off;
  if (tri_state) {
    static constexpr CheckState kNext[] = {CheckState::on, CheckState::mixed, CheckState::off};
    check = kNext[static_cast<int>(stored_check(widget))];
  }
  {
    WriteGuard guard;
    show_check(widget, check);
  }
  WidgetEvent event;
  event.signal = WidgetSignal::toggled;
  event.check = check;
  report(widget, event);
}

GtkWidget* finish(FaceView& view, GtkWidget* button, GtkWidget* label) {
  gtk_container_add(GTK_CONTAINER(button), label);
  view.control = button;
  return button;
}

// A check's or radio's label: one line, as the engine measured it; what does not fit its face
// ends with an ellipsis.
GtkWidget* one_line_label(const std::string& text) {
  GtkWidget* label = gtk_label_new_with_mnemonic(label_text(text, LabelMarks::mnemonic).c_str());
  gtk_label_set_xalign(GTK_LABEL(label), 0.0f);
  gtk_label_set_ellipsize(GTK_LABEL(label), PANGO_ELLIPSIZE_END);
  return label;
}

// Enter on a focused button is its click already (the view's enter handler makes it one), so GTK
// does not activate the button on it a second time; Space clicks it, as a native button's does.
gboolean keep_enter(GtkWidget*, GdkEventKey* event, gpointer) noexcept {
  return event->keyval == GDK_KEY_Return || event->keyval == GDK_KEY_KP_Enter || event->keyval == GDK_KEY_ISO_Enter;
}

GtkWidget* create_button(FaceView& view, const ViewSpec& spec) {
  GtkWidget* button = gtk_button_new();
  g_signal_connect(button, "clicked", G_CALLBACK(on_clicked), nullptr);
  g_signal_connect(button, "key-press-event", G_CALLBACK(keep_enter), nullptr);
  return finish(view, button, wrapping_label(spec.title, 0.5f));
}

GtkWidget* create_toggle(FaceView& view, const ViewSpec& spec) {
  GtkWidget* button = gtk_toggle_button_new();
  g_signal_connect_after(button, "clicked", G_CALLBACK(on_toggle_clicked), nullptr);
  return finish(view, button, wrapping_label(spec.title, 0.5f));
}

GtkWidget* create_check(FaceView& view, const ViewSpec& spec) {
  GtkWidget* button = gtk_check_button_new();
  const bool tri_state = (spec.face_flags & kFaceTriState) != 0;
  g_signal_connect_after(button, "clicked", G_CALLBACK(on_toggle_clicked), GINT_TO_POINTER(tri_state));
  return finish(view, button, one_line_label(spec.title));
}

// The radios the radio is exclusive with, itself among them, in their pane's order: the radios of
// its parent that a user can reach.
std::vector<GtkWidget*> radio_group(GtkWidget* radio) {
  std::vector<GtkWidget*> group;
  GList* siblings = gtk_container_get_children(GTK_CONTAINER(gtk_widget_get_parent(radio)));
  for (GList* item = siblings; item; item = item->next) {
    GtkWidget* sibling = GTK_WIDGET(item->data);
    if (g_object_get_data(G_OBJECT(sibling), kSentinelKey) && gtk_widget_get_mapped(sibling) && gtk_widget_is_sensitive(sibling))
      group.push_back(sibling);
  }
  g_list_free(siblings);
  return group;
}

// An arrow on a focused radio moves to the next radio of its pane (Right, Down) or the previous
// one (Left, Up), round at the ends, and selects it as a click does, as a radio group of GTK's
// own does; Tab moves on as from any face.
gboolean arrow_through_group(GtkWidget* radio, GtkDirectionType direction, gpointer) noexcept {
  const bool forward = direction == GTK_DIR_RIGHT || direction == GTK_DIR_DOWN;
  if (!gtk_widget_is_focus(radio) || !(forward || direction == GTK_DIR_LEFT || direction == GTK_DIR_UP)) return FALSE;
  const std::vector<GtkWidget*> group = radio_group(radio);
  const auto at = std::find(group.begin(), group.end(), radio);
  if (at == group.end()) return FALSE;
  const size_t index = static_cast<size_t>(at - group.begin());
  GtkWidget* next = group[(index + (forward ? 1 : group.size() - 1)) % group.size()];
  gtk_widget_grab_focus(next);
  if (!gtk_toggle_button_get_active(GTK_TOGGLE_BUTTON(next))) gtk_button_clicked(GTK_BUTTON(next));
  return TRUE;
}

GtkWidget* create_radio(FaceView& view, const ViewSpec& spec) {
  GtkWidget* sentinel = gtk_radio_button_new(nullptr);
  g_object_ref_sink(sentinel);
  GtkWidget* button = gtk_radio_button_new_from_widget(GTK_RADIO_BUTTON(sentinel));
  gtk_toggle_button_set_active(GTK_TOGGLE_BUTTON(sentinel), TRUE);
  g_object_set_data_full(G_OBJECT(button), kSentinelKey, sentinel, [](gpointer widget) {
    gtk_widget_destroy(GTK_WIDGET(widget));
    g_object_unref(widget);
  });
  g_signal_connect_after(button, "clicked", G_CALLBACK(on_toggle_clicked), nullptr);
  g_signal_connect(button, "focus", G_CALLBACK(arrow_through_group), nullptr);
  return finish(view, button, one_line_label(spec.title));
}

void set_label(FaceView& view, const std::string& text) {
  GtkWidget* label = gtk_bin_get_child(control_of<GtkBin>(view));
  if (GTK_IS_LABEL(label)) gtk_label_set_text_with_mnemonic(GTK_LABEL(label), label_text(text, LabelMarks::mnemonic).c_str());
}

void set_check(FaceView& view, CheckState check) { show_check(control_of<GtkWidget>(view), check); }

constexpr WidgetFamily kButton{.create = create_button, .set_text = set_label};
constexpr WidgetFamily kToggle{.create = create_toggle, .set_text = set_label, .set_check = set_check};
constexpr WidgetFamily kCheck{.create = create_check, .set_text = set_label, .set_check = set_check};
constexpr WidgetFamily kRadio{.create = create_radio, .set_text = set_label, .set_check = set_check};

}  // namespace

std::string label_text(const std::string& text, LabelMarks marks) {
  std::string shown;
  shown.reserve(text.size() + 1);
  for (size_t i = 0; i < text.size(); ++i) {
    const bool marker = text[i] == '&' && i + 1 < text.size();
    if (marker && text[i + 1] == '&') {
      shown += text[++i];
    } else if (marker) {
      if (marks == LabelMarks::mnemonic) shown += '_';
    } else {
      if (text[i] == '_' && marks == LabelMarks::mnemonic) shown += '_';  // GTK's own marker, shown as itself
      shown += text[i];
    }
  }
  return shown;
}

GtkWidget* wrapping_label(const std::string& text, float xalign) {
  GtkWidget* label = gtk_label_new_with_mnemonic(label_text(text, LabelMarks::mnemonic).c_str());
  gtk_label_set_line_wrap(GTK_LABEL(label), TRUE);
  gtk_label_set_line_wrap_mode(GTK_LABEL(label), PANGO_WRAP_WORD_CHAR);
  PangoAttrList* attributes = text_attributes();
  gtk_label_set_attributes(GTK_LABEL(label), attributes);
  pango_attr_list_unref(attributes);
  gtk_label_set_justify(GTK_LABEL(label), xalign == 0.5f ? GTK_JUSTIFY_CENTER : GTK_JUSTIFY_LEFT);
  gtk_label_set_xalign(GTK_LABEL(label), xalign);
  return label;
}

const WidgetFamily& button_family(ViewKind kind) {
  switch (kind) {
    case ViewKind::toggle: return kToggle;
    case ViewKind::check: return kCheck;
    case ViewKind::radio: return kRadio;
    default: return kButton;
  }
}

}  // namespace qel::gtk_module
