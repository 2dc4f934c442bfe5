// fuzz-runtime.cpp: the fuzz targets' start-up and the Qel probe they run inputs through.
#include "tests/fuzz/fuzz-runtime.h"

#include <string_view>

#include "datatypes/series/binary.h"
#include "evaluator/interpreter.h"
#include "loader/lexer/lexer.h"
#include "program/program.h"
#include "runtime/boot-image.h"
#include "runtime/call-stack.h"
#include "runtime/contexts.h"
#include "runtime/exits.h"
#include "runtime/os.h"
#include "runtime/root-block.h"
#include "runtime/startup.h"
#include "runtime/symbols.h"
#include "runtime/value-stack.h"

namespace qel::fuzz {

namespace {

std::span<const uint8_t> bytes_of(std::string_view text) {
  return {reinterpret_cast<const uint8_t*>(text.data()), text.size()};
}

// The program's start-up without the console: every layer's services, the standard handles, the linked boot image, the
// command line, the runtime, then the entry steps up to the launch (collection enabled, the
// library built). The fault handlers stay out: the sanitizers report a fault with its stack, which
// the program's handlers would turn into a bare exit status; so does malloc's fitting to an
// address-space limit (the sanitizers bring their own allocator). Only the program's name reaches
// the command line: the fuzzer's options are none of the library's business.
void start_as_the_program_does(char* program_name) {
  char* arguments[] = {program_name, nullptr};
  install_program();
  open_missing_standard_handles();
  carry_linked_boot_image();
  command_line_init(1, arguments);
  under_root_catch([] {
    start_runtime();
    for (const StartStep& step : entry_finish_steps()) {
      if (std::string_view(step.name) == "launch") break;
      step.run();
    }
  });
  // Code runs inside a native frame, as under a caller.
  stack_open_native_frame(context_add_word(symbol_intern_cstring("fuzz"), global_context()));
}

}  // namespace

QelProbe::QelProbe(std::string_view code) {
  (void)lexer_transcode(code_, bytes_of(code), {});
  root_slot_append(code_);
  input_word_ = context_add_word(symbol_intern_cstring("fuzz-bytes"), global_context());
}

void QelProbe::run(std::span<const uint8_t> input) const {
  Cell* const top = value_stack.top;
  Cell word = input_word_;
  word_set(word, *binary_push_bytes(input));
  (void)trap_errors([this] { return eval_block(code_, false); });
  value_stack.top = top;
}

}  // namespace qel::fuzz

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  qel::fuzz::start_as_the_program_does(*argc > 0 ? (*argv)[0] : nullptr);
  return 0;
}
