// gtk-form-test.cpp: a form as a user meets it on the tests' X server: two fields, each checked
// as the user leaves it (a field found wrong turns pink and the line under them says why), and an
// OK button that takes the form when both are right. The user works it by mouse and by keyboard;
// the test reads the screen where the user looks.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// The form at 490x300 (its content: no window manager frames it), the name field focused. It
// tells each step on standard output: a field checked, the form taken or refused. `look` lets
// the window paint and takes the screen's picture of it (what the X server shows there): a PNG
// in /tmp for a person's eyes, and its pixels' bytes in the folder `pictures` for the test's.
constexpr const char* kForm = R"qel(
wrong: 255.210.210
problem-of: func [f /local n] [
	either same? f name [
		if empty? trim copy any [f/text ""] ["Name is required"]
	] [
		unless all [n: attempt [to integer! f/text] n >= 1 n <= 150] ["Age must be a number from 1 to 150"]
	]
]
told: 0
check: func [f /local problem] [
	problem: problem-of f
	f/color: either problem [wrong] [white]
	status/font/color: 200.0.0
	status/text: any [problem copy ""]
	print [f/extra either problem ["wrong"] ["right"]]
	told: told + 1
]
form: layout [
	text "Name:" 50 name: field 180 extra 'name focus on-unfocus [check face]
	return
	text "Age:" 50 age: field 180 extra 'age on-unfocus [check face]
	return
	status: text 240 font-color 200.0.0
	return
	pad 170x0 ok: button "OK" [
		either any [problem-of name problem-of age] [print "refused"] [
			status/font/color: 0.130.0
			status/text: rejoin ["Saved: " name/text ", " age/text]
			print ["taken" name/text age/text]
		]
		told: told + 1
	]
]
form/text: "Form" form/offset: 490x300
view/no-wait form pump-until [form/state]

; the point of a face a distance from its left edge, halfway down, in the window
spot: func [f dx] [rejoin [to integer! f/offset/x + dx " " to integer! f/offset/y + (f/size/y / 2)]]
; a click on a face, done once the face has the focus: the face it took it from is checked then
click-on: func [f /local at] [
	at: form/offset + f/offset + as-pair 20 f/size/y / 2
	xdotool rejoin ["mousemove " to integer! at/x " " to integer! at/y " click 1"]
	pump-until [same? form/selected f]
]
; the user's keys, done once the form shows or tells what they do
steps: func [keys [string!] done [block!]] [told: 0 xdotool keys pump-until done]
; the window's updates painted and on the screen, then its picture
look: func [name [file!] /local shot] [
	system/view/platform/refresh-window form/state/1
	shot: copy/part skip to-image system/view/screens/1 to pair! form/offset to pair! form/size
	save rejoin [%/tmp/ name %.png] shot
	write rejoin [pictures name %.rgb] shot/rgb
	print ["look" name]
]
; where the test looks in the pictures: inside each field left of its text, and along the status
; line, halfway down each
print ["spots" to pair! form/size spot name 3 spot age 3 spot status 0]
; Without a window manager the window's focus may come, go and come again as it shows (the name
; field losing it is checked then, as on any window that loses the focus): the user begins once
; the window has it for good.
take-focus "Form"
print "begin"
)qel";

// Where the test looks (see the form's spots).
struct Spots {
  int width = 0, height = 0, name_x = 0, name_y = 0, age_x = 0, age_y = 0, status_x = 0, status_y = 0;
};

constexpr uint32_t kWrong = 0xFFD2D2, kRight = 0xFFFFFF;

// The colour the status line's text is written in: its most saturated pixel along the line.
uint32_t ink_of_status(const Picture& picture, const Spots& at) {
  uint32_t ink = 0xFFFFFF;
  int best = -1;
  for (int y = std::max(at.status_y - 6, 0); y < std::min(at.status_y + 6, picture.height()); ++y)
    for (int x = at.status_x; x < picture.width(); ++x) {
      const uint32_t p = picture.at(x, y);
      const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      const int saturation = std::max({r, g, b}) - std::min({r, g, b});
      if (saturation > best) best = saturation, ink = p;
    }
  return ink;
}

bool reddish(uint32_t p) { return (p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) < 100 && (p & 0xFF) < 100; }
bool greenish(uint32_t p) { return (p >> 8 & 0xFF) > 80 && (p >> 16 & 0xFF) < 80 && (p & 0xFF) < 80; }

