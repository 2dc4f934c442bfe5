// part-range-test.cpp: every series action and native that takes /part selects the units that
// copy/part selects from the same position (the third unit, the last one and the tail), for
// counts of 0, 1 and -1, past the tail and past the head, and for positions in the same series,
// over a block, a string, a binary and a vector.
#include <ostream>
#include <string>
#include <string_view>

#include "eval-fixture.h"

#include "evaluator/parse-stacks.h"

namespace qel::testing {
namespace {

// One kind of series: the series at the position @, its model (the same units in a series whose
// expected results the test computes with copy/part: a vector's in a block), a one-unit marker
// of each, and an empty one.
struct Kind {
  const char* name;
  const char* series;
  const char* model;
  const char* marker;
  const char* model_marker;
  const char* empty;
};
constexpr Kind kKinds[] = {
    {"block", "at copy [5 4 3 2 1] @", "at copy [5 4 3 2 1] @", "copy [9]", "copy [9]", "copy []"},
    {"string", "at copy {edcba} @", "at copy {edcba} @", "copy {Z}", "copy {Z}", "copy {}"},
    {"binary", "at copy #{0504030201} @", "at copy #{0504030201} @", "copy #{09}", "copy #{09}", "copy #{}"},
    {"vector", "at make vector! [5 4 3 2 1] @", "at copy [5 4 3 2 1] @", "make vector! [9]", "copy [9]",
     "make vector! []"},
};

// The positions: the third unit, the last one and the tail.
constexpr const char* kPositions[] = {"3", "5", "6"};

// The /part arguments: counts, and positions in the same series `s`.
constexpr const char* kParts[] = {"0",           "1",           "-1",          "10",           "-10",
                                  "(skip s 1)", "(skip s -1)", "(skip s 10)", "(skip s -10)", "(skip s 0)"};

// An action's row: the code run on `s` (the series), `t` (an empty one of its kind) and `X` (the
// marker), and the code that gives what it must answer from `p`, the model split by copy/part
// into the units before the range, the range and the units after. N stands for the /part
// argument. The kinds the action takes: a vector! takes no vector! value into itself and is not
// parsed, and only text changes case. take at the tail answers none where it selects nothing.
struct Row {
  const char* action;
  const char* run;
  const char* want;
  std::string_view kinds;
};
const Row kRows[] = {
    {"take", "r: take/part s N reduce [norm r norm head s]",
     "reduce [either all [tail? s empty? p/2] [none] [p/2] append copy p/1 p/3]", "block string binary vector"},
    {"remove", "r: remove/part s N reduce [norm head s norm r]", "reduce [append copy p/1 p/3 p/3]",
     "block string binary vector"},
    {"change", "r: change/part s X N reduce [norm head s norm r]", "reduce [append append copy p/1 X p/3 p/3]",
     "block string binary vector"},
    {"insert", "insert/part t s N t", "p/2", "block string binary"},
    {"append", "append/part t s N t", "p/2", "block string binary"},
    {"reverse", "r: reverse/part s N reduce [norm head s norm r]",
     "reduce [append append copy p/1 reverse copy p/2 p/3 append reverse copy p/2 p/3]", "block string binary vector"},
    {"sort", "r: sort/part s N reduce [norm head s norm r]",
     "reduce [append append copy p/1 sort copy p/2 p/3 append sort copy p/2 p/3]", "block string binary vector"},
    {"find", "collect [foreach e head m [keep/only norm find/part s e N]]",
     "collect [foreach e head m [keep/only all [find p/2 e find head m e]]]", "block string binary vector"},
    {"find/last", "collect [foreach e head m [keep/only norm find/last/part s e N]]",
     "collect [foreach e head m [keep/only all [find p/2 e find head m e]]]", "block string binary vector"},
    {"select", "collect [foreach e head m [keep/only select/part s e N]]",
     "collect [foreach e head m [keep/only select p/2 e]]", "block string binary vector"},
    {"move", "move/part s t N reduce [norm head s norm t]", "reduce [append copy p/1 p/3 p/2]",
     "block string binary vector"},
    {"parse", "x: none parse/part s [copy x to end] N x", "p/2", "block string binary"},
    {"uppercase", "r: uppercase/part s N reduce [head s r]",
     "reduce [rejoin [p/1 uppercase copy p/2 p/3] append uppercase copy p/2 p/3]", "string"},
    {"lowercase", "s: at uppercase head s index? s r: lowercase/part s N reduce [head s r]",
     "reduce [rejoin [uppercase p/1 p/2 uppercase p/3] append copy p/2 uppercase p/3]", "string"},
};

// parts: the units before the copy/part range, the range and the units after (the units are
// distinct, so the range's first unit shows where it starts); norm: a vector as a block.
constexpr std::string_view kHelpers = R"(
  parts: func [s n /local range from] [
    range: copy/part s n
    from: either empty? range [s] [find head s first range]
    reduce [copy/part head from (index? from) - 1 range copy skip from length? range]
  ]
  norm: func [v] [either vector? :v [to block! v] [:v]]
)";

std::string replaced(std::string code, std::string_view name, std::string_view text) {
  for (size_t at = code.find(name); at != std::string::npos; at = code.find(name, at + text.size()))
    code.replace(at, name.size(), text);
  return code;
}

// One action a row: each is a test of its own, so that none takes long, even under the torture
// mode on a loaded machine.
class PartRange : public EvalTest, public ::testing::WithParamInterface<Row> {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    init_parse();
  }
};

TEST_P(PartRange, EveryPartSelectsWhatCopyPartSelects) {
  const Row& row = GetParam();
  ASSERT_EQ(qel(kHelpers).code, 0u);
  for (const Kind& kind : kKinds) {
    if (row.kinds.find(kind.name) == std::string_view::npos) continue;
    for (const char* at : kPositions) {
      const std::string series = replaced(kind.series, "@", at), model = replaced(kind.model, "@", at);
      for (const char* part : kParts) {
        const std::string run = "s: " + series + " m: " + model + " t: " + kind.empty + " X: " + kind.marker + " " +
                                replaced(row.run, "N", part);
        const std::string want =
            "s: " + model + " m: " + model + " X: " + kind.model_marker + " p: parts s " + part + " " + row.want;
        EXPECT_EQ(qel_mold(run), qel_mold(want)) << row.action << " of a " << kind.name << " at " << at << " /part " << part;
      }
    }
  }
}

void PrintTo(const Row& row, std::ostream* out) { *out << row.action; }

// A row is named by its action, "find/last" as find_last.
std::string action_name(const ::testing::TestParamInfo<Row>& info) { return replaced(info.param.action, "/", "_"); }

INSTANTIATE_TEST_SUITE_P(Actions, PartRange, ::testing::ValuesIn(kRows), action_name);

}  // namespace
}  // namespace qel::testing
