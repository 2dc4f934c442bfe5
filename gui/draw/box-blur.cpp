// box-blur.cpp: three passes of a running-sum box blur per direction, whose box widths make the
// same variance as a Gaussian of the standard deviation.
#include "gui/draw/box-blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace qel {

namespace {

constexpr int kPasses = 3;

// The half-widths of the three boxes: n boxes of widths wl or wl + 2 (odd) whose variances add
// up to sigma squared.
std::array<int, kPasses> box_radii(double sigma) {
  std::array<int, kPasses> radii{};
  if (!(sigma > 0)) return radii;
  const double ideal = std::sqrt(12 * sigma * sigma / kPasses + 1);
  int lower = static_cast<int>(std::floor(ideal));
  if (lower % 2 == 0) --lower;
  const double lower_count =
      (12 * sigma * sigma - kPasses * lower * lower - 4.0 * kPasses * lower - 3.0 * kPasses) / (-4.0 * lower - 4);
  const int count = static_cast<int>(std::lround(lower_count));
  for (int k = 0; k < kPasses; ++k) radii[k] = ((k < count ? lower : lower + 2) - 1) / 2;
  return radii;
}

// One box pass along a line of `length` pixels `step` bytes apart, through a scratch copy.
void box_pass(uint8_t* line, int length, int step, int radius, std::vector<uint8_t>& scratch) {
  scratch.resize(size_t(length));
  for (int k = 0; k < length; ++k) scratch[size_t(k)] = line[std::ptrdiff_t(k) * step];
  const int width = 2 * radius + 1;
  int sum = 0;
  for (int k = 0; k < std::min(radius, length); ++k) sum += scratch[size_t(k)];
  for (int k = 0; k < length; ++k) {
    if (k + radius < length) sum += scratch[size_t(k + radius)];
    if (k - radius - 1 >= 0) sum -= scratch[size_t(k - radius - 1)];
    line[std::ptrdiff_t(k) * step] = static_cast<uint8_t>((sum + width / 2) / width);
  }
}

}  // namespace

int box_blur_reach(double sigma) {
  const std::array<int, kPasses> radii = box_radii(sigma);
  return radii[0] + radii[1] + radii[2];
}

void box_blur_alpha(uint8_t* pixels, int width, int height, int stride, double sigma) {
  std::vector<uint8_t> scratch;
  for (const int radius : box_radii(sigma)) {
    if (radius == 0) continue;
    for (int y = 0; y < height; ++y) box_pass(pixels + std::ptrdiff_t(y) * stride, width, 1, radius, scratch);
    for (int x = 0; x < width; ++x) box_pass(pixels + x, height, stride, radius, scratch);
  }
}

}  // namespace qel
