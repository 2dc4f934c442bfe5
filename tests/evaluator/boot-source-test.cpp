// boot-source-test.cpp: the library's sources as the image generator reads and loads them, and
// the messages that stop the build naming the file and line or offset.
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "boot/boot-source.h"
#include "eval-fixture.h"

namespace qel::testing {
namespace {

namespace fs = std::filesystem;

// A source tree of its own: boot/manifest and the modules written into it.
class BootSourceTest : public EvalTest {
 protected:
  // mkdtemp replaces the XXXXXX in pattern's buffer in place, giving a new folder for each test.
  // The boot folder inside it holds the manifest.
  void SetUp() override {
    EvalTest::SetUp();
    std::string pattern = (fs::temp_directory_path() / "qel-boot-XXXXXX").string();
    root_ = mkdtemp(pattern.data());
    fs::create_directory(root_ / "boot");
  }
  void TearDown() override {
    // The tree is removed before the base fixture's teardown runs.
    fs::remove_all(root_);
    EvalTest::TearDown();
  }
  void write(const std::string& file, std::string_view bytes) {
    // Binary mode writes CR LF and non-UTF-8 bytes exactly as given.
    std::ofstream(root_ / file, std::ios::binary) << bytes;
  }
  BootSources read() {
    const std::string manifest = (root_ / "boot/manifest").string();
    // There is one manifest, root/boot/manifest, and module paths come back relative to root.
    return read_boot_sources(root_.string(), std::span(&manifest, 1));
  }
  // The message of the error reading or loading the sources raises.
  std::string failure() {
    // Reads the sources and builds the image. It returns the empty string when no BootSourceError
    // is raised.
    try {
      (void)boot_image_from_sources(read().modules());
    } catch (const BootSourceError& error) {
      return error.what();
    }
    return "";
  }

  fs::path root_;
};

TEST_F(BootSourceTest, TheManifestListsModulesInOrderRelativeToItsFolder) {
  // The comment line, the blank line, and the spaces and CR around second.qel are skipped. Each
  // module's path gets the manifest's folder: boot/second.qel. files_read counts the manifest and
  // the two modules, which makes 3.
  write("boot/manifest", "; the order\n\n  second.qel \r\nfirst.qel\n");
  write("boot/first.qel", "a: 1");
  write("boot/second.qel", "b: \"é\"");
  const BootSources sources = read();
  EXPECT_EQ(sources.paths, (std::vector<std::string>{"boot/second.qel", "boot/first.qel"}));
  EXPECT_EQ(sources.texts, (std::vector<std::string>{"b: \"é\"", "a: 1"}));
  EXPECT_EQ(sources.files_read.size(), 3u);
}

TEST_F(BootSourceTest, AGroupLineTakesTheModulesAfterItUntilTheNext) {
  // [extra] takes the modules after it. [boot], even padded with spaces, puts later modules back
  // in the unnamed group "".
  write("boot/manifest", "first.qel\n[extra]\nsecond.qel\n [boot] \nthird.qel\n[extra]\nfourth.qel\n");
  for (const char* name : {"first.qel", "second.qel", "third.qel", "fourth.qel"}) write(std::string("boot/") + name, "a: 1");
  EXPECT_EQ(read().groups, (std::vector<std::string>{"", "extra", "", "extra"}));
}

TEST_F(BootSourceTest, WhatCannotBecomeTheImageIsNamedWithItsPlace) {
  const struct {
    std::string_view manifest;
    std::string_view module;
    std::string_view failure;
  } kCases[] = {
      {"bad.qel\ngone.qel\n", "", "boot/manifest:2: no such file: gone.qel"},
      {"bad.qel\n", "a: \"ok\"\nb: \"\xC3\x28\"", "boot/bad.qel: not UTF-8 at byte 12"},
      {"<<<<<<< HEAD\nbad.qel\n=======\nother.qel\n>>>>>>> topic\n", "a: 1",
       "boot/manifest:1: a merge conflict marker: resolve the conflict"},
      // markers the lexer would take for words, labelled or bare, with CR LF line ends
      {"bad.qel\n", "a: 1\r\n<<<<<<< ours\r\nb: 2\r\n||||||| base\r\n=======\r\nb: 3\r\n>>>>>>>\r\n",
       "boot/bad.qel:2: a merge conflict marker"},
      {"[GUI]\nbad.qel\n", "a: 1", "boot/manifest:1: a group is named in brackets by lower-case letters"},
      {"bad.qel\n[]\n", "a: 1", "boot/manifest:2: a group is named in brackets"},
      {"bad.qel\n", "a: 1\nb: [2\n", "boot/bad.qel: "},
  };
  for (const auto& test : kCases) {
    write("boot/manifest", test.manifest);
    write("boot/bad.qel", test.module);
    EXPECT_EQ(failure().substr(0, test.failure.size()), test.failure) << test.module;
  }
  // The last case, an unclosed block, stays written. Its message must also give the lexer's line
  // and the place it stopped.
  EXPECT_NE(failure().find("(line 2) missing ] at [2"), std::string::npos) << failure();
}

TEST_F(BootSourceTest, OnlyWholeMarkersAreConflicts) {
  // Markers inside a comment, eight angle brackets and ======= followed by x are kept as text. A
  // line that is just ======= is refused.
  write("boot/unset-words", "; ======= a rule, not a marker\n<<<<<<<<\n=======x\nask\n");
  EXPECT_EQ(boot_source_text((root_ / "boot/unset-words").string(), "boot/unset-words"), "; ======= a rule, not a marker\n<<<<<<<<\n=======x\nask\n");
  write("boot/unset-words", "ask\n=======\nhalt\n");
  EXPECT_THROW(boot_source_text((root_ / "boot/unset-words").string(), "boot/unset-words"), BootSourceError);
}

}  // namespace
}  // namespace qel::testing
