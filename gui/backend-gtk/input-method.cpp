// input-method.cpp: keys through an input method (input-method.h).
#include "gui/backend-gtk/input-method.h"

#include <algorithm>

#include "datatypes/series/block-core.h"
#include "evaluator/object.h"
#include "gui/backend-gtk/input.h"
#include "gui/backend-gtk/os-events.h"
#include "gui/backend/event.h"
#include "runtime/contexts.h"
#include "runtime/symbols.h"
#include "runtime/text/utf8-decode.h"

namespace qel {

namespace {

// Raises `ime` with the text being composed.
int raise_ime(GtkState& state, const NativeMsg& msg, const std::string& text) {
  // The event picks the composed text; an empty string is what `follow` sends once a shown
  // composition ends.
  EventSnapshot snapshot;
  snapshot.picked = EventSnapshot::Picked::text;
  snapshot.picked_text = text;
  return make_event(state, kEventImeType, msg.view, msg.state, snapshot);
}

// `key` for each character of a commit, while no handler answered stop.
int raise_characters(GtkState& state, NativeMsg msg, const std::string& text) {
  // Each character goes through as key_char, which pre_translate turns straight into a `key` event
  // with that code point.
  msg.kind = MsgKind::key_char;
  int answer = 1;
  const auto* p = reinterpret_cast<const uint8_t*>(text.data());
  const auto* end = p + text.size();
  // Stops at the first answer of 0 (stop): for a commit of "ab" whose handler stops at "a", no key
  // is raised for "b".
  while (p < end && answer != 0) {
    const Utf8Char next = utf8_decode_char(p, end);
    p = next.next;
    // Bytes that don't decode give a negative code point and are skipped without an event.
    if (next.code_point < 0) continue;
    msg.code_point = static_cast<uint32_t>(next.code_point);
    answer = pre_translate(state, msg);
  }
  return answer;
}

// The signals in order; commits give characters unless `stopped`.
int follow(GtkState& state, const NativeMsg& msg, const std::vector<ImeSignal>& signals, bool stopped) {
  // Only commits change the answer; with several commits in one batch, the last one's answer is
  // returned.
  int answer = 1;
  for (const ImeSignal& signal : signals) {
    switch (signal.kind) {
      case ImeSignal::Kind::start: state.ime_composing = true; break;
      case ImeSignal::Kind::change:
        state.ime_preedit = signal.text;
        raise_ime(state, msg, signal.text);
        break;
      case ImeSignal::Kind::end:
        state.ime_composing = false;
        // The empty `ime` goes out only when some preedit text was shown, so a composition that
        // never showed text ends without an event.
        if (!state.ime_preedit.empty()) raise_ime(state, msg, {});
        state.ime_preedit.clear();
        break;
      case ImeSignal::Kind::commit:
        if (!stopped) answer = raise_characters(state, msg, signal.text);
        break;
    }
  }
  return answer;
}

// Looks up the word caret in the face's options block; options that are not a block give none.
Cell caret_face(const Cell& face) {
  const Cell options = object_field(face, "options");
  if (cell_type(options) != Type::block) return make_cell(Type::none);
  return block_find_word(options, global_add_word(symbol_intern_cstring("caret")), false);
}

// True when the signals open a composition or show non-empty preedit text, so the key that began
// it gives no key-down.
bool starts_composing(const std::vector<ImeSignal>& signals) {
  return std::any_of(signals.begin(), signals.end(), [](const ImeSignal& s) {
    return s.kind == ImeSignal::Kind::start || (s.kind == ImeSignal::Kind::change && !s.text.empty());
  });
}

}  // namespace

int input_method_key(GtkState& state, const ImeKey& key) {
  const NativeMsg& msg = key.key;
  // A key the method passed through is pre-translated as any key; its signals still run, and their
  // commits are dropped when that answered stop.
  if (!key.filtered) {
    const int answer = pre_translate(state, msg);
    follow(state, msg, key.signals, answer == 0);
    return answer;
  }
  int answer = 1;
  // A press outside a composition that starts none is sent as key_down, so key_press raises
  // key-down alone and the commits supply `key`.
  if (msg.kind == MsgKind::key_press && !state.ime_composing && !starts_composing(key.signals)) {
    NativeMsg down = msg;
    down.kind = MsgKind::key_down;
    answer = pre_translate(state, down);
  }
  const int followed = follow(state, msg, key.signals, answer == 0);
  // A stop from key-down wins; otherwise the answer is the commits', 1 when there were none.
  return answer == 0 ? 0 : followed;
}

void input_method_signals(GtkState& state, uint32_t view, const std::vector<ImeSignal>& signals) {
  // Only the view is set here, and commits outside a key are never stopped.
  NativeMsg msg;
  msg.view = view;
  follow(state, msg, signals, false);
}

bool has_caret_face(const Cell& face) { return cell_type(caret_face(face)) == Type::object; }

const FaceView* caret_of(GtkState& state, uint32_t view) {
  const FaceView* target = state.views.find(view);
  // Null when the view is unknown; otherwise whatever face_view_of finds for the caret face.
  return target ? face_view_of(state.views, caret_face(view_face(*target))) : nullptr;
}

}  // namespace qel
