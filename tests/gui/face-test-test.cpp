// face-test-test.cpp: the one face test behind Services::face_p and the face? routine.
#include "gui/backend/face-test.h"

#include "tests/gui/gui-fixture.h"

namespace qel::testing {
namespace {

class FaceTest : public GuiTest {};

TEST_F(FaceTest, ServiceAndRoutineAnswerAlike) {
  const char* values[] = {
      "make face! []",
      "make object! [type: offset: size: parent: pane: state: para: font: actors: none]",
      "make object! [type: offset: size: parent: pane: state: para: font: none]",
      "make map! []",
      "[1 2]",
  };
  // The expected answers, index for index: a face! and an object with all nine fields, actors
  // included, are faces; the same object without actors, a map and a block are not.
  const bool expected[] = {true, true, false, false, false};
  for (size_t k = 0; k < std::size(values); ++k) {
    const Outcome made = run(std::string("do \"") + values[k] + "\"");
    ASSERT_EQ(made.code, 0u) << values[k];
    GcRoot<Cell> value(made.value);
    // The service and the routine are each checked against the same expected answer, so any
    // disagreement between them fails the test.
    EXPECT_EQ(services().face_p(*value), expected[k]) << values[k];
    define("v", *value);
    EXPECT_EQ(eval_mold("face? :v"), expected[k] ? "true" : "false") << values[k];
  }
}

}  // namespace
}  // namespace qel::testing
