// headless-log.cpp: the summaries of the headless log.
#include "gui/backend-headless/headless-log.h"

#include <string>

#include "datatypes/scalars/coordinates.h"
#include "datatypes/scalars/handle.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/image.h"
#include "datatypes/series/path.h"
#include "evaluator/library-values.h"
#include "evaluator/object.h"
#include "gui/backend/face-test.h"
#include "runtime/contexts.h"
#include "runtime/cycle-guard.h"
#include "runtime/language-thread.h"
#include "runtime/series.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

// Word cells for the log come from the global context, so a script reading the log meets the same
// words it writes.
Cell word_named(const char* name) { return global_add_word(symbol_intern_cstring(name)); }

// type, or the path type/extra when the face's extra is a word.
Cell face_summary(const Cell& face) {
  const Cell type = object_field(face, "type");
  const Cell extra = object_field(face, "extra");
  if (cell_type(extra) != Type::word) return type;
  Cell path;
  // With a word extra the summary is the path type/extra (two slots); otherwise it is only the
  // face's type.
  path_make_at(path, 2);
  *block_append_fresh_slot(path) = type;
  *block_append_fresh_slot(path) = extra;
  return path;
}

// The template word (font, para, scroller) whose class the object has; none for others.
Cell template_kind(const Cell& object) {
  constexpr struct {
    LibraryValue value;
    const char* word;
  } kTemplates[] = {{LibraryValue::font_template, "font"},
                    {LibraryValue::para_template, "para"},
                    {LibraryValue::scroller_template, "scroller"}};
  for (const auto& kind : kTemplates) {
    const Cell template_object = library_value(kind.value);
    // An object counts as a template's kind when it shares that template's w2, that is, its class;
    // templates that are not objects are skipped.
    if (cell_type(template_object) == Type::object && template_object.w2 == object.w2) return word_named(kind.word);
  }
  return make_cell(Type::none);
}

Cell handle_summary(const Cell& handle, const FaceOfView& face_of) {
  // Monitor handles log as the word screen, and window handles as their view's face summary while
  // the view still leads to an object; any other handle logs as itself.
  switch (handle_class(handle)) {
    case HandleClass::none: return make_cell(Type::none);
    case HandleClass::monitor: return word_named("screen");
    case HandleClass::window: {
      const Cell face = face_of(handle_value(handle));
      return cell_type(face) == Type::object ? face_summary(face) : handle;
    }
    default: return handle;
  }
}

// Declared ahead because summary and block_summary call each other for nested blocks.
Cell summary(const Cell& value, const FaceOfView& face_of);

// A block met again inside itself is logged as it is, not walked again.
Cell block_summary(const Cell& block, const FaceOfView& face_of) {
  // Deep nesting recurses once per level, so the stack headroom is checked before each block is
  // walked.
  check_stack_headroom();
  // The cycle stack is keyed by the series (w2), so a block holding itself logs that inner copy
  // unwalked instead of looping.
  if (cycle_stack_contains(block.w2)) return block;
  CyclePush level(block.w2);
  Cell result;
  block_make_at(result, block_length(block));
  // Only the items from the block's current index (w1) to its end are summarised, so a block at
  // its tail logs as empty.
  for (int64_t at = block.w1; at < block_total_cells(block); ++at) {
    const Cell item = summary(*block_cell_at(block, at), face_of);
    *block_append_fresh_slot(result) = item;
  }
  return result;
}

Cell summary(const Cell& value, const FaceOfView& face_of) {
  switch (cell_type(value)) {
    case Type::object: {
      // Faces log as their type summary, font, para and scroller objects as their template word,
      // and other objects as they are.
      if (is_face(value)) return face_summary(value);
      const Cell kind = template_kind(value);
      return cell_type(kind) == Type::none ? value : kind;
    }
    case Type::handle: return handle_summary(value, face_of);
    case Type::block: return block_summary(value, face_of);
    case Type::image: {
      Cell size;
      // An image logs as its width and height as a pair, not its pixels.
      return *pair_make_at(size, static_cast<int32_t>(image_cell_width(value)), static_cast<int32_t>(image_cell_height(value)));
    }
    default: return value;
  }
}

// A face's pending change bits (state/2); none when it has none.
Cell change_bits(const Cell& face) {
  const Cell state = object_field(face, "state");
  if (cell_type(state) != Type::block || block_length(state) < 2) return make_cell(Type::none);
  // The bits sit in the state's second slot, counted from its current index.
  return *block_cell_at(state, state.w1 + 1);
}

// update-view's argument: each face's summary followed by its change bits.
void append_with_bits(const Cell& record, const Cell& value, const FaceOfView& face_of) {
  // A single face adds two items, summary then bits; a block adds one nested block of such pairs,
  // so update-view [a b] logs as [update-view [sa ba sb bb]].
  if (cell_type(value) != Type::block) {
    *block_append_fresh_slot(record) = summary(value, face_of);
    *block_append_fresh_slot(record) = change_bits(value);
    return;
  }
  Cell faces;
  // Each face takes two slots, hence twice the length.
  block_make_at(faces, 2 * block_length(value));
  for (int64_t at = value.w1; at < block_total_cells(value); ++at) append_with_bits(faces, *block_cell_at(value, at), face_of);
  *block_append_fresh_slot(record) = faces;
}

}  // namespace

Cell log_summary(const Cell& value, const FaceOfView& face_of) { return summary(value, face_of); }

Cell log_record(std::string_view routine, std::span<const Cell> arguments, const FaceOfView& face_of) {
  Cell record;
  block_make_at(record, static_cast<int64_t>(arguments.size()) + 2);
  *block_append_fresh_slot(record) = word_named(std::string(routine).c_str());
  // Only a one-argument update-view carries change bits; other routines log each argument's
  // summary after the routine word.
  if (routine == "update-view" && arguments.size() == 1) {
    append_with_bits(record, arguments[0], face_of);
    return record;
  }
  for (const Cell& argument : arguments) {
    const Cell item = summary(argument, face_of);
    *block_append_fresh_slot(record) = item;
  }
  return record;
}

}  // namespace qel
