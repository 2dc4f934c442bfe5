// facet-apply.cpp: facet changes written to views, in the application order (facet-apply.h).
#include "gui/backend-gtk/facet-apply.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/date.h"
#include "datatypes/scalars/float.h"
#include "datatypes/scalars/integer.h"
#include "datatypes/scalars/logic.h"
#include "datatypes/scalars/tuple.h"
#include "datatypes/series/block-core.h"
#include "evaluator/object.h"
#include "gui/backend-gtk/button-image.h"
#include "gui/backend-gtk/cursors.h"
#include "gui/backend-gtk/menus.h"
#include "gui/backend-gtk/os-events.h"
#include "gui/backend-gtk/widget-data.h"
#include "gui/backend-gtk/widget-font.h"
#include "gui/backend-gtk/widget-kinds.h"
#include "gui/backend-gtk/widget-para.h"
#include "gui/backend-gtk/widget-signals.h"
#include "gui/backend/event.h"
#include "gui/backend/face-types.h"
#include "gui/backend/planar.h"
#include "gui/backend/rate.h"
#include "gui/backend/tab-switch.h"
#include "runtime/contexts.h"
#include "runtime/gc-root.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

FacetSpy facet_spy = nullptr;

struct Applying {
  GtkState& state;
  FaceView& view;
  const Cell& face;
  bool creating = false;  // the view was just made: no event of its own writes
};
using Applier = void (*)(Applying& target);

bool facet_true(const Cell& face, const char* facet) {
  const Cell value = object_field(face, facet);
  return cell_type(value) != Type::logic || logic_value(value);
}

// --- geometry

void place(Applying& target) {
  double x = 0, y = 0, width = 0, height = 0;
  planar_coordinates(object_field(target.face, "offset"), x, y);
  const Cell size = object_field(target.face, "size");
  planar_coordinates(size, width, height);
  target.view.pair_size = cell_type(size) == Type::pair;
  const GtkState& state = target.state;
  target.state.module->place(target.view, state.pixels(x), state.pixels(y), std::max(state.pixels(width), 0),
                             std::max(state.pixels(height), 0));
}

void apply_enabled(Applying& target) { target.state.module->set_enabled(target.view, facet_true(target.face, "enabled?")); }
void apply_visible(Applying& target) { target.state.module->set_visible(target.view, facet_true(target.face, "visible?")); }

void repaint(Applying& target) { target.state.module->invalidate(target.view); }

// --- text

// The widget shows the face's text whole: the string it shows is noted (a change inside it can
// then reach the widget as its piece), and the two are in step.
void apply_text(Applying& target) {
  if (is_self_drawn(target.view.kind)) return repaint(target);
  const Cell text = object_field(target.face, "text");
  target.state.module->set_text(target.view, facet_text(text));
  target.view.text_node = is_string_like(text) ? text.w2 : 0;
  target.view.text_edits = target.state.module->text_state(target.view).edits;
}

// --- data, by kind

void data_fraction(Applying& target) {
  if (const std::optional<double> fraction = fraction_of(object_field(target.face, "data")))
    target.state.module->set_fraction(target.view, *fraction);
}

constexpr double kScrollerRange = 100;

// A scroller's position: data 0-1 over the room the page leaves.
void data_scroller(Applying& target) {
  const Cell data = object_field(target.face, "data");
  if (cell_type(data) != Type::float_ && cell_type(data) != Type::percent) return;
  const double value = std::isnan(float_value(data)) ? 0 : std::clamp(float_value(data), 0.0, 1.0);
  ScrollBar bar;
  bar.vertical = target.view.kind == ViewKind::scroller;  // unused for a scroller's own bar
  bar.upper = kScrollerRange;
  bar.page = target.view.page;
  bar.value = value * (bar.upper - bar.page);
  target.state.module->set_scroll_bar(target.view, bar);
}

void data_check(Applying& target) {
  const bool tri_state = target.view.kind == ViewKind::check && (target.view.face_flags & kFaceTriState);
  target.state.module->set_check(target.view, check_of(object_field(target.face, "data"), tri_state));
}

// A radio set to anything but checked tells its face so: `change`, its data read back as false.
void data_radio(Applying& target) {
  const CheckState check = check_of(object_field(target.face, "data"), false);
  target.state.module->set_check(target.view, check);
  if (check == CheckState::on || target.creating) return;
  write_facet(target.face, "data", check_value(CheckState::off));
  make_event(target.state, kEventChangeType, target.view.id, 0, EventSnapshot{});
}

