// widget-font.cpp: a native widget's font (widget-font.h).
#include "gui/backend-gtk/widget-font.h"

#include "evaluator/object.h"
#include "gui/text/text-format.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

AntiAlias anti_alias_of(const Cell& value) {
  if (cell_type(value) == Type::logic && value.w1 != 0) return AntiAlias::gray;
  if (cell_type(value) == Type::word && symbol_canonical(value.w2) == symbol_canonical(symbol_intern_cstring("ClearType")))
    return AntiAlias::subpixel;
  return AntiAlias::desktop;
}

double dpi_of(const GtkState& state) { return state.scale * 96; }

}  // namespace

void set_widget_font(GtkState& state, FaceView& view, const Cell& face) {
  if (!view.control) return;  // a container's text is the engine's to draw
  const Cell font = object_field(face, "font");
  if (!is_font_object(font)) {
    state.module->set_font(view, std::nullopt);
    return;
  }
  native_font_description(font, dpi_of(state));
  WidgetFontSpec widget_font{font_fields(font), 0, anti_alias_of(object_field(font, "anti-alias?"))};
  widget_font.pixels = widget_font.fields.points * dpi_of(state) / 72;
  state.module->set_font(view, widget_font);
}

}  // namespace qel
