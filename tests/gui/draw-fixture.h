// draw-fixture.h: a booted runtime with natives that draw a block on an image (as the back ends'
// draw-image does, and as painting does in catch mode), Qel source evaluated through the lexer,
// and oracles drawn with cairo directly.
#pragma once

#include <cairo.h>

#include <functional>
#include <vector>

#include "datatypes/series/image-store.h"
#include "datatypes/series/image.h"
#include "gui/draw/draw-words.h"
#include "gui/draw/render-draw-block.h"
#include "tests/evaluator/eval-fixture.h"

namespace qel::testing {

// Premultiplied pixel words, rows top-down.
struct Pixels {
  int width = 0, height = 0;
  std::vector<uint32_t> words;
  uint32_t at(int x, int y) const { return words[size_t(y) * width + x]; }
};

class DrawTest : public EvalTest {
 protected:
  void SetUp() override {
    EvalTest::SetUp();
    define("draw-on", test_native(
                          [](const int32_t*) -> Status {
                            draw_image(value_stack.base[0], value_stack.base[1]);
                            return {};
                          },
                          "image [image!] cmds [block!]"));
    define("paint-on", test_native(
                           [](const int32_t*) -> Status {
                             render_draw_block(value_stack.base[0], value_stack.base[1], true);
                             return {};
                           },
                           "image [image!] cmds [block!]"));
  }

  // The premultiplied pixels of the image a word holds.
  static Pixels drawn(std::string_view word) {
    const Cell image = value_of(word);
    const ImageView view = image_premultiplied_view(image.w2);
    Pixels pixels{int(view.width), int(view.height), {}};
    for (int64_t y = 0; y < view.height; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(reinterpret_cast<const uint8_t*>(view.data) + y * view.stride);
      pixels.words.insert(pixels.words.end(), row, row + view.width);
    }
    return pixels;
  }
  // What cairo draws directly on a white surface with a fresh pass's settings (black pen of
  // width 1, even-odd fill, miter limit 10).
  static Pixels oracle(int width, int height, const std::function<void(cairo_t*)>& draw) {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_source_rgb(cr, 0, 0, 0);
    cairo_set_line_width(cr, 1);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_set_miter_limit(cr, 10);
    draw(cr);
    cairo_surface_flush(surface);
    Pixels pixels{width, height, {}};
    const uint8_t* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (int y = 0; y < height; ++y) {
      const uint32_t* row = reinterpret_cast<const uint32_t*>(data + y * stride);
      pixels.words.insert(pixels.words.end(), row, row + width);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    return pixels;
  }
  // Draws the block on a new white image of the size bound to `i` and answers its pixels.
  static Pixels draw_block(int width, int height, std::string_view block) {
    const std::string source =
        "i: make image! " + std::to_string(width) + "x" + std::to_string(height) + " draw-on i " + std::string(block);
    const Outcome outcome = qel(source);
    EXPECT_EQ(outcome.code, 0u) << block << " " << (outcome.code ? error_name(outcome.error) : "");
    return drawn("i");
  }
  // Expects the block drawn on a white image of the size to be what `draw` draws with cairo.
  static void expect_drawn_as(int width, int height, std::string_view block, const std::function<void(cairo_t*)>& draw,
                              int tolerance = 0);
};

// Pixel words in the form aarrggbb, for messages.
inline std::string hex(uint32_t word) {
  char text[9];
  std::snprintf(text, sizeof text, "%08x", word);
  return text;
}

// The first pixel where two pictures differ by more than the tolerance in a byte, or "same".
inline std::string first_difference(const Pixels& a, const Pixels& b, int tolerance = 0) {
  if (a.width != b.width || a.height != b.height) return "sizes differ";
  auto differ = [&](uint32_t p, uint32_t q) {
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(int(p >> shift & 0xFF) - int(q >> shift & 0xFF)) > tolerance) return true;
    return false;
  };
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x)
      if (differ(a.at(x, y), b.at(x, y)))
        return std::to_string(x) + "x" + std::to_string(y) + ": " + hex(a.at(x, y)) + " vs " + hex(b.at(x, y));
  return "same";
}

inline void DrawTest::expect_drawn_as(int width, int height, std::string_view block, const std::function<void(cairo_t*)>& draw,
                                      int tolerance) {
  EXPECT_EQ(first_difference(draw_block(width, height, block), oracle(width, height, draw), tolerance), "same") << block;
}

}  // namespace qel::testing
