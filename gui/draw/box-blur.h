// box-blur.h: a Gaussian blur of an alpha mask, made of three box blurs in each direction, so
// that its cost does not grow with the radius.
#pragma once

#include <cstdint>

namespace qel {

// How far (in pixels) the blur of standard deviation sigma spreads a pixel in each direction.
int box_blur_reach(double sigma);

// Blurs the 8-bit alpha pixels in place (rows `stride` bytes apart); outside them is transparent.
void box_blur_alpha(uint8_t* pixels, int width, int height, int stride, double sigma);

}  // namespace qel
