// gtk-dialogs-test.cpp: the file, folder and font choosers on GTK: replies from the tests' hook
// applied to the real choosers and made into values, the set-up each dialog logs, and one save
// chooser that xdotool types into.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) text.replace(at, from.size(), to);
  return text;
}

// A folder of files to choose from, a replies file and a log file: DIR in the replies and the
// script stands for the folder.
class GtkDialogs : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::filesystem::path dir(folder_.path());
    std::filesystem::create_directories(dir / "sub");
    for (const char* name : {"a.png", "b.jpg", "notes"}) std::ofstream(dir / name) << "x";
  }

  std::string run(const std::string& replies, const std::string& script) {
    std::ofstream(path("replies")) << replaced(replies, "DIR", folder_.path());
    const cases::ChildResult result = run_gtk_script(
        replaced(script, "DIR", folder_.path()),
        {{"QEL_TEST_DIALOG_REPLY", path("replies")}, {"QEL_TEST_DIALOG_LOG", path("log")}});
    EXPECT_EQ(result.errors, "");
    return replaced(result.output, folder_.path(), "DIR");
  }

  std::string path(const char* name) const { return folder_.path() + "/" + name; }
  std::string log() const { return replaced(read_file(path("log")), folder_.path(), "DIR"); }

  cases::TemporaryDirectory folder_;
};

TEST_F(GtkDialogs, RepliesAppliedToTheChoosersBecomeValues) {
  EXPECT_EQ(run("files\tDIR/a.png\n"
                "files\tDIR/a.png\tDIR/b.jpg\n"
                "cancel\n"
                "files\tDIR/new.txt\n"
                "folder\tDIR/sub\n"
                "folder\tDIR\n"
                "font\tDejaVu Sans Mono Bold Italic 13\n"
                "cancel\n",
                R"qel(
print mold request-file/title "Pick"
print mold request-file/multi/filter ["Images" "*.png;*.jpg" "All" "*.*"]
print mold request-file/file %DIR/a.png
print mold request-file/save/file %DIR/sub/
print mold request-dir/keep
print mold request-dir/keep
f: request-font/mono print mold reduce [f/name f/size f/style]
print mold request-font
)qel"),
            "%DIR/a.png\n[%DIR/a.png %DIR/b.jpg]\nnone\n%DIR/new.txt\n%DIR/sub/\n%DIR/\n"
            "[\"DejaVu Sans Mono\" 13 [bold italic]]\nnone\n");
  EXPECT_EQ(log(),
            "open\ttitle: Pick\tfolder: \tname: \tfilters: All files [*] Qel scripts [*.qel *.qels] TIVOK scripts [*.tvk] "
            "Text files [*.txt]\tmulti: false\tmono: false\n"
            "open\ttitle: \tfolder: \tname: \tfilters: Images [*.png *.jpg] All [*]\tmulti: true\tmono: false\n"
            "open\ttitle: \tfolder: DIR/\tname: a.png\tfilters: All files [*] Qel scripts [*.qel *.qels] TIVOK scripts "
            "[*.tvk] Text files [*.txt]\tmulti: false\tmono: false\n"
            "save\ttitle: \tfolder: DIR/sub/\tname: \tfilters: All files [*] Qel scripts [*.qel *.qels] TIVOK scripts "
            "[*.tvk] Text files [*.txt]\tmulti: false\tmono: false\n"
            "folder\ttitle: \tfolder: \tname: \tfilters: \tmulti: false\tmono: false\n"
            "folder\ttitle: \tfolder: DIR/sub/\tname: \tfilters: \tmulti: false\tmono: false\n"
            "font\ttitle: \tfolder: \tname: \tfilters: \tmulti: false\tmono: true\n"
            "font\ttitle: \tfolder: \tname: \tfilters: \tmulti: false\tmono: false\n");
}

// A name without its folder starts in the current one; the chosen font's fields: whole points,
// a bold face alone.
TEST_F(GtkDialogs, RelativeNamesAndPlainFaces) {
  EXPECT_EQ(run("files\tDIR/notes\nfont\tDejaVu Serif Bold 12.7\n", R"qel(
change-dir %DIR/sub/
print mold request-file/file %notes
f: request-font/font make font! [name: "DejaVu Sans" size: 20 style: 'italic] print mold reduce [f/name f/size f/style]
)qel"),
            "%DIR/notes\n[\"DejaVu Serif\" 12 bold]\n");
  EXPECT_NE(log().find("folder: DIR/sub/\tname: notes"), std::string::npos);
}

// The chooser as a user meets it: its name field has the keyboard, Return accepts. The chooser
// may set its name field again once its folder loaded: the name is typed again, over what the
// field holds, while the chooser stays open; the script ends once the typing did. After Return
// the chooser checks the name in the background and reads its field when that ends, so the name
// is typed again only when the window outlasts a few seconds, never over a check under way.
TEST_F(GtkDialogs, AUserTypesANameIntoTheSaveChooser) {
  const cases::ChildResult result = run_gtk_script(replaced(R"qel(
call {sh -c "shown() { xdotool search --onlyvisible --name '^^Save here$' > /dev/null; }; xdotool search --sync --onlyvisible --name '^^Save here$' windowfocus --sync; while shown; do xdotool key ctrl+a; xdotool type out.txt; xdotool key Return; for i in 1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16; do sleep 0.25; shown || break; done; done; touch typed"}
print mold request-file/save/title/file "Save here" %DIR/
pump-until [exists? %typed]  ; no key of the loop's is left for what comes after
)qel", "DIR", folder_.path()));
  EXPECT_EQ(result.errors, "");
  EXPECT_EQ(replaced(result.output, folder_.path(), "DIR"), "%DIR/out.txt\n");
}

// A dialog opened by a press takes the pointer from the face: the release goes where the pointer
// is, not to the face.
TEST_F(GtkDialogs, ADialogEndsThePressThatOpenedIt) {
  EXPECT_EQ(run("cancel\n", R"qel(
b/actors: make recorder [on-down: func [f e] [record f e request-file]]
show-probe
xdotool "mousemove 530 330 mousedown 1"
pump-until [find collect [foreach r records [keep r/1]] 'down]
xdotool "mousemove 700 700 mouseup 1"
settle 0.3
print mold collect [foreach r records [if find [down up] r/1 [keep r/1]]]
)qel"),
            "[down]\n");
}

}  // namespace
}  // namespace qel::testing