// The tabs are the strings of data; the selected tab among them shows, with no event.
void data_tabs(Applying& target) {
  const std::vector<std::string> titles = list_items(object_field(target.face, "data"));
  target.state.module->set_items(target.view, titles);
  target.state.module->select_item(target.view, selected_tab_within(target.face) - 1);
}

constexpr int32_t kCalendarFirstYear = 1601;
constexpr int32_t kCalendarLastYear = 9999;

// A date shows (its year within the calendar's); anything else takes the calendar's date.
void data_calendar(Applying& target) {
  const Cell data = object_field(target.face, "data");
  if (cell_type(data) == Type::date) {
    const auto year = static_cast<int32_t>(std::clamp<int64_t>(date_year(data.w1), kCalendarFirstYear, kCalendarLastYear));
    target.state.module->set_date(target.view, year, date_month(data.w1), date_day(data.w1));
    return;
  }
  int32_t year = 0, month = 0, day = 0;
  target.state.module->date_of(target.view, year, month, day);
  Cell date;
  date_set(date, date_pack(year, month, day, 0, false), 0);
  write_facet(target.face, "data", date);
}

// A drop-down's entry shows its text, and its list marks the item selected while that item is the
// text: choosing the item writes it into the entry, over what the user typed there since.
void data_list(Applying& target) {
  const std::vector<std::string> items = list_items(object_field(target.face, "data"));
  target.state.module->set_items(target.view, items);
  const Cell text = object_field(target.face, "text");
  const int32_t item = selected_item(object_field(target.face, "selected"));
  const bool typed = target.view.kind == ViewKind::drop_down && is_string_like(text) &&
                     (item < 0 || static_cast<size_t>(item) >= items.size() || items[item] != facet_text(text));
  if (typed) target.state.module->set_text(target.view, facet_text(text));
  else apply_selected_of(target.state, target.view, target.face);
}

constexpr std::pair<ViewKind, Applier> kDataAppliers[] = {
    {ViewKind::progress, data_fraction}, {ViewKind::slider, data_fraction},   {ViewKind::scroller, data_scroller},
    {ViewKind::check, data_check},       {ViewKind::toggle, data_check},      {ViewKind::radio, data_radio},
    {ViewKind::tab_panel, data_tabs},    {ViewKind::calendar, data_calendar}, {ViewKind::text_list, data_list},
    {ViewKind::drop_down, data_list},    {ViewKind::drop_list, data_list},    {ViewKind::rich_text, repaint}};

template <size_t N>
void apply_by_kind(const std::pair<ViewKind, Applier> (&appliers)[N], Applying& target) {
  for (const auto& [kind, apply] : appliers)
    if (kind == target.view.kind) return apply(target);
}

void apply_data(Applying& target) { apply_by_kind(kDataAppliers, target); }

// --- selected, by kind

// A scroller's selected value is its page, as a part of its range.
void selected_scroller(Applying& target) {
  const std::optional<double> ratio = fraction_of(object_field(target.face, "selected"));
  if (!ratio || *ratio <= 0) return;
  target.view.page = std::round(kScrollerRange * *ratio);
  data_scroller(target);
}

void selected_item_of(Applying& target) {
  target.state.module->select_item(target.view, selected_item(object_field(target.face, "selected")));
}

// A selected pair (start + 1, end) in characters, none for no selection.
void selected_text(Applying& target) {
  double start = 0, end = 0;
  if (planar_coordinates(object_field(target.face, "selected"), start, end))
    target.state.module->select_text(target.view, std::max(static_cast<int32_t>(start) - 1, 0),
                                     std::max(static_cast<int32_t>(end), 0));
  else
    target.state.module->select_text(target.view, -1, -1);
}

// The selected tab, kept within the tabs there are, chosen as a click chooses it: its page shows,
// the actors hear of it (a new view shows its tab with no event).
void selected_tab(Applying& target) {
  const int32_t wanted = selected_tab_within(target.face);
  if (target.creating || wanted == 0) return target.state.module->select_item(target.view, wanted - 1);
  select_tab(target.state, target.view.id, target.face, wanted - 1);
}

// A camera's selected device streams.
void selected_camera(Applying& target) { select_camera(target.state, target.view, target.face); }

// A window's selected face has the keyboard focus.
void selected_window(Applying& target) {
  GcRoot<Cell> selected(object_field(target.face, "selected"));
  if (FaceView* focused = face_view_of(target.state.views, *selected)) target.state.module->focus(*focused);
  else target.state.module->focus(target.view);
}

