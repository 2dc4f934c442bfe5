// gtk-camera-test.cpp: camera faces on GTK with the test cameras: the devices in data, a device
// streaming into a letterboxed preview, the first frame in image, to-image's grab, a second
// camera's own aspect, the stream stopped, the refused selections, grabs while paints are slower
// than frames, a window closed during a grab.
#include <gtest/gtest.h>

#include "tests/gui/gtk-display.h"

namespace qel::testing {
namespace {

constexpr int kLeft = 490, kTop = 300;  // the probe window's content

const cases::EnvironmentChanges kTwoCameras = {{"QEL_FAKE_CAMERA", "2"}};

TEST(GtkCamera, TwoTestCamerasStreamGrabAndStop) {
  LiveGtkScript script(R"qel(
images: 0
c: make face! [type: 'camera offset: 0x0 size: 160x120 options: [ratio: 0.0]]
c/actors: make object! []
d: make face! [type: 'camera offset: 0x130 size: 160x60 options: [ratio: 0.0]]
append w/pane reduce [c d]
show-probe
print mold c/data
c/selected: 1
print select c/options 'ratio
pump-until [image? c/image]
first-image: c/image
img: to-image c
print [img/size pick img 1x1 pick img 1x240]
d/selected: 2
print select d/options 'ratio
settle 0.3
print [same? first-image c/image]
print "ready"
do-events
)qel",
                       kTwoCameras);
  ASSERT_TRUE(script.child().await("ready")) << script.child().output() << script.child().errors();
  EXPECT_EQ(script.child().output(),
            "[\"Qel Test Camera 1\" \"Qel Test Camera 2\"]\n1.333333333333333\n320x240 255.0.0.0 0.0.255.0\n1.0\ntrue\nready\n");
  // The first camera fills its box; the second, square, is centred across its 160x60 box.
  EXPECT_EQ(await_pixel(kLeft + 5, kTop + 5, 0xFF0000), 0xFF0000u);
  EXPECT_EQ(screen_pixel(kLeft + 5, kTop + 115), 0x0000FFu);
  EXPECT_EQ(await_pixel(kLeft + 55, kTop + 135, 0xFF0000), 0xFF0000u);
  EXPECT_NE(screen_pixel(kLeft + 45, kTop + 135), 0xFF0000u);
}

TEST(GtkCamera, SelectionsRefusedOrStopping) {
  const cases::ChildResult result = run_gtk_script(R"qel(
c: make face! [type: 'camera size: 160x120]
append w/pane c
show-probe
foreach n [3 0] [e: try [c/selected: n] print [n e/id e/arg1]]
c/selected: "x"
print mold to-image c
c/selected: 1
print image? to-image c
c/selected: none
print [mold to-image c]
)qel",
                                                   kTwoCameras);
  EXPECT_EQ(result.output, "3 cannot-open 3\n0 cannot-open 0\nnone\ntrue\nnone\n");
  EXPECT_EQ(result.exit_status, 0);
}

// Without a camera the face keeps its data, and the warning goes to standard error, not into the
// script's output.
TEST(GtkCamera, NoCameraLeavesDataAlone) {
  const cases::ChildResult result = run_gtk_script(R"qel(
c: make face! [type: 'camera size: 160x120 data: [kept] selected: 1]
append w/pane c
show-probe
print mold c/data
)qel",
                                                   {{"QEL_FAKE_CAMERA", "0"}});
  EXPECT_EQ(result.output, "[kept]\n");
  EXPECT_EQ(result.errors, "No video capture hardware\n");
}

// Each frame repaints the base under the camera, whose drawing actor takes longer than a frame:
// the frames' posts are always pending, and each grab still answers.
TEST(GtkCamera, GrabsAnswerWhilePaintsAreSlowerThanFrames) {
  const cases::ChildResult result = run_gtk_script(R"qel(
c: make face! [type: 'camera size: 160x120]
b/actors: make b/actors [on-drawing: func [f e /local t] [t: now/precise until [(difference now/precise t) > 0:0:0.06] none]]
insert w/pane c
show-probe
c/selected: 1
loop 3 [print image? to-image c]
)qel",
                                                   kTwoCameras);
  EXPECT_EQ(result.output, "true\ntrue\ntrue\n");
  EXPECT_EQ(result.exit_status, 0);
}

// The window goes while a grab waits (the test camera's first frame takes a frame's time).
TEST(GtkCamera, AWindowClosedDuringAGrab) {
  const cases::ChildResult result = run_gtk_script(R"qel(
c: make face! [type: 'camera size: 160x120 selected: 1]
append w/pane c
show-probe
c/image: none
insert-event-func 'closer func [face event] [if event/type = 'key [unview/only w] none]
send-event/no-wait make event! [type: 'key face: b key: #"q"]
print mold to-image c
)qel",
                                                   kTwoCameras);
  EXPECT_EQ(result.output, "none\n");
  EXPECT_EQ(result.exit_status, 0);
}

}  // namespace
}  // namespace qel::testing
