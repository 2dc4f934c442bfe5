// call-trace.cpp: the words of the calls on the call stack, as blocks and as text.
#include "runtime/call-trace.h"

#include <string>
#include <string_view>

#include "runtime/action-lookup.h"
#include "runtime/call-stack.h"
#include "runtime/series.h"
#include "runtime/text/string-core.h"
#include "runtime/text/string-unit.h"

namespace qel {

namespace {

bool refers_to_nothing(const Cell&) { return false; }

bool (*word_holds_function)(const Cell& word) = refers_to_nothing;
NodeId trace_global_context = 0;

constexpr uint32_t kUnresolvedIndex = 0xFFFFFFFF;

Cell frame_word(const CallFrame& frame, NodeId context) {
  return make_cell(Type::word, context, frame.symbol, kUnresolvedIndex);
}

// Calls `visit` with the word of each frame from the bottom up to `end` that the mode selects.
template <class Visit>
void walk_calls(int32_t mode, uint32_t end, Visit&& visit) {
  if (end > kCallStackFrames) end = kCallStackFrames;
  for (uint32_t i = 0; i < end; ++i) {
    const CallFrame& frame = call_stack_frames[i];
    if (!frame_is_named(frame)) continue;
    Cell word = frame_word(frame, frame.word_context);
    if (mode <= 1 && !word_holds_function(word)) continue;
    visit(word);
  }
}

// The words of a run shown before the count of the rest.
constexpr uint64_t kRunShown = 3;

// A count with its thousands grouped by commas: 1996 as "1,996".
std::string grouped_count(uint64_t count) {
  std::string digits = std::to_string(count);
  for (size_t at = digits.size(); at > 3; at -= 3) digits.insert(at - 3, ",");
  return digits;
}

}  // namespace

void set_call_trace_context(bool (*holds_function)(const Cell& word), NodeId context) {
  word_holds_function = holds_function ? holds_function : refers_to_nothing;
  trace_global_context = context;
}

void stack_collect_calls(int32_t mode, const Cell& block, uint32_t end) {
  walk_calls(mode, end, [&](const Cell& word) { *block_append_fresh_slot(block) = word; });
}

void stack_trace_block(const Cell& block) {
  for (const CallFrame* frame = call_stack.top - 1; frame > call_stack_begin(); --frame) {
    if (!frame_is_named(*frame)) continue;
    NodeId context = frame->function_context ? frame->function_context : trace_global_context;
    *block_append_fresh_slot(block) = frame_word(*frame, context);
    *block_append_fresh_slot(block) = make_cell(Type::integer, 0, frame->saved_base);
  }
}

void CallListText::add(const Cell& value) {
  const bool word = is_word_type(cell_type(value));
  if (word && run_length_ > 0 && cell_type(value) == cell_type(run_word_) && value.w2 == run_word_.w2) {
    if (++run_length_ <= kRunShown) write(value);
    return;
  }
  close_run();
  run_word_ = value;
  run_length_ = word ? 1 : 0;
  write(value);
}

int32_t CallListText::finish() {
  close_run();
  return limit_;
}

// The rest of a run longer than the words shown: " ... 1,996 more f".
void CallListText::close_run() {
  if (run_length_ > kRunShown) {
    write_text(" ... " + grouped_count(run_length_ - kRunShown) + " more");
    write(run_word_);
  }
  run_length_ = 0;
}

// A space and the value formed, within the limit.
void CallListText::write(const Cell& value) {
  write_text(" ");
  if (limit_ < 1) return;
  limit_ = lookup_action_for_value<Act::Form>(value)(value, output_, true, limit_);
}

// ASCII text, cut at the limit.
void CallListText::write_text(std::string_view text) {
  if (limit_ < 1) return;
  if (text.size() > static_cast<size_t>(limit_)) text = text.substr(0, static_cast<size_t>(limit_));
  series_append_ascii(output_.w2, text);
  limit_ -= static_cast<int32_t>(text.size());
}

int32_t stack_form_calls(int32_t mode, uint32_t end, Cell& output, int32_t limit) {
  CallListText calls(output, limit);
  bool any = false;
  walk_calls(mode, end, [&](const Cell& word) {
    any = true;
    calls.add(word);
  });
  limit = calls.finish();
  if (!any && limit >= 1) {
    std::string_view name = kUnnamedProgramTrace;
    if (name.size() > static_cast<size_t>(limit)) name = name.substr(0, static_cast<size_t>(limit));
    series_append_ascii(output.w2, name);
    limit -= static_cast<int32_t>(name.size());
  }
  return limit;
}

}  // namespace qel