constexpr std::pair<ViewKind, Applier> kSelectedAppliers[] = {
    {ViewKind::scroller, selected_scroller},  {ViewKind::text_list, selected_item_of}, {ViewKind::drop_down, selected_item_of},
    {ViewKind::drop_list, selected_item_of},  {ViewKind::field, selected_text},        {ViewKind::area, selected_text},
    {ViewKind::tab_panel, selected_tab},      {ViewKind::window, selected_window},
    {ViewKind::camera, selected_camera}};

void apply_selected(Applying& target) { apply_by_kind(kSelectedAppliers, target); }

// --- the rest

void apply_flags(Applying& target) {
  target.view.face_flags = face_flag_bits(object_field(target.face, "flags"));
  if (target.view.kind == ViewKind::field)
    target.state.module->set_password(target.view, (target.view.face_flags & kFacePassword) != 0);
}

void apply_color(Applying& target) {
  ViewSpec color;
  read_color(object_field(target.face, "color"), color);
  target.state.module->set_color(target.view, color);
}

// The children's views stacked in pane order.
void apply_pane(Applying& target) {
  if (target.view.kind == ViewKind::tab_panel) return;
  const Cell pane = object_field(target.face, "pane");
  if (cell_type(pane) != Type::block) return;
  std::vector<FaceView*> children;
  for (int64_t at = pane.w1; at < block_total_cells(pane); ++at)
    if (FaceView* child = face_view_of(target.state.views, *block_cell_at(pane, at))) children.push_back(child);
  target.state.module->restack(target.view, children);
}

void apply_rate(Applying& target) {
  const std::optional<uint32_t> interval = rate_interval(object_field(target.face, "rate"));
  if (interval) target.state.module->start_timer(target.view, *interval);
  else target.state.module->stop_timer(target.view);
}

void apply_font(Applying& target) {
  set_widget_font(target.state, target.view, target.face);
  repaint(target);
}

void apply_para(Applying& target) {
  set_widget_para(target.state, target.view, target.face);
  repaint(target);
}

// A window's menu is its menu bar; other faces' menus are read when they open. The face's size
// is the content's: a window being made grows by its bar, one that exists keeps its outer size.
void apply_menu(Applying& target) {
  if (target.view.kind != ViewKind::window) return;
  MenuBarFit fit;
  if (!target.creating) {
    double width = 0, height = 0;
    planar_coordinates(object_field(target.face, "size"), width, height);
    fit = {false, target.state.pixels(width), target.state.pixels(height)};
  }
  apply_window_menu(target.state, target.view, target.face, fit);
}

void apply_image(Applying& target) { set_button_image(target.state, target.view, target.face); }

// An area's tab stops are this many average characters apart unless its `tabs` option says.
constexpr int32_t kDefaultTabCharacters = 4;

// Options a view shows: its cursor, a field's `hint`, an area's `tabs` (without a count of at
// least 1 there, the default: options that lose `tabs` put it back).
void apply_options(Applying& target) {
  set_cursor_from_options(target.state, target.view, target.face);
  const Cell options = object_field(target.face, "options");
  const bool listed = cell_type(options) == Type::block;
  if (target.view.kind == ViewKind::field && listed) {
    const Cell hint = option_value(options, "hint");
    if (cell_type(hint) == Type::string) target.state.module->set_hint(target.view, facet_text(hint));
  } else if (target.view.kind == ViewKind::area) {
    const Cell tabs = listed ? option_value(options, "tabs") : make_cell(Type::none);
    const bool counted = cell_type(tabs) == Type::integer && integer_value(tabs) >= 1;
    target.state.module->set_tab_width(target.view, counted ? integer_value(tabs) : kDefaultTabCharacters);
  }
}

struct FacetStep {
  uint32_t bit;
  Applier apply;  // null: nothing to apply
};

// The application order.
constexpr FacetStep kOrder[] = {
    {kOffsetChanged, place},   {kSizeChanged, place},     {kTextChanged, apply_text},         {kDataChanged, apply_data},
    {kEnabledChanged, apply_enabled}, {kVisibleChanged, apply_visible}, {kSelectedChanged, apply_selected},
    {kFlagsChanged, apply_flags},     {kDrawChanged, repaint},          {kColorChanged, apply_color},
    {kPaneChanged, apply_pane},       {kRateChanged, apply_rate},       {kFontChanged, apply_font},
    {kParaChanged, apply_para},       {kMenuChanged, apply_menu},          {kImageChanged, apply_image},
    {kOptionsChanged, apply_options}};

