// gtk-form-test.cpp: a form as a user meets it on the tests' X server: two fields, each checked
// as the user leaves it (a field found wrong turns pink and the line under them says why), and an
// OK button that takes the form when both are right. The user works it by mouse and by keyboard;
// the test reads the screen where the user looks.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

// The form at 490x300 (its content: no window manager frames it), the name field focused. It
// tells each step on standard output: a field checked, the form taken or refused. `look` lets
// the window paint, saves the screen's picture of it and waits for a line: the test reads the
// screen meanwhile.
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

; the screen's point of a face a distance from its left edge, halfway down
screen-at: func [f dx] [
	rejoin [to integer! form/offset/x + f/offset/x + dx " " to integer! form/offset/y + f/offset/y + (f/size/y / 2)]
]
click-on: func [f] [xdotool rejoin ["mousemove " screen-at f 20 " click 1"]]
; the user's steps, each done once the form told as many steps as asked
steps: func [keys [string!] tells [integer!]] [told: 0 xdotool keys pump-until [told >= tells]]
look: func [picture [file!]] [
	settle 0.3
	save picture copy/part skip to-image system/view/screens/1 to pair! form/offset to pair! form/size
	print ["look" picture]
	input
]
print ["spots" screen-at name 3 screen-at age 3 screen-at status 0]
; Without a window manager the window's focus may come, go and come again as it shows (the name
; field losing it is checked then, as on any window that loses the focus): the user begins once
; the window has it for good.
loop 30 [
	xdotool "search --sync --name ^^Form$ windowfocus --sync"
	seen: told settle 0.5
	if seen = told [break]
]
print "begin"
)qel";

// Where the test looks: inside each field left of its text, and along the status line.
struct Spots {
  int name_x = 0, name_y = 0, age_x = 0, age_y = 0, status_x = 0, status_y = 0;
};

constexpr uint32_t kWrong = 0xFFD2D2, kRight = 0xFFFFFF;

// The colour the status line's text is written in: its most saturated pixel along the line.
uint32_t ink_of_status(const Spots& spots) {
  const ScreenArea line(spots.status_x, spots.status_y - 6, 240, 12);
  uint32_t ink = 0xFFFFFF;
  int best = -1;
  for (int y = 0; y < line.height(); ++y)
    for (int x = 0; x < line.width(); ++x) {
      const uint32_t p = line.at(x, y);
      const int r = p >> 16 & 0xFF, g = p >> 8 & 0xFF, b = p & 0xFF;
      const int saturation = std::max({r, g, b}) - std::min({r, g, b});
      if (saturation > best) best = saturation, ink = p;
    }
  return ink;
}

bool reddish(uint32_t p) { return (p >> 16 & 0xFF) > 150 && (p >> 8 & 0xFF) < 100 && (p & 0xFF) < 100; }
bool greenish(uint32_t p) { return (p >> 8 & 0xFF) > 80 && (p >> 16 & 0xFF) < 80 && (p & 0xFF) < 80; }

// Runs the form with the user's steps; at each look `check` reads the screen (given the look's
// number, from 1), then the form goes on. Answers what the form told.
template <class Check>
std::string run_form(const std::string& user, Check check) {
  LiveGtkScript script(std::string(kForm) + user + "\nprint \"done\"\n");
  cases::LiveChild& form = script.child();
  Spots spots;
  EXPECT_TRUE(form.await("spots ")) << form.output() << form.errors();
  EXPECT_TRUE(form.await("\n"));
  const std::string& told = form.output();
  std::sscanf(told.c_str() + told.find("spots ") + 6, "%d %d %d %d %d %d", &spots.name_x, &spots.name_y, &spots.age_x,
              &spots.age_y, &spots.status_x, &spots.status_y);
  for (int look = 1; form.await("look "); ++look) {
    if (!form.await("\n")) break;
    check(look, spots);
    form.type("\n");
  }
  form.finish();
  EXPECT_EQ(form.errors(), "");
  const std::string& output = form.output();
  const size_t begun = output.find("begin\n");
  return begun == std::string::npos ? output : output.substr(begun + 6);
}

TEST(GtkForm, ByMouse) {
  const std::string told = run_form(R"qel(
; the name left empty for the age: the name is wrong
click-on age pump-until [told >= 1] look %/tmp/qel-form-mouse-1.png
; a name typed, then the age, then OK: the age is wrong and the form refused
click-on name steps "type Ann" 0 click-on age pump-until [told >= 1]
steps "type abc" 0 told: 0 click-on ok pump-until [told >= 2] look %/tmp/qel-form-mouse-2.png
; the age put right: the form is taken
click-on age steps "key ctrl+a type 42" 0 told: 0 click-on ok pump-until [told >= 2] look %/tmp/qel-form-mouse-3.png
)qel",
                                    [](int look, const Spots& at) {
                                      const uint32_t name = screen_pixel(at.name_x, at.name_y);
                                      const uint32_t age = screen_pixel(at.age_x, at.age_y);
                                      SCOPED_TRACE("look " + std::to_string(look));
                                      EXPECT_EQ(name, look == 1 ? kWrong : kRight);
                                      EXPECT_EQ(age, look == 2 ? kWrong : kRight);
                                      const uint32_t ink = ink_of_status(at);
                                      EXPECT_TRUE(look == 3 ? greenish(ink) : reddish(ink)) << std::hex << ink;
                                    });
  // the age left empty when the name is clicked again is found wrong too
  EXPECT_EQ(told,
            "name wrong\nlook /tmp/qel-form-mouse-1.png\n"
            "age wrong\nname right\nage wrong\nrefused\nlook /tmp/qel-form-mouse-2.png\n"
            "age right\ntaken Ann 42\nlook /tmp/qel-form-mouse-3.png\ndone\n");
}

// Tab leaves a field for the next (checking it), Shift+Tab goes back, Enter on OK takes the form.
TEST(GtkForm, ByKeyboard) {
  const std::string told = run_form(R"qel(
steps "type Bob" 0 steps "key Tab" 1 steps "type x" 0 steps "key Tab" 1 look %/tmp/qel-form-keys-1.png
steps "key shift+Tab" 0 steps "type 30" 0 steps "key Tab" 1 steps "key Return" 1 look %/tmp/qel-form-keys-2.png
)qel",
                                    [](int look, const Spots& at) {
                                      SCOPED_TRACE("look " + std::to_string(look));
                                      EXPECT_EQ(screen_pixel(at.name_x, at.name_y), kRight);
                                      EXPECT_EQ(screen_pixel(at.age_x, at.age_y), look == 1 ? kWrong : kRight);
                                      const uint32_t ink = ink_of_status(at);
                                      EXPECT_TRUE(look == 2 ? greenish(ink) : reddish(ink)) << std::hex << ink;
                                    });
  EXPECT_EQ(told,
            "name right\nage wrong\nlook /tmp/qel-form-keys-1.png\n"
            "age right\ntaken Bob 30\nlook /tmp/qel-form-keys-2.png\ndone\n");
}

}  // namespace
}  // namespace qel::testing
