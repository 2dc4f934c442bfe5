// draw-errors-test.cpp: malformed draw blocks and where their errors point, the three ways a
// drawing ends on an error, and cairo staying usable whatever a block holds.
#include <cairo.h>

#include "gui/draw/cairo-library.h"
#include "gui/draw/draw-walk.h"
#include "gui/draw/line-style.h"
#include "tests/gui/draw-fixture.h"

namespace qel::testing {
namespace {

class DrawErrorsTest : public DrawTest {
 protected:
  void SetUp() override {
    DrawTest::SetUp();
    // Binds `i` and `pic` to one 10x10 image and `f` to an empty object. The rows use `pic` where
    // an image is valid, and `f` where neither a bitmap, text nor font accepts it. The last
    // expression is `none`, so that is what molds.
    ASSERT_EQ(qel_mold("i: make image! 10x10 pic: i f: make object! [] none"), "none");
  }
};

struct BadRow {
  const char* block;
  // The index is 1-based and may lie just past the last value. For "[triangle 0x0 5x5]" the values
  // are at 1 to 3, so index 4 is the tail, where the missing third point belongs.
  const char* error;  // id and the index of the block the error is at
};

// Every command's grammar.
constexpr BadRow kBadRows[] = {
    {"[triangle 0x0 5x5]", "[draw-invalid 4]"},
    {"[circle 5x5]", "[draw-invalid 3]"},
    {"[clip 0x0]", "[draw-invalid 3]"},
    {"[fill-pen pattern 4x4 tile]", "[draw-invalid 5]"},
    {"[skew 'fill-pen]", "[draw-invalid 3]"},
    {"[line-width \"2\"]", "[draw-invalid 2]"},
    {"[line-width -3]", "[draw-invalid 2]"},
    {"[line-width 1.#INF]", "[draw-invalid 2]"},
    {"[line-pattern 2 -1]", "[draw-invalid 3]"},
    {"[fill-pen radial 1x1 red blue]", "[draw-invalid 4]"},
    {"[fill-pen bitmap 5]", "[draw-invalid 3]"},
    {"[fill-pen bitmap f]", "[draw-invalid 3]"},
    {"[rotate 'brush 10]", "[draw-invalid 2]"},
    {"[matrix [1 0 0 1 0 \"x\"]]", "[draw-invalid 1]"},
    {"[matrix 'pen [1 0 0 1 0 0 0]]", "[draw-invalid 2]"},
    {"[matrix [1 0 0 1 0]]", "[draw-invalid 1]"},
    {"[matrix 5]", "[draw-invalid 2]"},
    {"[push box 0x0 2x2]", "[draw-invalid 2]"},
    {"[clip 0x0 5x5 bogus]", "[draw-invalid 4]"},
    {"[anti-alias 5]", "[draw-invalid 2]"},
    {"[pen no-such-word]", "[draw-invalid 2]"},
    {"[pen 1.2.3.4.5]", "[draw-invalid 2]"},
    {"[box 0x0]", "[draw-invalid 3]"},
    {"[box blue 5x5]", "[draw-invalid 2]"},
    {"[line 0x0]", "[draw-invalid 3]"},
    {"[polygon 0x0 10x10]", "[draw-invalid 4]"},
    {"[line-join 5]", "[draw-invalid 2]"},
    {"[fill-pen linear red]", "[draw-invalid 4]"},
    {"[fill-pen linear red 0.5 0.5 blue]", "[draw-invalid 5]"},
    {"[fill-pen linear red blue 0x0]", "[draw-invalid 6]"},
    {"[fill-pen radial red blue 0x0]", "[draw-invalid 6]"},
    {"[fill-pen diamond red blue 0x0 box]", "[draw-invalid 6]"},
    {"[fill-pen linear 0x0 0 10 red]", "[draw-invalid 7]"},
    {"[fill-pen pattern [box 0x0 1x1]]", "[draw-invalid 3]"},
    {"[1]", "[draw-invalid 1]"},
    {"[(box 0x0 5x5)]", "[draw-invalid 1]"},
    {"[box 0x0 5x5 'box]", "[draw-invalid 4]"},
    {"[arc 0x0 5x5 0]", "[draw-invalid 5]"},
    {"[curve 0x0 1x1]", "[draw-invalid 4]"},
    {"[spline 0x0]", "[draw-invalid 3]"},
    {"[image 5]", "[draw-invalid 2]"},
    {"[image pic crop 1x1]", "[draw-invalid 5]"},
    {"[image pic crop 0x0]", "[draw-invalid 5]"},
    {"[image pic 0x0 1x0 2x2 0x2 5x5]", "[draw-invalid 7]"},
    {"[shadow 2x2 box 0x0 1x1]", "[draw-invalid 3]"},
    {"[shadow on]", "[draw-invalid 2]"},
    {"[shadow (2.5, 2) box 0x0 1x1]", "[draw-invalid 2]"},
    {"[shadow 2x2 3 1 blue bogus]", "[draw-invalid 6]"},
    {"[text 0x0 5]", "[draw-invalid 3]"},
    {"[text 0x0 f]", "[draw-invalid 3]"},
    {"[font f]", "[draw-invalid 2]"},
    {"[font 5]", "[draw-invalid 2]"},
    {"[shape 5]", "[draw-invalid 2]"},
    // In a shape block the error is at the value in that block.
    {"[shape [move]]", "[draw-invalid 2]"},
    {"[shape [curve 0x0 1x1]]", "[draw-invalid 4]"},
    {"[shape [arc 1x1 2]]", "[draw-invalid 4]"},
    {"[shape [curve 0x0 1x1 2x2 3x3]]", "[draw-invalid 5]"},
    {"[shape [qcurve 0x0 1x1 2x2]]", "[draw-invalid 4]"},
    {"[shape [line 2x2 5x5 spiral 1x1]]", "[draw-invalid 4]"},
    {"[shape [hline 2x2]]", "[draw-invalid 2]"},
    {"[shape [move 0x0 5]]", "[draw-invalid 3]"},
    {"[clip [line 0x0 move]]", "[draw-invalid 4]"},
};

// In the second check the triangle lacks its third point, so `arg1` sits at the tail and molds as
// "[]". Meanwhile 2x2 already holds the blue box drawn before it.
TEST_F(DrawErrorsTest, EachErrorIsAtTheOffendingValue) {
  // Each row is drawn on `i`. The trapped error answers its id, and the index in the block its
  // `arg1` points into.
  for (const BadRow& row : kBadRows)
    EXPECT_EQ(qel_mold(std::string("e: try [draw-on i ") + row.block + "] reduce [e/id index? e/arg1]"), row.error) << row.block;
  // The argument is the block at that value; what came before it is drawn.
  EXPECT_EQ(qel_mold("img: make image! 8x8 e: try [draw-on img [pen off fill-pen blue box 0x0 4x4 triangle 0x0 1x1]] "
                     "reduce [pick img 2x2 mold e/arg1]"),
            "[0.0.255.0 \"[]\"]");
}

TEST_F(DrawErrorsTest, BlocksInsideThemselvesAndTooDeep) {
  // `a` holds `b`, which holds `a`, so walking `a` comes back to itself. The error's `arg1` lies
  // in `a` itself, which `same? head` confirms.
  EXPECT_EQ(
      qel_mold("a: copy [box 0x0 1x1] b: reduce [a] append/only a b e: try [draw-on i a] reduce [e/id same? head e/arg1 a]"),
      "[draw-infinite true]");
  // A block drawn twice in a row is no cycle.
  EXPECT_EQ(qel_mold("a: [pen off fill-pen red box 0x0 1x1] draw-on i reduce [a a] pick i 1x1"), "255.0.0.0");
  // Five thousand nested one-element blocks have no cycle but exceed the walk's depth limit. The
  // result is `too-deep`, not `draw-infinite`.
  EXPECT_EQ(qel_mold("b: [] loop 5000 [b: reduce [b]] e: try [draw-on i b] e/id"), "too-deep");
  // A plain draw after the depth error still paints red, so that error left drawing usable.
  EXPECT_EQ(qel_mold("draw-on i [pen off fill-pen red box 0x0 1x1] pick i 1x1"), "255.0.0.0");
}

TEST_F(DrawErrorsTest, SilentEndsQuietlyAndPaintingPrintsOnce) {
  // With `silent?` set, the bare `circle` ends the drawing without raising an error. The box
  // before it is still drawn, so 2x2 is red while 5x5, outside the 3x3 box, keeps the image's
  // white.
  EXPECT_EQ(qel_mold("system/view: make object! [silent?: true] draw-on i [pen off fill-pen red box 0x0 3x3 circle] "
                     "reduce [pick i 2x2 pick i 5x5]"),
            "[255.0.0.0 255.255.255.0]");
  // With `silent?` off, the same kind of fault, inside a pattern's block, reaches `draw-on` as a
  // raised `draw-invalid`.
  EXPECT_EQ(qel_mold("system/view/silent?: false p: make image! 4x4 e: try [draw-on p [fill-pen pattern 2x2 [circle]]] e/id"),
            "draw-invalid");
  // Painting prints the error once and goes on; an error inside a pattern is no exception.
  static std::vector<std::string> printed;
  // The print hook is a lambda without captures, so it can only reach a static vector. The vector
  // is cleared because it outlives each run of the test.
  printed.clear();
  services().print = [](const Cell& value) { printed.push_back(mold(value)); };
  // `paint-on` draws in catch mode. The first box leaves 1x1 red; 3x3 is expected to stay white
  // despite the later 4x4 box.
  EXPECT_EQ(qel_mold("paint-on p [pen off fill-pen red box 0x0 1x1 fill-pen pattern 2x2 [line 0x0] box 0x0 4x4] "
                     "reduce [pick p 1x1 pick p 3x3]"),
            "[255.0.0.0 255.255.255.0]");
  // Exactly one line is printed: the one error in the pattern block yields one print and no
  // exception.
  ASSERT_EQ(printed.size(), 1u);
  EXPECT_NE(printed[0].find("id: draw-invalid"), std::string::npos) << printed[0];
}

// Every row drawn on one cairo context, errors trapped: the context stays usable.
TEST_F(DrawErrorsTest, NoBlockLeavesCairoInAnErrorState) {
  require_cairo();
  draw_words_ready();
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 20, 20);
  DrawContext context;
  // All blocks share this single context, so a cairo error left by any block would fail the status
  // check for every block after it.
  context.cr = cairo_create(surface);
  prepare_cairo_context(context);
  std::vector<std::string> blocks;
  // The grammar rows come first, then blocks with NaN, infinite, zero and huge numbers that parse
  // but push cairo toward degenerate geometry.
  for (const BadRow& row : kBadRows) blocks.push_back(row.block);
  for (const char* odd :
       {"[scale 0 0 box 0x0 5x5 circle 5x5 3]", "[skew 90 line 0x0 5x5 clip 0x0 5x5]", "[rotate 1.#NaN polygon 0x0 5x0 5x5]",
        "[box (1.#NaN, 0) 5x5 circle 5x5 1.#INF ellipse 0x0 (1.#NaN, 5)]", "[line-pattern 0 0 line 0x0 9x9]",
        "[line-width 0 line-pattern 1 1 line 0x0 9x9]", "[scale 1e-300 1e-300 circle 5x5 1]",
        "[fill-pen radial red blue 5x5 0 box 0x0 9x9]", "[fill-pen radial red blue (1.#NaN, 5) 5 box 0x0 9x9]",
        "[fill-pen linear red 1.#NaN blue 1.#INF box 0x0 9x9]", "[fill-pen diamond red blue 5x5 5x5 box 0x0 9x9]",
        "[fill-pen pattern 0x0 [] box 0x0 9x9 fill-pen pattern 100000x1 []]", "[fill-pen bitmap pic -5x-5 1000x1000 box 0x0 9x9]",
        "[scale 'fill-pen 0 0 box 0x0 9x9]", "[translate (1e30, 0) box 0x0 9x9]",
        "[arc 5x5 0x0 0 90 closed arc 5x5 (1.#NaN, 1) 0 90 arc 5x5 3x3 1.#INF 90 arc 5x5 (1e300, 1) 0 1e300]",
        "[curve 0x0 (1.#NaN, 0) 5x5 spline 0x0 (1.#INF, 1) 5x5 closed spline 0x0 0x0 0x0]",
        "[shape [arc (1.#NaN, 1) 5 5 0 arc 9x9 0 5 0 arc 9x9 1e-300 1e-300 0 'line (1e300, 0) curv 1x1 2x2]]",
        "[clip [move (1.#NaN, 0) line 5x5] box 0x0 9x9 scale 0 0 clip [line 5x5] box 0x0 9x9]",
        "[image pic 0x0 0x0 image pic 0x0 9x0 9x0 0x0 image pic 5x5 5x5 5x5 image pic (1.#NaN, 0) 9x9]",
        "[image pic 0x0 crop 5x5 -100x-100 image pic (1e300, 1e300) image pic 0x0 (1e9, 0) (1e9, 1e9) (0, 1e9)]",
        "[shadow 1x1 1000000 -1000000 box 0x0 9x9 shadow 0x0 5 5 circle 5x5 1e-300 ellipse 0x0 0x5]",
        "[skew 90 shadow 2x2 4 box 0x0 9x9 text 0x0 \"a\" image pic 0x0 9x0 9x9 0x9]"})
    blocks.push_back(odd);
  for (const std::string& text : blocks) {
    // Wrapping the text in braces makes `load` answer the block itself rather than evaluate it.
    const Outcome loaded = qel("load " + std::string("{") + text + "}");
    ASSERT_EQ(loaded.code, 0u) << text;
    // The loaded block stays rooted while it is drawn, so the walk works on a live value.
    GcRoot<Cell> block(loaded.value);
    (void)trap_errors([&] { interpret_draw_block(context, *block); });
    // A trapped error can leave the value stack mid-frame. Resetting it and reopening a native
    // frame gives each block the same starting stack.
    value_stack_reset();
    stack_open_native_frame(global_word("caller"));
    // The context is checked after every block, so a failure names the block that first left cairo
    // in an error state.
    EXPECT_EQ(cairo_status(context.cr), CAIRO_STATUS_SUCCESS) << text;
  }
  cairo_destroy(context.cr);
  context.state = DrawState{};
  cairo_surface_destroy(surface);
}

}  // namespace
}  // namespace qel::testing
