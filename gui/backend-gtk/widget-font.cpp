// widget-font.cpp: a native widget's font (widget-font.h).
#include "gui/backend-gtk/widget-font.h"

#include <algorithm>
#include <iterator>

#include "datatypes/scalars/tuple.h"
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

// The widgets whose text takes the font's colour: texts, fields and lists. Buttons and check
// boxes keep the theme's, as buttons the system draws do.
constexpr ViewKind kColouredByFont[] = {ViewKind::text,      ViewKind::field,      ViewKind::area,
                                        ViewKind::text_list, ViewKind::drop_down, ViewKind::drop_list};

std::optional<Rgb> text_colour(const FaceView& view, const Cell& font) {
  const Cell color = object_field(font, "color");
  if (cell_type(color) != Type::tuple || std::ranges::find(kColouredByFont, view.kind) == std::end(kColouredByFont))
    return std::nullopt;
  const uint8_t* bytes = tuple_bytes(color);
  return Rgb{bytes[0], bytes[1], bytes[2]};
}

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
  widget_font.color = text_colour(view, font);
  state.module->set_font(view, widget_font);
}

}  // namespace qel
