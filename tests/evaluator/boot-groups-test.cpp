// boot-groups-test.cpp: a group of library modules left for its first use. Its words and the
// system field it sets stand pending until something reads one; that read builds the group, once,
// and from then on a script sees what an eager boot of the same modules gives it.
#include "eval-fixture.h"

#include "boot/boot-census.h"

namespace qel::testing {
namespace {

constexpr std::string_view kBase = "test/base.qel";
constexpr std::string_view kExtra = "test/extra.qel";

// The library's own module, then the group "extra": it notes its build in `log` (a block of
// the library's own), defines two words, sets system/view and reads one of its own words before
// defining it.
constexpr BootModule kOwn[] = {
    {kBase, "log: copy []\nsystem: make object! [view: none other: 1]\nuses-widget: func [] [widget]\n"},
};
constexpr BootModule kGroup[] = {
    {kExtra,
     "append log 'built\nearly: value? 'widget\nwidget: func [\"Makes one\"] ['made]\n"
     "system/view: make object! [size: 10 early-seen: early]\nextra-data: [1 2]\nunset 'early\n"},
};
// The same group, which also sets a word of the library's own module.
constexpr BootModule kGreedyGroup[] = {{kExtra, "log: 1\nwidget: 2\n"}};

constexpr BootStep kOrder[] = {{kBase, 0}, {kExtra, 1}};

class BootGroupsTest : public EvalTest {
 protected:
  // The images, and what the census of an eager boot found, kept while the runtime reads them.
  struct Library {
    std::vector<uint8_t> own, group;
    std::vector<std::string> words, fields, globals;
    std::vector<std::string_view> word_views, field_views, global_views;
    BootGroup spec{};
  };

  // A fresh runtime with the linked library, as every test starts.
  void fresh() {
    TearDown();
    SetUp();
  }

  static std::span<const std::string_view> views(const std::vector<std::string>& texts, std::vector<std::string_view>& out) {
    out.assign(texts.begin(), texts.end());
    return out;
  }

  // Boots the small library over the linked one: eagerly, taking the census into `library`, or
  // lazily from the census taken before.
  static BootCensus boot(Library& library, BootMode mode) {
    library.own = boot_image_from_sources(kOwn);
    services().qelbin_decode_boot(library.own.data(), library.own.size());
    static constexpr std::string_view kOwnPaths[] = {kBase};
    static constexpr std::string_view kGroupPaths[] = {kExtra};
    library.spec = {"extra", library.group, kGroupPaths, views(library.words, library.word_views),
                    views(library.fields, library.field_views)};
    BootCensus census;
    run_library_boot({kOwnPaths, kOrder, std::span(&library.spec, 1), views(library.globals, library.global_views)},
                     mode, mode == BootMode::eager ? &census : nullptr);
    return census;
  }

  // The census of an eager boot of the modules with this group.
  Library census_of(std::span<const BootModule> group) {
    Library library;
    library.group = boot_image_from_sources(group, false);
    const BootCensus census = boot(library, BootMode::eager);
    library.words = census.groups()[1].words;
    library.fields = census.groups()[1].fields;
    library.globals = census.global_words();
    findings = census.findings();
    return library;
  }

  // What the code gives in a fresh runtime where the small library was booted in that mode.
  std::string after_boot(Library& library, BootMode mode, std::string_view code) {
    fresh();
    boot(library, mode);
    return eval_mold(code);
  }

  std::vector<std::string> findings;
};

TEST_F(BootGroupsTest, TheCensusNamesWhatTheGroupDefines) {
  const Library library = census_of(kGroup);
  EXPECT_EQ(library.words, (std::vector<std::string>{"widget", "extra-data"}));
  EXPECT_EQ(library.fields, (std::vector<std::string>{"view"}));
  EXPECT_TRUE(findings.empty());
  // The global words the boot leaves, in order, the group's among them.
  for (const char* word : {"log", "widget", "extra-data", "early"})
    EXPECT_NE(std::find(library.globals.begin(), library.globals.end(), word), library.globals.end()) << word;
}

TEST_F(BootGroupsTest, TheFirstReadBuildsTheGroupOnce) {
  Library library = census_of(kGroup);
  fresh();
  boot(library, BootMode::lazy);
  expect_molds({{"log", "[]"},
                {"value? 'widget", "true"},
                {"log", "[built]"},
                {"widget", "made"},
                {"system/view/size", "10"},
                {"log", "[built]"}});
}

// Each way of reading a value, first in a fresh runtime, answers as after the eager boot.
TEST_F(BootGroupsTest, EveryFirstReadAnswersAsTheEagerBoot) {
  Library library = census_of(kGroup);
  for (const char* code : {
           "widget",
           ":widget",
           "get 'widget",
           "value? 'extra-data",
           "apply 'widget []",
           "uses-widget",
           "system/view",
           "system/view/early-seen",
           ":system/view/size",
           "select system 'view",
           "get in system 'view",
           "values-of system",
           "mold system",
           "equal? system make system []",
           "words-of system",
           "widget: 5 system/view widget",
           "unset 'extra-data system/view/size value? 'extra-data",
           "system/view: 7 reduce [system/view log]",
           "widget: none uses-widget",
           "value? 'early",
       })
    EXPECT_EQ(after_boot(library, BootMode::lazy, code), after_boot(library, BootMode::eager, code)) << code;
}

// A read deep in a recursion, where the stacks lack the room a build may take, raises the stack
// overflow the build would meet, before any of the group's modules runs; a later read builds it.
TEST_F(BootGroupsTest, AReadThatLeavesTheBuildNoRoomRaisesAndLeavesTheGroupPending) {
  Library library = census_of(kGroup);
  fresh();
  boot(library, BootMode::lazy);
  expect_molds({{"deepest: 0 dive: func [n at] [deepest: n either n = at [value? 'widget] [dive n + 1 at]] "
                 "error? try [dive 0 -1]",
                 "true"},
                {"r: try [dive 0 deepest - 3] r/id", "stack-overflow"},
                {"log", "[]"},
                {"dive 0 100", "true"},
                {"log", "[built]"}});
}

TEST_F(BootGroupsTest, TheCensusRefusesAWordTwoGroupsSet) {
  census_of(kGreedyGroup);
  EXPECT_EQ(findings, (std::vector<std::string>{"the word log is set by modules of two groups: test/base.qel test/extra.qel"}));
}

}  // namespace
}  // namespace qel::testing
