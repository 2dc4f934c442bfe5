// call-command.cpp: language values to a process request and back.
#include "loader/process/call-command.h"

#include <algorithm>

#include "datatypes/scalars/integer.h"
#include "datatypes/series/binary.h"
#include "datatypes/series/block-core.h"
#include "datatypes/series/series.h"
#include "datatypes/series/string-convert.h"
#include "datatypes/series/string-load.h"
#include "datatypes/series/text-from-bytes.h"
#include "datatypes/series/url.h"
#include "loader/process/child-reaper.h"
#include "loader/process/run-process.h"
#include "runtime/contexts.h"
#include "runtime/error-raise.h"
#include "runtime/gc-root.h"
#include "runtime/symbols.h"

namespace qel {

namespace {

void redirect_input(StreamRedirect& redirect, const Cell* value) {
  if (!value) return;
  switch (cell_type(*value)) {
    case Type::string: redirect = {StreamKind::memory, {}, string_to_os_bytes(*value), {}}; return;
    case Type::binary: {
      const char* head = reinterpret_cast<const char*>(binary_head_address(*value));
      redirect = {StreamKind::memory, {}, std::string(head, static_cast<size_t>(binary_length(*value))), {}};
      return;
    }
    case Type::file: redirect = {StreamKind::file, file_to_os_path(*value), {}, {}}; return;
    default: raise_invalid_arg(*value);
  }
}

void redirect_output(StreamRedirect& redirect, const Cell* value) {
  if (!value) return;
  switch (cell_type(*value)) {
    case Type::binary:
      // At its tail a binary! takes the bytes as they come, with no copy between.
      if (binary_at_tail(*value)) {
        redirect.captured.bytes.emplace<SeriesTailBytes>(value->w2);
        redirect.captured.cap = std::min<uint64_t>(redirect.captured.cap, kSeriesByteCeiling - series_total_length(*value));
      }
      [[fallthrough]];
    case Type::string: redirect.kind = StreamKind::memory; return;
    case Type::file: redirect = {StreamKind::file, file_to_os_path(*value), {}, {}}; return;
    default: raise_invalid_arg(*value);
  }
}

// The capture cap's error: internal limit-hit with the command (its file! when it names a
// program), the refinement whose capture passed the cap, and the cap.
[[noreturn]] void raise_capture_cap(const CallRequest& request, const char* refinement, uint64_t cap) {
  GcRoot<Cell> named;
  block_make_at(*named, 3);
  GcRoot<Cell> command(request.program ? *request.program : string_from_os_text(request.command));
  block_append_copy(*named, *command);
  block_append_copy(*named, make_cell(Type::refinement, 0, symbol_intern_cstring(refinement), kUnresolved));
  integer_make_in(*named, static_cast<int32_t>(std::min<uint64_t>(cap, INT32_MAX)));
  raise_error(error_id("internal", "limit-hit"), *named);
}

// Puts what a memory stream collected into its target; past the cap the target keeps nothing
// of it and the error names the command.
void deliver(const Cell* target, StreamRedirect& redirect, const CallRequest& request, const char* refinement) {
  if (!target || redirect.kind != StreamKind::memory) return;
  Capture& capture = redirect.captured;
  if (capture.overflowed) {
    kept_bytes(capture.bytes).take_back();
    raise_capture_cap(request, refinement, capture.cap);
  }
  insert_captured_output(*target, capture);
}

}  // namespace

void init_call() { install_child_signal(); }

int32_t call_command(const CallRequest& request) {
  if (request.console) raise_error(error_id("internal", "not-done"));
  ProcessRequest process;
  process.command = request.command;
  process.program = request.program != nullptr;
  process.wait = request.wait;
  process.shell = request.shell;
  redirect_input(process.input, request.input);
  redirect_output(process.output, request.output);
  redirect_output(process.error, request.error);
  int32_t result = os_run_process(process);
  if (process.start_error && request.program) raise_error(error_id("access", "cannot-open"), *request.program);
  deliver(request.output, process.output, request, "output");
  deliver(request.error, process.error, request, "error");
  return result;
}

void insert_captured_output(const Cell& target, const Capture& capture) {
  const HeldBytes* held = std::get_if<HeldBytes>(&capture.bytes);
  if (!held || held->bytes().empty()) return;  // read straight into the target, or nothing came
  std::span<const uint8_t> bytes = held->bytes();
  if (cell_type(target) == Type::binary) binary_insert_bytes(target, series_clamped_index(target), bytes);
  else string_append_utf8_replacing(target.w2, bytes);
}

}  // namespace qel
