// gtk-clipboard-test.cpp: the system clipboard with GTK up, against xclip as the other program:
// text both ways (line ends read as LF), file lists as file URIs, PNG images both ways, an owner
// that never answers, and image data past the image caps.
#include <gtest/gtest.h>

#include <array>
#include <fstream>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// The script's side of xclip: the clipboard put from a file (once xclip says it waits for
// requests), or read into one (a reader runs beside the script, which keeps passing the loop so
// that it can answer; the file appears whole).
const std::string kXclip = R"qel(
system/view/platform/fetch-all-screens
clip-in: func [target file] [
	if exists? %said [delete %said]
	call rejoin ["xclip -verbose -selection clipboard -t " target " -i " file " > /dev/null 2> said"]
	pump-until [all [exists? %said find read %said "Waiting"]]  ; it owns the clipboard
	settle 0.05
]
clip-out: func [target] [
	if exists? %out [delete %out]
	call rejoin ["xclip -selection clipboard -t " target " -o > part 2>/dev/null; mv part out"]
	pump-until [exists? %out]
	read/binary %out
]
)qel";

std::string output_of(const std::string& body) {
  const cases::ChildResult result = run_gtk_script(kXclip + body);
  EXPECT_EQ(result.errors, "");
  return result.output;
}

TEST(GtkClipboard, TextBothWays) {
  EXPECT_EQ(output_of(R"qel(
print write-clipboard "Grüße^/x"
print mold clip-out "UTF8_STRING"
foreach text [#{610D0A62} #{610D62}] [
	write/binary %in text clip-in "UTF8_STRING" "in"
	print mold read-clipboard
]
)qel"),
            "true\n#{4772C3BCC39F650A78}\n\"a^/b\"\n\"a^/b\"\n");
}

// Ctrl+V of two lines: a field, a single-line edit, takes the text up to the first line break; an
// area takes it all. The middle button's paste of the primary selection (GTK's own) ends there too.
TEST(GtkClipboard, AFieldPastesTheFirstLine) {
  EXPECT_EQ(output_of(R"qel(
f: make face! [type: 'field offset: 0x100 size: 120x24 text: "ab"]
a: make face! [type: 'area offset: 130x100 size: 150x80 text: "ab"]
append w/pane reduce [f a]
show-probe
write-clipboard "one^/two^M^/three"
; the field selects all its text as it takes the focus (then the caret goes between a and b)
foreach [face focused] reduce [f [f/selected = 1x2] a [true]] [
	w/selected: face pump-until focused
	face/selected: 2x1 settle 0.05
	xdotool "key ctrl+v"
	pump-until [face/text <> "ab"]
	print mold face/text
]
f/text: "" settle 0.05
call/wait "printf 'x\ny' | xclip -selection primary -i"
xdotool "search --name ^^Probe$ mousemove --window %1 20 110 click 2"
pump-until [not empty? f/text]
print mold f/text
)qel"),
            "\"aoneb\"\n\"aone^/two^/threeb\"\n\"x\"\n");
}

// A paste of 200 lines into an area ends with its caret in view, as typing does: under a window
// manager, the last line (the only one with ink: 199 empty lines before it) shows in the area once
// the paste is in.
TEST(GtkClipboard, APasteIntoAnAreaKeepsItsCaretInView) {
  const WindowManager manager;
  ASSERT_TRUE(manager.ready());
  LiveGtkScript script(R"qel(
a: make face! [type: 'area offset: 0x0 size: 300x150]
w/pane: reduce [a] w/selected: a
show-probe
write-clipboard append append/dup copy "" newline 199 "MMMMMMMMMMMM"
xdotool "key ctrl+v"
pump-until [find a/text "M"]
print "pasted"
do-events
)qel");
  ASSERT_TRUE(script.child().await("pasted\n", std::chrono::seconds(60))) << script.child().output() << script.child().errors();
  const auto last_line_shows = [] {
    const ScreenRectangle content = window_content("Probe");
    return content.found() && shows_text(ScreenArea(content.left + 2, content.top + 2, 280, 146), 60);
  };
  EXPECT_TRUE(await_condition(last_line_shows));
}

TEST(GtkClipboard, FilesAsUris) {
  EXPECT_EQ(output_of(R"qel(
write/binary %in to binary! "# a comment^M^/file:///data/x%20y^M^/http://example.org/z^M^/"
clip-in "text/uri-list" "in"
print equal? read-clipboard [%/data/x%20y]
write-clipboard reduce [%/tmp/a%20b %/tmp/c]
print mold to string! clip-out "text/uri-list"
)qel"),
            "true\n\"file:///tmp/a%20b^M^/file:///tmp/c^M^/\"\n");
}

TEST(GtkClipboard, PngImagesBothWays) {
  EXPECT_EQ(output_of(R"qel(
picture: make image! [3x2 #{FF000000FF000000FF102030405060708090}]
save %in.png picture
clip-in "image/png" "in.png"
back: read-clipboard
print [back/size back = picture]
write-clipboard picture
print equal? load/as clip-out "image/png" 'png picture
)qel"),
            "3x2 true\ntrue\n");
}

// A PNG whose header declares 60000x60000 pixels (chunk checksums right): more than an image may
// hold.
std::string huge_png() {
  auto crc = [](const std::string& bytes) {
    uint32_t value = 0xFFFFFFFF;
    for (unsigned char c : bytes) {
      value ^= c;
      for (int bit = 0; bit < 8; ++bit) value = (value >> 1) ^ (0xEDB88320 & (0 - (value & 1)));
    }
    return ~value;
  };
  auto be32 = [](uint32_t v) { return std::string{char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; };
  auto chunk = [&](const std::string& type, const std::string& data) {
    return be32(static_cast<uint32_t>(data.size())) + type + data + be32(crc(type + data));
  };
  const std::string header = be32(60000) + be32(60000) + std::string{8, 6, 0, 0, 0};
  return std::string("\x89PNG\r\n\x1a\n", 8) + chunk("IHDR", header) + chunk("IDAT", std::string("\x78\x9c\x03\x00\x00\x00\x00\x01", 8)) +
         chunk("IEND", "");
}

// An owner that never answers: false after about a second, during which no handler runs (the
// input that came is handled after); data no image can hold: none.
TEST(GtkClipboard, SilentOwnersAndHugeImages) {
  {
    SilentClipboardOwner owner;
    EXPECT_EQ(output_of("show-probe send-event/no-wait make event! [type: 'key face: b key: #\"k\"]\n"
                        "t: now/precise print read-clipboard d: difference now/precise t\n"
                        "print [all [d > 0:0:0.9 d < 0:0:3] length? records]\n"
                        "pump-until [not empty? records] print mold records"),
              "false\ntrue 0\n[[key #\"k\" []]]\n");
  }
  cases::TemporaryDirectory folder;
  std::ofstream(folder.path() + "/huge.png", std::ios::binary) << huge_png();
  EXPECT_EQ(output_of("clip-in \"image/png\" \"" + folder.path() + "/huge.png\"\nprint mold read-clipboard"), "none\n");
}

}  // namespace
}  // namespace qel::testing
