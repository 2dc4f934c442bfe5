// argument-fetch.cpp: building argument descriptions, fetching arguments by mode, refinements
// from paths and argument blocks, and the calls of natives and actions.
#include "evaluator/argument-fetch.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "datatypes/scalars/none.h"
#include "datatypes/scalars/truth.h"
#include "datatypes/scalars/typeset.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/series.h"
#include "evaluator/eval-path.h"
#include "evaluator/eval-support.h"
#include "evaluator/fast-paths.h"
#include "evaluator/function.h"
#include "evaluator/in-place-calls.h"
#include "evaluator/native-table.h"
#include "evaluator/trace.h"
#include "runtime/action-entries.h"
#include "runtime/datatype-registry.h"
#include "runtime/error-raise.h"
#include "runtime/runtime-symbols.h"
#include "runtime/series.h"
#include "runtime/shortcuts.h"
#include "runtime/symbols.h"
#include "runtime/throw.h"
#include "runtime/value-stack.h"

namespace qel {

// entries() finds the entries at this + 1, so the header's size must be a multiple of ArgEntry's
// alignment for the first entry to start aligned.
static_assert(sizeof(ArgDescription) % alignof(ArgEntry) == 0, "entries follow the header aligned");
// accepts() shifts ArgEntry::types by the type id, so every type id must fit within the 64 bits of
// the mask.
static_assert(kTypeTableRows - 2 < 64, "a type mask holds every type id");

namespace {

// A byte's bits in the opposite order.
constexpr uint8_t reversed_bits(uint8_t bits) {
  // Swaps the nibbles, then the bit pairs inside each nibble, then the neighbouring bits. For
  // 0x35: the nibble swap gives 0x53, the pair swap gives 0x5C, the bit swap gives 0xAC.
  bits = static_cast<uint8_t>((bits & 0xF0) >> 4 | (bits & 0x0F) << 4);
  bits = static_cast<uint8_t>((bits & 0xCC) >> 2 | (bits & 0x33) << 2);
  return static_cast<uint8_t>((bits & 0xAA) >> 1 | (bits & 0x55) << 1);
}
// Checks the worked case 0x35 → 0xAC and a lone top bit moving to the bottom.
static_assert(reversed_bits(0x80) == 0x01 && reversed_bits(0x35) == 0xAC);

// The mask of a typeset's type ids, a byte at a time: a typeset byte holds its lowest id in its
// most significant bit, the mask in its least.
uint64_t typeset_mask(const Cell& typeset) {
  // Type id t sits in typeset byte t / 8 at bit 7 - t % 8 (counting from the least significant).
  // Reversing the byte moves it to bit t % 8, and shifting by byte * 8 lands it on mask bit t. For
  // example, id 9 is 0x40 in byte 1, reverses to 0x02, and shifts to bit 9.
  uint64_t mask = 0;
  for (size_t byte = 0; byte < 8; ++byte)
    mask |= uint64_t{reversed_bits(typeset_byte(typeset, byte * 8))} << (byte * 8);
  return mask;
}

// The accepted types of a parameter: its non-empty type block read by typeset-from-spec, else
// every type but unset!.
uint64_t parameter_types(const Cell& spec, uint32_t i) {
  // i is an absolute index into the spec's buffer, so the type block is the cell right after the
  // word, if one is there.
  const uint32_t length = series_buffer_length(spec.w2);
  if (i + 1 < length) {
    const Cell next = *block_cell_at(spec, i + 1);
    if (cell_type(next) == Type::block && block_length(next) > 0) {
      // typeset_from_spec writes into a pushed scratch cell. The typeset is copied out before the
      // drop, because the dropped cell may be reused. Its errors (invalid-type-spec, no-value)
      // propagate from here.
      Cell* scratch = block_push_new(1);
      const Cell typeset = *typeset_from_spec(*scratch, next);
      stack_drop(1);
      return typeset_mask(typeset);
    }
  }
  // A missing or empty type block both fall back to kDefaultTypeset.
  return typeset_mask(kDefaultTypeset);
}

// word → evaluated, get-word → get, lit-word → literal; any other type also gives evaluated.
constexpr FetchMode mode_of(Type type) {
  return type == Type::get_word ? FetchMode::get : type == Type::lit_word ? FetchMode::literal : FetchMode::evaluated;
}

// The cells counted toward local_count: the /local refinement itself and every word kind after it.
constexpr bool slot_type(Type type) {
  return type == Type::word || type == Type::get_word || type == Type::lit_word || type == Type::refinement;
}

// The word of an entry, for error reports.
Cell entry_word(const ArgEntry& entry) {
  // The word is built unresolved and serves only to name the entry in an error; refinement entries
  // print as refinements.
  return make_cell(entry.kind == EntryKind::refinement ? Type::refinement : Type::word, 0, entry.symbol, kUnresolved);
}

// One call's fetching.
class Fetch {
 public:
  Fetch(const ArgDescription& description, bool slots, Code& code, const CallPath* path, const Cell& name,
        uint32_t apply, bool infix, uint32_t pushed, uint32_t checked)
      : description_(description), code_(code), path_(path), name_(name), apply_(apply), infix_(infix), slots_(slots),
        pushed_(pushed), checked_(checked) {
    // -1 marks a refinement as absent. With slots the positions are left unset, since
    // eval_after_arguments returns before a function's positions would be read.
    if (!slots_)
      for (uint32_t r = 0; r < description_.refinement_count && r < kMostRefinements; ++r) positions_[r] = -1;
  }

