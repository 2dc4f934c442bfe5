// install-program.cpp: every benchmark runs with the services of every layer installed, as the
// program installs them first at start-up. The benchmark library owns main, so they are
// installed while the executable is initialised: the registry is constant-initialised, so
// nothing here depends on the order of initialisation.
#include "program/program.h"

namespace {

const bool kProgramInstalled = (qel::install_program(), true);

}  // namespace
