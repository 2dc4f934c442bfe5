// draw-image-test.cpp: drawing on images as draw-image does it: the owner's notice, the pixels
// nothing drew on kept exactly, and images cairo cannot draw on.
#include <unistd.h>

#include "runtime/console-output.h"
#include "tests/gui/draw-fixture.h"

namespace qel::testing {
namespace {

using DrawImageTest = DrawTest;

TEST_F(DrawImageTest, AnOwnerHearsOneChangePerDrawing) {
  EXPECT_EQ(qel_mold("ev: copy [] o: make object! [i: make image! 2x1 on-deep-change*: func [owner word target action new index "
                     "part] [append ev reduce [action index part]]] draw-on o/i [box 0x0 1x1] draw-on o/i [] ev"),
            "[poke -1 -1 poked -1 -1 poke -1 -1 poked -1 -1]");
  // An image without pixels is left alone.
  EXPECT_EQ(qel_mold("clear ev o/i: make image! 0x4 draw-on o/i [box 0x0 1x1] ev"), "[]");
}

TEST_F(DrawImageTest, PixelsNothingDrewOnStayExact) {
  // Premultiplied, (200, alpha 127) would read back as 199; colour under alpha 0 would be lost.
  EXPECT_EQ(qel_mold("i: make image! [2x1 200.10.10.127] draw-on i [pen off fill-pen blue box 1x0 2x1] reduce [i/1 i/2]"),
            "[200.10.10.127 0.0.255.0]");
  EXPECT_EQ(qel_mold("j: make image! [1x1 10.20.30.255] draw-on j [pen off] j/1"), "10.20.30.255");
  // Drawn twice without a read between, then written and drawn again.
  EXPECT_EQ(qel_mold("i: make image! [3x1 200.10.10.127] draw-on i [pen off fill-pen blue box 1x0 2x1] "
                     "draw-on i [pen off fill-pen red box 2x0 3x1] i/2: 1.2.3.4 draw-on i [pen off] reduce [i/1 i/2 i/3]"),
            "[200.10.10.127 1.2.3.4 255.0.0.0]");
  // A pixel drawn in a colour with alpha reads back from its premultiplied form.
  EXPECT_EQ(qel_mold("i: make image! [1x1 0.0.0.255] draw-on i [pen off fill-pen 200.100.50.127 box 0x0 1x1] i/1"),
            "199.100.50.127");
}

TEST_F(DrawImageTest, AnImageCairoRefusesIsNotDrawn) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const ConsoleTarget previous = console_output_set_target({pipe_fds[1], false});
  const std::string result = qel_mold("i: make image! 40000x1 draw-on i [pen off fill-pen red box 0x0 5x5] i/1");
  console_output_set_target(previous);
  close(pipe_fds[1]);
  char text[200] = {};
  EXPECT_GT(read(pipe_fds[0], text, sizeof text - 1), 0);
  close(pipe_fds[0]);
  EXPECT_STREQ(text, "CreateWicBitmapRenderTarget failed in draw-begin\n");
  EXPECT_EQ(result, "255.255.255.0");
}

}  // namespace
}  // namespace qel::testing
