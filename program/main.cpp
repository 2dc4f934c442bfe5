// main.cpp: the process entry: the standard handles, the options answered before anything is
// built (--help, --version), malloc fitted to an address-space limit,
// fault handlers, the linked boot image, then on the language thread every layer's services
// installed and the entry body.
#include "console/command-line-answers.h"
#include "program/program.h"
#include "runtime/address-space.h"
#include "runtime/boot-image.h"
#include "runtime/fault-signals.h"
#include "runtime/language-thread.h"
#include "runtime/os.h"
#include "runtime/startup.h"

int main(int argc, char** argv) {
  qel::open_missing_standard_handles();
  if (const auto status = qel::answer_command_line(std::span<char* const>(argv, argc).subspan(argc > 0 ? 1 : 0)))
    return *status;
  qel::fit_malloc_to_address_limit();
  qel::install_fault_handlers();
  qel::carry_linked_boot_image();
  return qel::run_on_language_thread([argc, argv]() -> int {
    qel::install_program();
    qel::program_entry(argc, argv);
  });
}
