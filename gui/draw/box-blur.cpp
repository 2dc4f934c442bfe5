// box-blur.cpp: three passes of a running-sum box blur per direction, whose box widths make the
// same variance as a Gaussian of the standard deviation.
#include "gui/draw/box-blur.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstring>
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

// A sum of `box` pixels divided by `box`, rounded: a multiplication by its reciprocal rounded
// up in 32.32 fixed point, exact for every sum of bytes a box of the blurs made here (a few
// dozen pixels at most) holds.
struct BoxMean {
  explicit BoxMean(int box) : reciprocal(((uint64_t{1} << 32) + uint64_t(box) - 1) / uint64_t(box)), half(uint64_t(box) / 2) {}
  uint8_t operator()(int sum) const { return uint8_t(((uint64_t(sum) + half) * reciprocal) >> 32); }
  uint64_t reciprocal, half;
};

// One box pass along each row, through a copy of the row.
void rows_pass(uint8_t* pixels, int width, int height, int stride, int radius, std::vector<uint8_t>& row) {
  const BoxMean mean(2 * radius + 1);
  row.resize(size_t(width));
  for (int y = 0; y < height; ++y) {
    uint8_t* line = pixels + std::ptrdiff_t(y) * stride;
    std::memcpy(row.data(), line, size_t(width));
    int sum = 0;
    for (int x = 0; x < std::min(radius, width); ++x) sum += row[size_t(x)];
    for (int x = 0; x < width; ++x) {
      if (x + radius < width) sum += row[size_t(x + radius)];
      if (x - radius - 1 >= 0) sum -= row[size_t(x - radius - 1)];
      line[x] = mean(sum);
    }
  }
}

// One box pass down the columns, all at once row by row (so memory is read in order): a sum per
// column over the rows in the box.
void columns_pass(uint8_t* pixels, int width, int height, int stride, int radius, std::vector<uint8_t>& copy,
                  std::vector<int>& sums) {
  const BoxMean mean(2 * radius + 1);
  copy.resize(size_t(width) * size_t(height));
  for (int y = 0; y < height; ++y) std::memcpy(&copy[size_t(y) * size_t(width)], pixels + std::ptrdiff_t(y) * stride, size_t(width));
  sums.assign(size_t(width), 0);
  auto row = [&](int y) { return &copy[size_t(y) * size_t(width)]; };
  for (int y = 0; y < std::min(radius, height); ++y)
    for (int x = 0; x < width; ++x) sums[size_t(x)] += row(y)[x];
  for (int y = 0; y < height; ++y) {
    if (y + radius < height)
      for (int x = 0; x < width; ++x) sums[size_t(x)] += row(y + radius)[x];
    if (y - radius - 1 >= 0)
      for (int x = 0; x < width; ++x) sums[size_t(x)] -= row(y - radius - 1)[x];
    uint8_t* line = pixels + std::ptrdiff_t(y) * stride;
    for (int x = 0; x < width; ++x) line[x] = mean(sums[size_t(x)]);
  }
}

}  // namespace

int box_blur_reach(double sigma) {
  const std::array<int, kPasses> radii = box_radii(sigma);
  return radii[0] + radii[1] + radii[2];
}

void box_blur_alpha(uint8_t* pixels, int width, int height, int stride, double sigma) {
  std::vector<uint8_t> scratch;
  std::vector<int> sums;
  for (const int radius : box_radii(sigma)) {
    if (radius == 0) continue;
    rows_pass(pixels, width, height, stride, radius, scratch);
    columns_pass(pixels, width, height, stride, radius, scratch, sums);
  }
}

}  // namespace qel
