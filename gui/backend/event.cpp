// event.cpp: event! actions (make from a spec block, fields by path and pick, form, mold,
// compare) and the routines event?, find-flag? and send-event-os.
#include "gui/backend/event.h"

#include <array>
#include <iterator>
#include <string>
#include <string_view>

#include "datatypes/scalars/char.h"
#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/float.h"
#include "datatypes/scalars/integer.h"
#include "datatypes/scalars/output-text.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/path-write-back.h"
#include "evaluator/eval-support.h"
#include "evaluator/routine.h"
#include "evaluator/spec-table.h"
#include "evaluator/system-values.h"
#include "gui/backend/backend-start.h"
#include "gui/backend/event-snapshots.h"
#include "runtime/action-lookup.h"
#include "runtime/collector.h"
#include "runtime/contexts.h"
#include "runtime/datatype-registry.h"
#include "runtime/error-raise.h"
#include "runtime/gc-root.h"
#include "runtime/series.h"
#include "runtime/symbols.h"
#include "runtime/value-stack.h"

namespace qel {

namespace {

// The flag words `make event!` reads and `event/flags` answers, in the order it answers them
// (command is read, never reported).
struct EventFlag {
  const char* word;
  uint32_t bit;
};
constexpr EventFlag kEventFlags[] = {{"away", kEventAway},         {"down", kEventDown},
                                     {"mid-down", kEventMidDown},  {"alt-down", kEventAltDown},
                                     {"aux-down", kEventAuxDown},  {"control", kEventControl},
                                     {"shift", kEventShift},       {"alt", kEventAlt},
                                     {"command", kEventCommand}};
constexpr uint32_t kReportedFlags = 8;

// The fields, by their 1-based index: what pick and paths name.
enum EventField : int32_t {
  kFieldType = 1,
  kFieldFace,
  kFieldWindow,
  kFieldOffset,
  kFieldKey,
  kFieldPicked,
  kFieldFlags,
  kFieldAway,  // the seven single-flag fields, in the order of kSingleFlagBits
  kFieldShift = kFieldAway + 6,
  kFieldOrientation,
};
constexpr const char* kEventFieldNames[] = {"type",      "face",      "window",    "offset",  "key",
                                            "picked",    "flags",     "away?",     "down?",   "mid-down?",
                                            "alt-down?", "aux-down?", "ctrl?",     "shift?",  "orientation"};
constexpr uint32_t kSingleFlagBits[] = {kEventAway,    kEventDown,    kEventMidDown, kEventAltDown,
                                        kEventAuxDown, kEventControl, kEventShift};
static_assert(std::size(kEventFieldNames) == kFieldOrientation);
static_assert(std::size(kSingleFlagBits) == kFieldShift - kFieldAway + 1);

// The slots of a script-made event's block.
enum EventSlot : int64_t { kSlotFace, kSlotWindow, kSlotOffset, kSlotPicked, kSlotCount };

// The canonical symbols of the names above, interned when the datatype registers (each runtime).
struct EventSymbols {
  std::array<uint32_t, kEventTypeCount> types{};
  std::array<uint32_t, std::size(kEventFlags)> flags{};
  std::array<uint32_t, std::size(kEventFieldNames)> fields{};
};
EventSymbols symbols;

template <size_t N>
void intern_all(std::array<uint32_t, N>& ids, const auto& names) {
  for (size_t k = 0; k < N; ++k) ids[k] = symbol_canonical(symbol_intern_cstring(names[k]));
}

void intern_event_symbols() {
  intern_all(symbols.types, kEventTypeNames);
  std::array<const char*, std::size(kEventFlags)> flag_words{};
  for (size_t k = 0; k < flag_words.size(); ++k) flag_words[k] = kEventFlags[k].word;
  intern_all(symbols.flags, flag_words);
  intern_all(symbols.fields, kEventFieldNames);
}

// The 1-based position of the word's canonical symbol in the list; 0 when absent.
template <size_t N>
uint32_t position_of(const std::array<uint32_t, N>& ids, const Cell& word) {
  const uint32_t canonical = symbol_canonical(word.w2);
  for (size_t k = 0; k < N; ++k)
    if (ids[k] == canonical) return static_cast<uint32_t>(k + 1);
  return 0;
}

// The type number of a word; not-event-type (naming the word) when it names no event type.
uint32_t type_number(const Cell& word) {
  if (const uint32_t number = position_of(symbols.types, word)) return number;
  raise_error(error_id("script", "not-event-type"), make_cell(Type::word, word.w1, word.w2, word.w3));
}

const Cell* script_block_cell(const Cell& event, EventSlot slot) {
  if (!(event.header & kEventMadeByScript) || event.w2 == 0) return nullptr;
  return series_buffer(event.w2)->head_cell() + slot;
}

// A fresh block of the flag words whose bits are set.
Cell flag_words(uint32_t flags) {
  Cell block;
  block_make_at(block, kReportedFlags);
  for (uint32_t k = 0; k < kReportedFlags; ++k)
    if (flags & kEventFlags[k].bit) *block_append_fresh_slot(block) = global_add_word(symbols.flags[k]);
  return block;
}

// The face of a view the active back end made; none once the view went.
Cell face_of_view(uint32_t view) {
  Backend* backend = active_backend();
  return backend && view != 0 ? backend->view_face(view) : make_cell(Type::none);
}

// A face an event's snapshot names by its view: while the event is held, the one its view left
// as it went; else the view's, none once it went.
Cell face_of_snapshot_view(uint32_t snapshot, uint32_t view, bool window) {
  if (HeldEvent* held = HeldEvent::holding(snapshot))
    if (const Cell* left = window ? held->window_left() : held->face_left()) return *left;
  return face_of_view(view);
}

// An OS event's field read from its snapshot: none for every one once the snapshot was reused.
// A held event's face and window are those it began with.
Cell snapshot_field(const Cell& event, int32_t field) {
  const EventSnapshot* snapshot = snapshot_find(event.w2);
  Cell value = make_cell(Type::none);
  if (!snapshot) return value;
  switch (field) {
    case kFieldFace: return face_of_snapshot_view(event.w2, snapshot->face_view, false);
    case kFieldWindow: return face_of_snapshot_view(event.w2, snapshot->window_view, true);
    case kFieldOffset:
      if (snapshot->offset == EventSnapshot::Offset::point)
        point2D_make_at(value, static_cast<float>(snapshot->x), static_cast<float>(snapshot->y));
      else if (snapshot->offset == EventSnapshot::Offset::pair)
        pair_make_at(value, static_cast<int32_t>(snapshot->x), static_cast<int32_t>(snapshot->y));
      return value;
    case kFieldKey:
      if (snapshot->key == EventSnapshot::Key::character) char_make_at(value, snapshot->key_value);
      else if (snapshot->key == EventSnapshot::Key::word) value = global_add_word(snapshot->key_value);
      return value;
    case kFieldPicked:
      switch (snapshot->picked) {
        case EventSnapshot::Picked::integer: integer_make_at(value, snapshot->picked_integer); break;
        case EventSnapshot::Picked::decimal: float_make_at(value, snapshot->picked_decimal); break;
        case EventSnapshot::Picked::word: value = global_add_word(static_cast<uint32_t>(snapshot->picked_integer)); break;
        case EventSnapshot::Picked::text: value = text_of(snapshot->picked_text); break;
        case EventSnapshot::Picked::none: break;
      }
      return value;
    default:  // orientation
      if (snapshot->orientation != EventSnapshot::Orientation::none)
        value = global_add_word(symbol_intern_cstring(
            snapshot->orientation == EventSnapshot::Orientation::vertical ? "vertical" : "horizontal"));
      return value;
  }
}

bool is_os_event(const Cell& event) { return !(event.header & kEventMadeByScript); }

// The field's value (index 1-15).
Cell event_field(const Cell& event, int32_t field) {
  const uint32_t flags = event.w3;
  if (field >= kFieldAway && field <= kFieldShift)
    return make_cell(Type::logic, (flags & kSingleFlagBits[field - kFieldAway]) != 0);
  if (field == kFieldType) return event_type_word(event);
  if (field == kFieldFlags) return flag_words(flags);
  if (is_os_event(event)) return snapshot_field(event, field);
  switch (field) {
    case kFieldFace: return event_face(event);
    case kFieldWindow: {
      const Cell* window = script_block_cell(event, kSlotWindow);
      return window ? *window : make_cell(Type::none);
    }
    case kFieldOffset: {
      const Cell* offset = script_block_cell(event, kSlotOffset);
      Cell origin;
      return offset ? *offset : *pair_make_at(origin, 0, 0);
    }
    case kFieldKey: {
      Cell key = make_cell(Type::none);
      if (flags & kEventKeyMask) char_make_at(key, flags & kEventKeyMask);
      return key;
    }
    case kFieldPicked: {
      const Cell* picked = script_block_cell(event, kSlotPicked);
      Cell zero;
      return picked ? *picked : *integer_make_at(zero, 0);
    }
    default: return make_cell(Type::none);  // orientation: a scroll event's, which scripts never make
  }
}

// --- make ---------------------------------------------------------------------------------------

// A word or get-word bound to a value stands for that value; anything else for itself.
Cell spec_value(const Cell& value) {
  if (cell_type(value) != Type::word && cell_type(value) != Type::get_word) return value;
  Cell word = value;
  if (!resolve_word(word)) return value;
  const Cell bound = *word_value_cell(word);
  return cell_type(bound) == Type::unset ? value : bound;
}

// The block of a script-made event with its defaults. Every event a script makes has its own,
// so that same? tells two events apart however alike they are.
NodeId default_fields() {
  Cell block;
  block_make_at(block, kSlotCount);
  *block_append_fresh_slot(block) = make_cell(Type::none);
  *block_append_fresh_slot(block) = make_cell(Type::none);
  pair_make_at(*block_append_fresh_slot(block), 0, 0);
  integer_make_at(*block_append_fresh_slot(block), 0);
  return block.w2;
}

Cell& script_slot(Cell& event, EventSlot slot) { return series_buffer(event.w2)->head_cell()[slot]; }

// The bits of a block of flag words; other words add nothing.
uint32_t flag_bits(const Cell& block) {
  uint32_t bits = 0;
  for (int64_t at = block.w1; at < block_total_cells(block); ++at) {
    const Cell& word = *block_cell_at(block, at);
    if (!is_any_word(cell_type(word))) continue;
    if (const uint32_t k = position_of(symbols.flags, word)) bits |= kEventFlags[k - 1].bit;
  }
  return bits;
}

// One `key: value` pair of the spec; keys other than the event's own and values of other types
// are passed over.
void read_spec_pair(Cell& event, const Cell& key, const Cell& value) {
  const Type type = cell_type(value);
  switch (position_of(symbols.fields, key)) {
    case kFieldType:
      if (type == Type::word || type == Type::lit_word) event.w1 = type_number(value);
      break;
    case kFieldKey:
      if (type == Type::char_) event.w3 |= char_value(value) & kEventKeyMask;
      break;
    case kFieldFlags:
      if (type == Type::block) event.w3 |= flag_bits(value);
      break;
    case kFieldFace:
    case kFieldWindow:
      if (type == Type::object) script_slot(event, position_of(symbols.fields, key) == kFieldFace ? kSlotFace : kSlotWindow) = value;
      break;
    case kFieldOffset:
      if (type == Type::pair || type == Type::point2d) script_slot(event, kSlotOffset) = value;
      break;
    case kFieldPicked:
      if (type == Type::integer) script_slot(event, kSlotPicked) = value;
      break;
    default: break;
  }
}

// make event! spec: a script-made event from a block of set-words and values; any other spec
// gives an event of no type and default fields.
Cell* event_make(Cell& type, Cell& spec, Type) {
  Cell event = make_cell(Type::event, 0, default_fields());
  event.header |= kEventMadeByScript;
  if (cell_type(spec) == Type::block) {
    for (int64_t at = spec.w1; at + 1 < block_total_cells(spec); ++at) {
      const Cell key = *block_cell_at(spec, at);
      if (cell_type(key) != Type::set_word) continue;
      read_spec_pair(event, key, spec_value(*block_cell_at(spec, at + 1)));
      ++at;
    }
  }
  type = event;
  return &type;
}

// --- reading and setting fields ------------------------------------------------------------------

Cell* event_pick(Cell& event, int32_t index, Cell& index_cell) {
  int32_t field = index;
  if (cell_type(index_cell) == Type::word) {
    field = static_cast<int32_t>(position_of(symbols.fields, index_cell));
    if (field == 0) raise_error(error_id("script", "cannot-use"), index_cell, datatype_cell(Type::event));
  } else if (cell_type(index_cell) != Type::integer) {
    field = 0;
  }
  if (field < kFieldType || field > kFieldOrientation) raise_error(error_id("script", "out-of-range"), index_cell);
  index_cell = event_field(event, field);
  return &index_cell;
}

// event/field reads a field; event/type: word sets the type, the only field a path may set.
Cell* event_path_step(Cell& event, Cell& element, Cell* new_value, const PathStep& step) {
  const Cell& path = step.path ? *step.path : event;
  const int32_t field =
      cell_type(element) == Type::word ? static_cast<int32_t>(position_of(symbols.fields, element)) : 0;
  if (field == 0) raise_error(error_id("script", "invalid-path"), path, element);
  if (!new_value) {
    element = event_field(event, field);
    return &element;
  }
  const Type type = cell_type(*new_value);
  if (field != kFieldType || (type != Type::word && type != Type::lit_word))
    raise_error(error_id("script", "bad-path-set"), path, element);
  event.w1 = type_number(*new_value);
  path_write_back(event, field, step);
  return new_value;
}

int32_t event_form(const Cell&, Cell& output, bool, int32_t budget) { return output_text(output, "event", budget); }
int32_t event_mold(const Cell& event, Cell& output, bool, bool, bool, bool, int32_t budget, int32_t) {
  return event_form(event, output, false, budget);
}

// Equality and the sort orders see no difference between events; same? tells one event's cells
// from another's.
int32_t event_compare(const Cell& event, const Cell& other, int32_t code) {
  if (cell_type(other) != Type::event) return kNotComparable;
  if (code == kCompareSame)
    return (event.header & ~kNewLineFlag) == (other.header & ~kNewLineFlag) && event.w1 == other.w1 &&
                   event.w2 == other.w2 && event.w3 == other.w3
               ? 0
               : 1;
  switch (code) {
    case kCompareEqual:
    case kCompareNotEqual:
    case kCompareStrictEqual:
    case kCompareSort:
    case kCompareSortCase:
    case kCompareFind: return 0;
    default: return kNotComparable;
  }
}

void event_gc_mark(const Cell& event) {
  if ((event.header & kEventMadeByScript) && event.w2 != 0) collector_mark_block(event.w2);
}

// --- routines -------------------------------------------------------------------------------------

using Arguments = std::span<const RoutineArgument>;

RoutineResult event_q(Arguments arguments) { return {cell_type(*arguments[0].cell) == Type::event ? 1 : 0, 0}; }

// find-flag? facet flag: the facet is the flag word, or a block holding it as a word or lit-word.
RoutineResult find_flag_q(Arguments arguments) {
  const Cell& facet = *arguments[0].cell;
  const uint32_t flag = symbol_canonical(arguments[1].cell->w2);
  bool found = false;
  if (cell_type(facet) == Type::word) {
    found = symbol_canonical(facet.w2) == flag;
  } else if (cell_type(facet) == Type::block) {
    for (int64_t at = facet.w1; at < block_total_cells(facet) && !found; ++at) {
      const Cell& item = *block_cell_at(facet, at);
      found = (cell_type(item) == Type::word || cell_type(item) == Type::lit_word) && symbol_canonical(item.w2) == flag;
    }
  }
  *value_stack.base = make_cell(Type::logic, found);
  return {};
}

RoutineResult send_event_os(Arguments arguments) {
  Backend* backend = active_backend();
  return {backend && backend->send_event(*arguments[0].cell, arguments[1].integer != 0) ? 1 : 0, 0};
}

constexpr NamedRoutine kEventRoutines[] = {
    {"event?", event_q},
    {"find-flag?", find_flag_q},
    {"send-event-os", send_event_os},
};

// The routines' specs as scripts see them (spec-of), in the order of kEventRoutines.
constexpr std::string_view kEventRoutineSpecs[] = {
    R"~("Returns true if the value is this type" value [any-type!] return: [logic!])~",
    R"~("Checks a flag in a face object" facet [any-type!] flag [word!])~",
    R"~(event [event!] queued? [logic!] return: [logic!])~",
};
static_assert(std::size(kEventRoutineSpecs) == std::size(kEventRoutines));

void bind_event_routines() {
  for (size_t k = 0; k < std::size(kEventRoutines); ++k) {
    register_routine_once(kEventRoutines[k].name, kEventRoutines[k].function);
    GcRoot<Cell> spec(spec_block_from_text(kEventRoutineSpecs[k]));
    const bool any_values = k == 0;  // event? alone takes any value first
    const Cell routine = routine_value_build(*spec, make_cell(Type::none), *find_routine(kEventRoutines[k].name),
                                             routine_return_code(*spec), any_values);
    global_set_value(symbol_intern_cstring(std::string(kEventRoutines[k].name).c_str()), routine);
  }
}

}  // namespace

Cell event_type_word(const Cell& event) {
  if (event.w1 < 1 || event.w1 > kEventTypeCount) return make_cell(Type::none);
  return global_add_word(symbol_intern_cstring(kEventTypeNames[event.w1 - 1]));
}

Cell event_face(const Cell& event) {
  if (is_os_event(event)) return snapshot_field(event, kFieldFace);
  const Cell* face = script_block_cell(event, kSlotFace);
  return face ? *face : make_cell(Type::none);
}

Cell event_offset(const Cell& event) { return event_field(event, kFieldOffset); }
Cell event_picked(const Cell& event) { return event_field(event, kFieldPicked); }

void register_event_datatype() {
  intern_event_symbols();
  register_datatype(Type::event, Type::none_id, "event!",
                    ActionRow()
                        .set<Act::Make>(event_make)
                        .set<Act::Form>(event_form)
                        .set<Act::Mold>(event_mold)
                        .set<Act::PathStep>(event_path_step)
                        .set<Act::Compare>(event_compare)
                        .set<Act::Pick>(event_pick));
  collector_set_type_marker(Type::event, event_gc_mark);
  bind_event_routines();
}

std::span<const NamedRoutine> event_routines() { return kEventRoutines; }

}  // namespace qel