  // fixed_pass must run before refinement_pass: refinement positions record count_ after the
  // mandatory arguments.
  Status fixed_pass();
  Status refinement_pass();
  const int32_t* positions() const { return positions_; }

 private:
  Status fetch_one(const ArgEntry& entry);
  Status fetch_fixed(const ArgEntry& entry);
  Status fetch_refinement_arguments(uint32_t refinement, bool active);
  // Passes over a cell unevaluated; safer mode uses it for arguments of refinements that are off.
  void skip_one() {
    if (!code_.at_end()) ++code_.index;
  }
  bool applying() const { return apply_ != 0; }
  // The element of the path or argument block that names refinement k; copied.
  Status next_element(uint32_t& i, Cell& element, bool& found);
  uint32_t find_refinement(const Cell& element) const;
  void push_logic(bool flag) { stack_push_value(make_cell(Type::logic, flag ? 1 : 0)); }

  const ArgDescription& description_;
  Code& code_;
  const CallPath* path_;
  // A reference: the caller's name cell must outlive the fetch.
  const Cell& name_;
  uint32_t apply_;
  bool infix_;
  bool slots_;     // function! and routine!: every parameter and refinement has a frame slot
  uint32_t pushed_;   // mandatory arguments on the stack before the fetch began
  uint32_t checked_;  // of which checked
  uint32_t count_ = 0;  // argument cells pushed (natives and actions)
  // Indexed by refinement ordinal - 1: the count_ at which that refinement's arguments start among
  // the pushed cells, or -1.
  int32_t positions_[kMostRefinements];
};

// eval-fetch-one: one argument by the entry's fetch mode, pushed.
Status Fetch::fetch_one(const ArgEntry& entry) {
  // Running out of code where an argument is due raises script no-arg, whatever the mode.
  if (code_.at_end()) raise_no_arg(name_, entry);
  if (entry.mode == FetchMode::evaluated) {
    if (!(apply_ & kApplySafer)) return eval_argument(code_, infix_);
    // Safer mode evaluates within a view that ends after one cell, so a function value in the
    // block cannot take the cells that follow it as its own arguments; the view's index is then
    // copied back.
    Code one = code_;
    one.end = code_.index + 1;
    QEL_TRY(eval_argument(one, infix_));
    code_.index = one.index;
    return {};
  }
  // Get and literal arguments take the cell as it stands, after a fetch trace event.
  const Cell cell = code_.cell();
  if (trace_enabled && !code_.library) [[unlikely]]
    trace_fire(kTraceFetchEvent, code_.value, code_.index, make_cell(Type::none), cell);
  ++code_.index;
  if (entry.mode == FetchMode::get) {
    stack_push_value(cell);
    return {};
  }
  // A literal parameter still evaluates a paren, reads a get-word's value and evaluates a
  // get-path; any other cell is pushed as is.
  switch (cell_type(cell)) {
    case Type::paren:
      stack_open_frame(anon_word(), frame_bits(code_, kFrameInterpNative));
      QEL_TRY(eval_block(cell, true));
      stack_close_frame();
      return {};
    case Type::get_word: {
      // Copied because word_value_settled takes a mutable word.
      Cell word = cell;
      stack_push_value(*word_value_settled(word));
      return {};
    }
    case Type::get_path:
      return eval_path(cell, &code_, PathMode::get, true, false, nullptr);
    default:
      stack_push_value(cell);
      return {};
  }
}

// A mandatory parameter's argument: an ordinary call's evaluated argument straight from the
// code, every other kind by fetch_one.
inline Status Fetch::fetch_fixed(const ArgEntry& entry) {
  // The common case goes straight to eval_argument. fetch_one covers the rest: no-arg at end,
  // safer mode, and get and literal parameters.
  if (entry.mode == FetchMode::evaluated && !apply_ && !code_.at_end()) [[likely]]
    return eval_argument(code_, infix_);
  return fetch_one(entry);
}

// Pass 1: the mandatory parameters, every slot of a function, and in all mode the refinements.
Status Fetch::fixed_pass() {
  // Whether the parameters now being walked are wanted. It starts true for the mandatory ones and
  // is reset at each refinement.
  bool fetching = true;
  const ArgEntry* entries = description_.entries();
  for (uint32_t k = 0; k < description_.entry_count; ++k) {
    const ArgEntry& entry = entries[k];
    if (entry.kind == EntryKind::return_types) continue;
    if (entry.kind == EntryKind::refinement) {
      // In all mode, without a path, each refinement's flag comes from the block and must be a
      // logic! value. A function keeps the flag as its slot. A native drops it, and an active
      // refinement's arguments start at count_.
      if (applying() && !path_ && !code_.at_end() && !(apply_ & kApplyNamed)) {
        QEL_TRY(fetch_one(entry));
        const Cell flag = *stack_last_value();
        if (cell_type(flag) != Type::logic) raise_expect_arg(name_, flag, entry);
        fetching = flag.w1 != 0;
        if (!slots_) {
          stack_drop(1);
          if (fetching) positions_[entry.ordinal - 1] = static_cast<int32_t>(count_);
        }
      } else {
        // A refinement that is not read from the block is off; a function still gets a false slot
        // for it. Fetching stays on only for an apply whose block is exhausted, so the following
        // cells take the none pushed below.
        if (slots_) push_logic(false);
        fetching = applying() && !path_ && code_.at_end();
      }
      continue;
    }
    // Arguments the caller already pushed are only counted. Those past checked_ are checked here:
    // an infix call's left operand (pushed 1, checked 0) is checked at count_ 0.
    if (fetching && count_ < pushed_) {
      if (count_ >= checked_) check_argument(description_, entry, value_stack.base[count_], name_);
      ++count_;
      continue;
    }
    if (fetching) {
      // An apply may stop short: the missing arguments become none, unchecked.
      if (applying() && code_.at_end()) {
        stack_push_value(make_cell(Type::none));
      } else if (entry.mode == FetchMode::literal && description_.accepts(entry, Type::unset) && code_.at_end()) {
        stack_push_value(make_cell(Type::unset));
      } else {
        // An infix call's left operand is already the frame's first cell, so it is checked, not
        // fetched.
        if (!(infix_ && count_ == 0)) QEL_TRY(fetch_fixed(entry));
        check_argument(description_, entry, *stack_last_value(), name_);
      }
      ++count_;
      continue;
    }
    // A parameter of a refinement that is off. A function still gets a none slot. In all mode the
    // block still holds a value for it, which safer mode skips unevaluated and other modes
    // evaluate and discard.
    if (slots_) stack_push_value(make_cell(Type::none));
    if ((apply_ & kApplyAll) && !path_) {
      if (apply_ & kApplySafer) {
        skip_one();
      } else if (!code_.at_end()) {
        QEL_TRY(fetch_one(entry));
        stack_drop(1);
      }
    }
  }
  return {};
}

// The next refinement element: from the path after the callee's name, or in named mode from
// the argument block.
Status Fetch::next_element(uint32_t& i, Cell& element, bool& found) {
  found = false;
  if (path_) {
    const Cell& path = path_->path;
    // Path elements run from path.w1 + i, and i advances with each one read.
    if (path.w1 + i >= series_buffer_length(path.w2)) return {};
    element = series_buffer(path.w2)->head_cell()[path.w1 + i++];
  } else {
    if (code_.at_end()) return {};
    // In named mode the cell is only read here; refinement_pass advances past it.
    element = code_.cell();
  }
  found = true;
  return {};
}

// The entry index of the refinement an element names, by case-folded spelling.
uint32_t Fetch::find_refinement(const Cell& element) const {
  // Refinements are matched by case-folded spelling in a linear scan; a name with no match raises
  // script no-refine with the call's name and the element.
  const uint32_t canonical = symbol_canonical(element.w2);
  const ArgEntry* entries = description_.entries();
  for (uint32_t k = 0; k < description_.entry_count; ++k)
    if (entries[k].kind == EntryKind::refinement && symbol_canonical(entries[k].symbol) == canonical) return k;
  raise_error(error_id("script", "no-refine"), name_, element);
}

// The arguments of refinement k: fetched (or skipped in safer mode when it is off); kept when
// the refinement is on, in its slots for a function, else pushed in path order.
Status Fetch::fetch_refinement_arguments(uint32_t k, bool active) {
  const ArgEntry* entries = description_.entries();
  // The refinement's arguments are the parameter entries after it up to the next refinement;
  // return-type entries among them are passed over.
  for (uint32_t j = k + 1; j < description_.entry_count && entries[j].kind != EntryKind::refinement; ++j) {
    const ArgEntry& entry = entries[j];
    if (entry.kind != EntryKind::parameter) continue;
    if ((apply_ & kApplySafer) && !active) {
      skip_one();
      continue;
    }
    QEL_TRY(fetch_one(entry));
    // An inactive refinement's arguments are still evaluated outside safer mode, then discarded.
    if (!active) {
      stack_drop(1);
      continue;
    }
    check_argument(description_, entry, *stack_last_value(), name_);
    // A function's argument overwrites the none that fixed_pass left in its slot. A native's stays
    // pushed, after the position recorded for its refinement.
    if (slots_) {
      value_stack.base[entry.slot] = *stack_last_value();
      stack_drop(1);
    } else {
      ++count_;
    }
  }
  return {};
}

// Pass 2: the refinements a path names, or in named mode the argument block names.
Status Fetch::refinement_pass() {
  // A path's refinements take precedence: named mode reads the block only when there is no path.
  const bool named = (apply_ & kApplyNamed) && !path_;
  if (!path_ && !named) return {};
  uint32_t i = path_ ? path_->name_index + 1 : 0;
  for (;;) {
    Cell element;
    bool found;
    QEL_TRY(next_element(i, element, found));
    if (!found) return {};
    const Type type = cell_type(element);
    // A get-word is accepted in both routes; otherwise a path names refinements with words and a
    // named block with refinement! values.
    const bool accepted = type == Type::get_word || (named ? type == Type::refinement : type == Type::word);
    if (!accepted) {
      // An apply of a function with no refinements stops quietly at the first element that names
      // none.
      if (applying() && description_.refinement_count == 0) return {};
      raise_error(error_id("script", "bad-refine"), element);
    }
    if (named) ++code_.index;
    bool active = true;
    // A get-word makes the refinement conditional on the truth of its word's value.
    if (type == Type::get_word) {
      Cell word = element;
      active = value_true(*word_value_read(word), true, element);
    } else if (named) {
      // In named mode the expression after the refinement decides; a refinement that ends the
      // block is off.
      if (code_.at_end()) {
        active = false;
      } else {
        QEL_TRY(eval_expression(code_, false, true, false));
        active = cell_truthy(*stack_last_value());
        stack_drop(1);
      }
    }
    const uint32_t k = find_refinement(element);
    const ArgEntry& refinement = description_.entries()[k];
    const Cell where = path_ ? path_->path : code_.value;
    // The same refinement named twice raises script dup-refine. For a function this happens when
    // its flag is already true; for a native, when its position is already set.
    if (slots_) {
      Cell& flag = value_stack.base[refinement.slot];
      if (cell_type(flag) == Type::logic && flag.w1 != 0) raise_error(error_id("script", "dup-refine"), where);
      flag = make_cell(Type::logic, active ? 1 : 0);
    } else if (active) {
      int32_t& position = positions_[refinement.ordinal - 1];
      if (position != -1) raise_error(error_id("script", "dup-refine"), where);
      // The refinement's arguments will start at the current count_, as fetch_refinement_arguments
      // pushes them next.
      position = static_cast<int32_t>(count_);
    }
    QEL_TRY(fetch_refinement_arguments(k, active));
  }
}

}  // namespace

// --- Descriptions ---------------------------------------------------------------------------------

NodeId arg_description_build(const Cell& spec, Type kind) {
  const bool slots = has_slots(kind);
  std::vector<ArgEntry> entries;
  ArgDescription header{};
  uint16_t slot = 0;
  uint8_t ordinal = 0;
  bool seen_refinement = false;
  const uint32_t length = series_buffer_length(spec.w2);
  // Parameters and refinements share one slot counter in spec order. fixed_count counts only the
  // parameters before the first refinement.
  for (uint32_t i = spec.w1; i < length; ++i) {
    const Cell cell = *block_cell_at(spec, i);
    const Type type = cell_type(cell);
    if (type == Type::word || type == Type::get_word || type == Type::lit_word) {
      entries.push_back({parameter_types(spec, i), cell.w2, slot++, 0, EntryKind::parameter, mode_of(type)});
      header.fixed_count += !seen_refinement;
    } else if (type == Type::refinement && symbol_canonical(cell.w2) == symbol_canonical(sym_local)) {
      // The count starts at /local itself and stops at a set-word or the spec's end.
      uint32_t j = i;
      for (; j < length && cell_type(*block_cell_at(spec, j)) != Type::set_word; ++j)
        header.local_count += slot_type(cell_type(*block_cell_at(spec, j)));
      // Setting i to the set-word makes the loop's ++i pass over it, so no return-types entry is
      // made there.
      i = j;  // the walk goes on after the set-word that ends the locals
    } else if (type == Type::refinement) {
      // ordinal is a uint8_t, and a native's positions array holds only kMostRefinements, so
      // either limit raises internal limit-hit.
      if (ordinal == 0xFF || (!slots && ordinal == kMostRefinements)) raise_error(error_id("internal", "limit-hit"), cell);
      entries.push_back({0, cell.w2, slot++, ++ordinal, EntryKind::refinement, FetchMode::evaluated});
      seen_refinement = true;
    } else if (type == Type::set_word) {
      // The only set-word allowed is return:, whose type block becomes a return-types entry
      // without a slot.
      if (symbol_canonical(cell.w2) != symbol_canonical(sym_return)) raise_error(error_id("script", "bad-func-def"), cell);
      entries.push_back({parameter_types(spec, i), cell.w2, 0, 0, EntryKind::return_types, FetchMode::evaluated});
    }
  }
  header.entry_count = static_cast<uint32_t>(entries.size());
  // Return types after the parameters leave the call plain: the plain fetch stops before them.
  // So do a native's refinements, which an ordinary call leaves absent without a slot.
  const auto after_parameters = entries.begin() + header.fixed_count;
  // With return: after the parameters, a function's description is still plain; with a function's
  // refinements after them, it is not.
  header.plain = std::all_of(entries.begin(), after_parameters,
                             [](const ArgEntry& e) { return e.kind == EntryKind::parameter && e.mode == FetchMode::evaluated; }) &&
                 (!slots || std::all_of(after_parameters, entries.end(), [](const ArgEntry& e) { return e.kind == EntryKind::return_types; }));
  header.slot_count = slot;
  header.refinement_count = ordinal;
  // Serials only grow within the process, so a freed and reused node id never matches a cached
  // serial.
  static uint64_t serials = 0;
  header.serial = ++serials;
  // The header and its entries are laid out back to back in one byte series, which is the layout
  // entries() reads.
  const int64_t bytes = static_cast<int64_t>(sizeof header + entries.size() * sizeof(ArgEntry));
  const NodeId node = new_heap_series(bytes, 1, 0);
  series_buffer_append_bytes(node, &header, sizeof header);
  if (!entries.empty()) series_buffer_append_bytes(node, entries.data(), static_cast<int64_t>(entries.size() * sizeof(ArgEntry)));
  return node;
}

bool arg_descriptions_match(const ArgDescription& a, const ArgDescription& b) {
  // Parameter names and types are not compared, only layout and refinement names; return-type
  // entries are passed over on both sides.
  if (a.slot_count != b.slot_count || a.refinement_count != b.refinement_count) return false;
  const ArgEntry* x = a.entries();
  const ArgEntry* y = b.entries();
  uint32_t i = 0, j = 0;
  for (;;) {
    while (i < a.entry_count && x[i].kind == EntryKind::return_types) ++i;
    while (j < b.entry_count && y[j].kind == EntryKind::return_types) ++j;
    if (i == a.entry_count || j == b.entry_count) return i == a.entry_count && j == b.entry_count;
    if (x[i].kind != y[j].kind || x[i].mode != y[j].mode) return false;
    if (x[i].kind == EntryKind::refinement && symbol_canonical(x[i].symbol) != symbol_canonical(y[j].symbol)) return false;
    ++i;
    ++j;
  }
}

// --- Fetching -------------------------------------------------------------------------------------

void raise_expect_arg(const Cell& name, const Cell& argument, const ArgEntry& entry) {
  raise_error(error_id("script", "expect-arg"), name, datatype_cell(cell_type(argument)), entry_word(entry));
}

void raise_no_arg(const Cell& name, const ArgEntry& entry) {
  raise_error(error_id("script", "no-arg"), name, entry_word(entry));
}

Status eval_call_entry(const Cell& function, const int32_t* positions) {
  // The in-place route can finish an action whose cases allow it, writing the result into base[0];
  // when it declines, the ordinary entry runs.
  if (cell_type(function) == Type::action && action_has_in_place_cases(function.w1) && shortcuts_enabled) {
    // A call done in place raises nothing: it needs no catch of exits either.
    Cell* base = value_stack.base;
    if (action_in_place(function.w1, base, static_cast<uint32_t>(value_stack.top - base), positions, base[0]))
      return {};
  }
  return exits_as_status([&]() -> Status {
    if (cell_type(function) == Type::action) {
      // Action slots count from 1, so slot n's entry is at index n - 1.
      action_entries[function.w1 - 1](positions);
      return {};
    }
    return native_entry(function.w1)(positions);
  });
}

int32_t integer_infix_code(const Cell& function) {
  if (cell_type(function) == Type::native) {
    // A native past kNativeSlots, or one with a negative code, does nothing in place.
    const int32_t code = function.w1 <= kNativeSlots ? native_compare_codes[function.w1] : -1;
    return code < 0 ? -1 : code + kCompareInPlace;
  }
  return cell_type(function) == Type::action ? action_arith_code(function.w1) : -1;
}

bool integer_infix_in_place(const Cell& function, const Cell& right, Cell& left) {
  return integer_in_place_by_code(integer_infix_code(function), right, left);
}

Status eval_fetch_arguments(const Cell& function, Code& code, const CallPath* path, const Cell& name, uint32_t apply,
                            bool infix, uint32_t pushed, uint32_t checked) {
  // The fixed pass must finish before the refinement pass, and both before eval_after_arguments
  // calls a native's or action's entry with the positions.
  const bool slots = has_slots(cell_type(function));
  const ArgDescription& description = arg_description(function);
  Fetch fetch(description, slots, code, path, name, apply, infix, pushed, checked);
  QEL_TRY(fetch.fixed_pass());
  QEL_TRY(fetch.refinement_pass());
  return eval_after_arguments(function, description, code, name, apply, fetch.positions());
}

}  // namespace qel
