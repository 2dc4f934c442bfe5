// widget-para.cpp: a native widget's alignment and wrapping (widget-para.h).
#include "gui/backend-gtk/widget-para.h"

#include <optional>

#include "evaluator/object.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// The kinds a para means something to, and where their text sits without one.
struct ParaDefault {
  ViewKind kind;
  float x, y;
};
constexpr ParaDefault kDefaults[] = {
    {ViewKind::button, 0.5f, 0.5f}, {ViewKind::toggle, 0.5f, 0.5f}, {ViewKind::check, 0, 0.5f},
    {ViewKind::radio, 0, 0.5f},     {ViewKind::field, 0, 0},         {ViewKind::area, 0, 0},
    {ViewKind::text, 0, 0},
};

struct Placement {
  const char* word;
  float at;
};
constexpr Placement kAligns[] = {{"left", 0}, {"center", 0.5f}, {"right", 1}};
constexpr Placement kVAligns[] = {{"top", 0}, {"middle", 0.5f}, {"bottom", 1}};

// The place a word names in the table; the default for anything else.
template <size_t N>
float placement(const Cell& value, const Placement (&table)[N], float otherwise) {
  if (cell_type(value) != Type::word) return otherwise;
  for (const Placement& entry : table)
    if (symbol_canonical(value.w2) == symbol_canonical(symbol_intern_cstring(entry.word))) return entry.at;
  return otherwise;
}

std::optional<ParaDefault> default_of(ViewKind kind) {
  for (const ParaDefault& entry : kDefaults)
    if (entry.kind == kind) return entry;
  return std::nullopt;
}

}  // namespace

void set_widget_para(GtkState& state, FaceView& view, const Cell& face) {
  const std::optional<ParaDefault> fallback = default_of(view.kind);
  if (!fallback) return;
  WidgetPara para{fallback->x, fallback->y, true};
  const Cell object = object_field(face, "para");
  if (cell_type(object) == Type::object) {
    para.x = placement(object_field(object, "align"), kAligns, fallback->x);
    para.y = placement(object_field(object, "v-align"), kVAligns, fallback->y);
    const Cell wrap = object_field(object, "wrap?");
    para.wrap = !(cell_type(wrap) == Type::logic && wrap.w1 == 0);
  }
  state.module->set_para(view, para);
}

}  // namespace qel
