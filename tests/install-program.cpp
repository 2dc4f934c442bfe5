// install-program.cpp: every test executable runs with the services of every layer installed,
// as the program installs them first at start-up; reset_services puts them back between cases.
#include <gtest/gtest.h>

#include "program/program.h"

namespace {

class ProgramEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { qel::install_program(); }
};

const ::testing::Environment* const kProgram = ::testing::AddGlobalTestEnvironment(new ProgramEnvironment);

}  // namespace
