// input-method.cpp: the input method of a face with a caret (options [caret: face]): a
// GtkIMMulticontext on the face's container, fed the face's keys before anything else, its
// cursor at the caret face's rectangle. What the method says while it filters a key is held and
// handed to the core with the key, in order; what it says at other times goes at once.
#include "gui/backend-gtk/module/module.h"

namespace qel::gtk_module {

namespace {

constexpr const char* kInputMethodKey = "qel-input-method";

// The signals of the key being filtered (null while none is).
std::vector<ImeSignal>* held_signals = nullptr;

void hand_on(GtkWidget* container, ImeSignal signal) {
  if (held_signals) {
    held_signals->push_back(std::move(signal));
    return;
  }
  const FaceView* view = face_view_of(container);
  if (!view) return;
  const uint32_t id = view->id;
  to_language([id, signal = std::move(signal)] { core->input_method_signals(id, {signal}); });
}

void on_preedit_start(GtkIMContext*, gpointer container) noexcept {
  hand_on(GTK_WIDGET(container), {ImeSignal::Kind::start, {}});
}

void on_preedit_end(GtkIMContext*, gpointer container) noexcept {
  hand_on(GTK_WIDGET(container), {ImeSignal::Kind::end, {}});
}

void on_preedit_changed(GtkIMContext* context, gpointer container) noexcept {
  gchar* text = nullptr;
  gtk_im_context_get_preedit_string(context, &text, nullptr, nullptr);
  hand_on(GTK_WIDGET(container), {ImeSignal::Kind::change, text ? text : ""});
  g_free(text);
}

void on_commit(GtkIMContext*, const gchar* text, gpointer container) noexcept {
  hand_on(GTK_WIDGET(container), {ImeSignal::Kind::commit, text ? text : ""});
}

void on_realize(GtkWidget* container, gpointer context) noexcept {
  gtk_im_context_set_client_window(GTK_IM_CONTEXT(context), gtk_widget_get_window(container));
}

void on_unrealize(GtkWidget*, gpointer context) noexcept { gtk_im_context_set_client_window(GTK_IM_CONTEXT(context), nullptr); }

gboolean on_focus_change(GtkWidget*, GdkEventFocus* event, gpointer context) noexcept {
  if (event->in) gtk_im_context_focus_in(GTK_IM_CONTEXT(context));
  else gtk_im_context_focus_out(GTK_IM_CONTEXT(context));
  return FALSE;
}

// The caret face's rectangle in the container's pixels, where a method's window goes.
void follow_caret(GtkIMContext* context, GtkWidget* container, const FaceView& view) {
  const FaceView* caret = core->caret_of(view.id);
  GtkWidget* widget = caret ? GTK_WIDGET(caret->widget) : nullptr;
  if (!widget) return;
  GdkRectangle place{0, 0, gtk_widget_get_allocated_width(widget), gtk_widget_get_allocated_height(widget)};
  if (gtk_widget_translate_coordinates(widget, container, 0, 0, &place.x, &place.y))
    gtk_im_context_set_cursor_location(context, &place);
}

}  // namespace

void attach_input_method(GtkWidget* container) {
  GtkIMContext* context = gtk_im_multicontext_new();
  g_object_set_data_full(G_OBJECT(container), kInputMethodKey, context, g_object_unref);
  g_signal_connect(context, "preedit-start", G_CALLBACK(on_preedit_start), container);
  g_signal_connect(context, "preedit-end", G_CALLBACK(on_preedit_end), container);
  g_signal_connect(context, "preedit-changed", G_CALLBACK(on_preedit_changed), container);
  g_signal_connect(context, "commit", G_CALLBACK(on_commit), container);
  g_signal_connect(container, "realize", G_CALLBACK(on_realize), context);
  g_signal_connect(container, "unrealize", G_CALLBACK(on_unrealize), context);
  g_signal_connect(container, "focus-in-event", G_CALLBACK(on_focus_change), context);
  g_signal_connect(container, "focus-out-event", G_CALLBACK(on_focus_change), context);
  if (gtk_widget_get_realized(container)) on_realize(container, context);
}

std::optional<bool> through_input_method(GtkWidget* container, GdkEventKey* key, const NativeMsg& msg) {
  auto* context = static_cast<GtkIMContext*>(g_object_get_data(G_OBJECT(container), kInputMethodKey));
  const FaceView* view = face_view_of(container);
  if (!context || !view) return std::nullopt;
  follow_caret(context, container, *view);
  ImeKey filtered{msg, false, {}};
  held_signals = &filtered.signals;
  filtered.filtered = gtk_im_context_filter_keypress(context, key);
  held_signals = nullptr;
  return core->input_method_key(filtered) >= 1 && !filtered.filtered;
}

}  // namespace qel::gtk_module
