// program.h: the composition of the program, the one place that names the code of every layer:
// every layer's services installed over the runtime's stand-ins, every datatype's registration in
// start-up order, every native by slot and every layer's routines.
#pragma once

#include <span>

#include "runtime/services.h"

namespace qel {

// Installs the services of every layer (reset_services puts them back). The program calls it
// first on the language thread; so do the tests, the tools and the benchmarks that start a
// runtime.
void install_program();

// Every datatype's registration, in start-up order: each parent before its children.
std::span<const DatatypeInit> program_datatype_inits();

// The start-up step init-native-entries (the init_native_entries service): every native of the
// language into its slot, then the values their specs name.
void init_native_entries();

// Every layer's routines into the routine table (the register_routines service): the library's,
// the GUI's and the console's, which the library's modules make with make-routine.
void register_program_routines();

}  // namespace qel