// Under torture every line of Qel is a full collection: the user's steps take a while.
constexpr std::chrono::seconds kFormLimit{100};

// What the form told after the user began, and where the test looks.
struct FormRun {
  std::string told;
  Spots spots;
};

// Runs the form with the user's steps (their looks named `name`-1, -2 ...), then hands `check`
// each look's picture and its number (from 1).
template <class Check>
FormRun run_form(const std::string& name, const std::string& user, Check check) {
  cases::TemporaryDirectory pictures;
  const cases::ChildResult result =
      run_gtk_script("pictures: %" + pictures.path() + "/\n" + kForm + user + "\nprint \"done\"\n", {}, kFormLimit);
  EXPECT_EQ(result.errors, "");
  FormRun run;
  const size_t spots = result.output.find("spots ");
  if (spots != std::string::npos) {
    Spots& at = run.spots;
    std::sscanf(result.output.c_str() + spots + 6, "%dx%d %d %d %d %d %d %d", &at.width, &at.height, &at.name_x,
                &at.name_y, &at.age_x, &at.age_y, &at.status_x, &at.status_y);
  }
  const size_t begun = result.output.find("begin\n");
  run.told = begun == std::string::npos ? result.output : result.output.substr(begun + 6);
  for (int look = 1; run.told.find("look " + name + "-" + std::to_string(look)) != std::string::npos; ++look) {
    SCOPED_TRACE("look " + std::to_string(look));
    const Picture picture(pictures.path() + "/" + name + "-" + std::to_string(look) + ".rgb", run.spots.width,
                          run.spots.height);
    EXPECT_FALSE(picture.empty());
    if (!picture.empty()) check(look, picture, run.spots);
  }
  return run;
}

// The form's checks as the pictures show them: a field wrong or right, and the status line's
// ink red for a problem, green for a form taken.
void expect_look(const Picture& picture, const Spots& at, bool name_wrong, bool age_wrong, bool taken) {
  EXPECT_EQ(picture.at(at.name_x, at.name_y), name_wrong ? kWrong : kRight);
  EXPECT_EQ(picture.at(at.age_x, at.age_y), age_wrong ? kWrong : kRight);
  const uint32_t ink = ink_of_status(picture, at);
  EXPECT_TRUE(taken ? greenish(ink) : reddish(ink)) << std::hex << ink;
}

TEST(GtkForm, ByMouse) {
  const FormRun run = run_form("qel-form-mouse", R"qel(
; the name left empty for the age: the name is wrong
click-on age look %qel-form-mouse-1
; a name typed, then the age, then OK: the age is wrong and the form refused
click-on name steps "type Ann" [name/text = "Ann"] click-on age
steps "type abc" [age/text = "abc"] told: 0 click-on ok pump-until [told >= 2] look %qel-form-mouse-2
; the age put right: the form is taken
click-on age steps "key ctrl+a type 42" [age/text = "42"] told: 0 click-on ok pump-until [told >= 2]
look %qel-form-mouse-3
)qel",
                               [](int look, const Picture& picture, const Spots& at) {
                                 expect_look(picture, at, look == 1, look == 2, look == 3);
                               });
  // the age, left empty when the name is clicked again, is found wrong too
  EXPECT_EQ(run.told,
            "name wrong\nlook qel-form-mouse-1\n"
            "age wrong\nname right\nage wrong\nrefused\nlook qel-form-mouse-2\n"
            "age right\ntaken Ann 42\nlook qel-form-mouse-3\ndone\n");
}

// Tab leaves a field for the next (checking it), Shift+Tab goes back, Enter on OK takes the form.
TEST(GtkForm, ByKeyboard) {
  const FormRun run = run_form("qel-form-keys", R"qel(
steps "type Bob" [name/text = "Bob"] steps "key Tab" [told >= 1] steps "type x" [age/text = "x"]
steps "key Tab" [told >= 1] look %qel-form-keys-1
steps "key shift+Tab" [same? form/selected age] steps "type 30" [age/text = "30"] steps "key Tab" [told >= 1]
steps "key Return" [told >= 1] look %qel-form-keys-2
)qel",
                               [](int look, const Picture& picture, const Spots& at) {
                                 expect_look(picture, at, false, look == 1, look == 2);
                               });
  EXPECT_EQ(run.told,
            "name right\nage wrong\nlook qel-form-keys-1\n"
            "age right\ntaken Bob 30\nlook qel-form-keys-2\ndone\n");
}

}  // namespace
}  // namespace qel::testing