// Applies the bits in order. The view is found again before each step: a step's event may have
// closed it.
void apply_changes(GtkState& state, uint32_t id, const Cell& face, uint32_t changes, bool creating = false) {
  GcRoot<Cell> kept(face);
  for (const FacetStep& step : kOrder) {
    if (!(changes & step.bit)) continue;
    FaceView* view = state.views.find(id);
    if (!view) return;
    if (facet_spy) facet_spy(id, step.bit);
    if (!step.apply) continue;
    Applying target{state, *view, *kept, creating};
    step.apply(target);
  }
}

// The state's change bits: its second value.
Cell* change_bits(const Cell& face) {
  const Cell state = object_field(face, "state");
  if (cell_type(state) != Type::block || block_length(state) < 2) return nullptr;
  Cell* bits = block_cell_at(state, state.w1 + 1);
  return cell_type(*bits) == Type::integer ? bits : nullptr;
}

uint32_t take_bits(const Cell& face, uint32_t wanted) {
  Cell* bits = change_bits(face);
  if (!bits) return 0;
  const auto pending = static_cast<uint32_t>(integer_value(*bits));
  integer_make_at(*bits, static_cast<int32_t>(pending & ~wanted));
  return pending & wanted;
}

// Applies what is pending of the wanted bits; an error gives them back and goes on.
void apply_pending(GtkState& state, const Cell& face, uint32_t wanted) {
  GcRoot<Cell> kept(face);
  FaceView* view = face_view_of(state.views, *kept);
  if (!view) return;
  const uint32_t taken = take_bits(*kept, wanted);
  try {
    apply_changes(state, view->id, *kept, taken);
  } catch (...) {
    add_change_bits(*kept, taken);
    throw;
  }
}

}  // namespace

void add_change_bits(const Cell& face, uint32_t bits) {
  if (Cell* pending = change_bits(face))
    integer_make_at(*pending, static_cast<int32_t>(static_cast<uint32_t>(integer_value(*pending)) | bits));
}

Cell option_value(const Cell& options, const char* name) {
  const uint32_t wanted = symbol_canonical(symbol_intern_cstring(name));
  for (int64_t at = options.w1; at + 1 < block_total_cells(options); ++at)
    if (const Cell& item = *block_cell_at(options, at); is_any_word(cell_type(item)) && symbol_canonical(item.w2) == wanted)
      return *block_cell_at(options, at + 1);
  return make_cell(Type::none);
}

void set_facet_spy(FacetSpy spy) { facet_spy = spy; }

void update_face_view(GtkState& state, const Cell& face) { apply_pending(state, face, ~0u); }

void update_face_views(GtkState& state, const Cell& faces) {
  GcRoot<Cell> kept(faces);
  for (int64_t at = kept->w1; at < block_total_cells(*kept); ++at) apply_pending(state, *block_cell_at(*kept, at), kGeometryChanges);
  for (int64_t at = kept->w1; at < block_total_cells(*kept); ++at) apply_pending(state, *block_cell_at(*kept, at), ~0u);
}

void init_view(GtkState& state, uint32_t view, const Cell& face) {
  constexpr uint32_t kShown = kTextChanged | kDataChanged | kSelectedChanged | kFlagsChanged | kColorChanged |
                              kRateChanged | kFontChanged | kParaChanged | kMenuChanged | kImageChanged |
                              kOptionsChanged;
  apply_changes(state, view, face, kShown, true);
}

void apply_text_of(GtkState& state, const Cell& face) {
  GcRoot<Cell> kept(face);
  if (FaceView* view = face_view_of(state.views, *kept)) {
    Applying target{state, *view, *kept};
    apply_text(target);
  }
}

void apply_selected_of(GtkState& state, FaceView& view, const Cell& face) {
  Applying target{state, view, face};
  apply_selected(target);
}

void read_color(const Cell& color, ViewSpec& spec) {
  if (cell_type(color) != Type::tuple) return;
  const uint8_t* bytes = tuple_bytes(color);
  spec.has_color = true;
  spec.r = bytes[0];
  spec.g = bytes[1];
  spec.b = bytes[2];
  spec.a = tuple_length(color) > 3 ? bytes[3] : 0;
}

}  // namespace qel
