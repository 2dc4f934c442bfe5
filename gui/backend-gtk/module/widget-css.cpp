// widget-css.cpp: the application's style for native widgets (widgets.h): the engine sizes
// widgets itself (a button 23 pixels high), so the theme's padding and minimum sizes would clip
// them (a slider keeps no padding across its trough: the theme's 12 pixels on each side leave a
// 23-pixel slider nothing to draw in); a check's or radio's box and the gap after it take 15 of
// the 16 pixels the engine adds to its text's width (the one left over takes up the rounding of
// the face's size to pixels); scroll bars keep 17 pixels of their own instead of overlaying the
// content; a field's text starts kTextInset pixels in from its frame. Widgets take a new state at
// once, with no transition: the theme would fade each change of state in over 200 ms, a dozen
// paints, and a window that maps under the pointer and takes the focus changes the states of what
// is under the pointer and of the focused widget just after its first paint (a transition cannot
// be kept off for the first frame alone: taking a style away again restyles and repaints the
// whole window). Scrolls land at once too (GTK's animations off): a text view's animated scroll
// to its caret stopped where the next change of its text found it, so a key's Page Up or
// Ctrl+Home in a log being written to ended part of the way.
#include <string>

#include "gui/backend-gtk/module/widgets.h"

namespace qel::gtk_module {

namespace {

constexpr const char* kWidgetCss = R"css(
button, entry, combobox button, spinbutton, notebook tab, progressbar, scale {
  min-height: 0; min-width: 0;
}
button { padding: 1px 4px; }
combobox button { padding: 0 3px; }
notebook tab { padding: 2px 6px; }
checkbutton, radiobutton { padding: 0; }
checkbutton check, radiobutton radio { margin: 0 2px 0 0; min-width: 11px; min-height: 11px; }
checkbutton label, radiobutton label { margin: 0; }
progressbar trough, progressbar progress { min-height: 0; min-width: 0; }
scale.horizontal { padding-top: 0; padding-bottom: 0; }
scale.vertical { padding-left: 0; padding-right: 0; }
scrollbar slider { min-width: 13px; min-height: 13px; }
scrollbar { border-width: 1px; }
scrollbar button { min-width: 13px; min-height: 13px; padding: 0; }
* { transition: none; }
)css";

}  // namespace

void install_widget_css() {
  static bool installed = false;
  if (installed) return;
  installed = true;
  const std::string css = std::string(kWidgetCss) + "entry { padding: 0 " + std::to_string(kTextInset) + "px; }";
  GtkCssProvider* provider = gtk_css_provider_new();
  gtk_css_provider_load_from_data(provider, css.c_str(), -1, nullptr);
  gtk_style_context_add_provider_for_screen(gdk_screen_get_default(), GTK_STYLE_PROVIDER(provider),
                                            GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(provider);
  g_object_set(gtk_settings_get_default(), "gtk-enable-animations", FALSE, nullptr);
}

}  // namespace qel::gtk_module
