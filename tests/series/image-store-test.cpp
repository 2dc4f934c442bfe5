// The image store: premultiplying, filling from data, the flag transitions between the plain
// and the premultiplied array, drawing targets across collections, size limits and sniffing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "datatypes/series/image-store.h"
#include "runtime/gc-root.h"
#include "tests/runtime/memory-fixture.h"

namespace qel {
namespace {

// Each test starts from a freshly initialised store with a zero release count. target() hands out
// a drawing target whose release callback counts its calls, so tests can see when a target is
// freed and how often.
class ImageStoreTest : public MemoryTest {
 protected:
  void SetUp() override {
    MemoryTest::SetUp();
    image_store_init();
    releases = 0;
  }
  // count_release is a static function and can reach only static state, so the counter is an
  // inline static member.
  static void count_release(void*) { ++releases; }
  static inline int releases = 0;
  int fake_target = 0;
  ImageTarget target() { return ImageTarget{&fake_target, count_release}; }
};

// Wraps a record in an image cell so that a GcRoot can hold it and keep it reachable across
// collections.
Cell image_cell(NodeId record) { return make_cell(Type::image, 0, record); }

// Rows are channel, alpha, premultiplied value and the value after unpremultiplying. 200 at alpha
// 128 gives 200*128/255 = 100.4, which rounds to 100, and back 100*255/128 = 199.2, which rounds
// to 199. At alpha 1 a channel of 1 is lost as 0, while 128 gives 0.502, which rounds to 1 and
// comes back as 255.
TEST(ImagePremultiply, RoundsToNearestBothWays) {
  struct Row {
    uint32_t channel, alpha, premultiplied, back;
  };
  const Row rows[] = {{200, 128, 100, 199}, {255, 0, 0, 0}, {255, 255, 255, 255}, {1, 1, 0, 0}, {128, 1, 1, 255}};
  for (const Row& row : rows) {
    uint8_t p = premultiply_channel(row.channel, row.alpha);
    EXPECT_EQ(p, row.premultiplied) << row.channel << "/" << row.alpha;
    EXPECT_EQ(unpremultiply_channel(p, row.alpha), row.back) << row.channel << "/" << row.alpha;
  }
}

// Five bytes hold one whole RGB triple, and the two spare bytes are ignored. Pixels with no data
// become opaque white. Pixels read as 0xAARRGGBB, and a transparency of 255 gives alpha 0 in the
// top byte.
TEST_F(ImageStoreTest, RgbDataRunsOutIntoOpaqueWhite) {
  const std::vector<uint8_t> rgb = {1, 2, 3, 4, 5};  // one whole triple
  const std::vector<uint8_t> transparency = {255};
  NodeId record = image_from_rgb_data(3, 1, rgb, transparency, std::nullopt);
  EXPECT_EQ(image_get_pixel(record, 0), 0x00010203u);
  EXPECT_EQ(image_get_pixel(record, 1), 0xFFFFFFFFu);
  EXPECT_EQ(image_get_pixel(record, 2), 0xFFFFFFFFu);
  // A freshly filled record has valid plain pixels marked as changed.
  EXPECT_EQ(image_flags(record), kImagePixelsValid | kImagePixelsChanged);
  EXPECT_EQ(image_width(record), 3);
  EXPECT_EQ(image_height(record), 1);
}

TEST_F(ImageStoreTest, AColourFillsEveryPixel) {
  NodeId record = image_from_rgb_data(2, 2, {}, {}, ImageColour{255, 0, 0, 255});
  for (int i = 0; i < 4; ++i) EXPECT_EQ(image_get_pixel(record, i), 0xFFFF0000u);
  // A zero width or height gives record 0 instead of an image, from either constructor.
  EXPECT_EQ(image_from_rgb_data(0, 5, {}, {}, std::nullopt), 0u);
  EXPECT_EQ(image_from_memory(5, 0, 0, nullptr), 0u);
}

// The stride is in bytes: 16 bytes is four words per row, so only the first two words of each row
// are read and the 99s are skipped.
TEST_F(ImageStoreTest, MemoryIsCopiedRowByRowAtItsStride) {
  const uint32_t words[] = {1, 2, 99, 99, 3, 4, 99, 99};
  NodeId record = image_from_memory(2, 2, 16, words);
  std::vector<uint32_t> read;
  for (int i = 0; i < 4; ++i) read.push_back(image_get_pixel(record, i));
  EXPECT_EQ(read, (std::vector<uint32_t>{1, 2, 3, 4}));
}

// The view is 16-byte aligned in both its address and its stride. Setting pixel 1 to alpha 0x80,
// red 200 and green 100 sets the changed flag. The next view is rebuilt with red 200*128/255,
// which rounds to 100 (0x64), and green 100 at 128, which rounds to 50 (0x32). The changed flag is
// then clear and the premultiplied flag is set.
TEST_F(ImageStoreTest, ASetPixelShowsInThePremultipliedView) {
  NodeId record = image_from_rgb_data(2, 1, {}, {}, ImageColour{10, 20, 30, 255});
  ImageView first = image_premultiplied_view(record);
  EXPECT_EQ(first.data[1], 0xFF0A141Eu);
  EXPECT_EQ(first.stride % 16, 0);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(first.data) % 16, 0u);
  image_set_pixel(record, 1, 0x80C86400u);
  EXPECT_TRUE(image_flags(record) & kImagePixelsChanged);
  ImageView again = image_premultiplied_view(record);
  EXPECT_EQ(again.data[1], 0x80643200u);
  EXPECT_EQ(image_flags(record) & (kImagePixelsChanged | kImagePremultiplied), kImagePremultiplied);
}

// image_clone_bitmap hands out premultiplied pixels to draw into. After image_mark_dirty a read
// unpremultiplies them, so red 100 at alpha 128 reads back as 199 (0xC7). The undrawn pixel stays
// opaque black.
TEST_F(ImageStoreTest, ADrawingMarkedDirtyShowsInAPixelRead) {
  NodeId record = image_from_rgb_data(2, 1, {}, {}, ImageColour{0, 0, 0, 255});
  ImageView view = image_clone_bitmap(record);
  view.data[0] = 0x80640000u;  // drawn: red 100 premultiplied at alpha 128
  image_mark_dirty(record);
  EXPECT_EQ(image_get_pixel(record, 0), 0x80C70000u);
  EXPECT_EQ(image_get_pixel(record, 1), 0xFF000000u);
}

TEST_F(ImageStoreTest, CloningLeavesPrivatePremultipliedAndReadsStayExact) {
  // Alpha 1 loses the colour when premultiplied: a read without a drawing must not.
  NodeId record = image_from_rgb_data(1, 1, {}, {}, ImageColour{200, 150, 100, 1});
  image_clone_bitmap(record);
  // Right after cloning, only the private premultiplied pixels are held, and the plain pixels are
  // not marked valid.
  EXPECT_EQ(image_flags(record), kImagePrivateDrawing | kImagePremultiplied);
  // The read still returns the exact colour at alpha 1, which the premultiplied copy could not
  // give back, and it marks the plain pixels valid again.
  EXPECT_EQ(image_get_pixel(record, 0), 0x01C89664u);
  image_clone_bitmap(record);  // already private: nothing changes
  EXPECT_EQ(image_flags(record), kImagePrivateDrawing | kImagePremultiplied | kImagePixelsValid);
}

// image_mark_drawing returns the target that was set. The first collection clears the drawing flag
// but keeps the target, and the second releases it. The third releases nothing more, although the
// image is still rooted.
TEST_F(ImageStoreTest, ADrawingTargetSurvivesOneCollectionThenIsReleasedOnce) {
  GcRoot<Cell> image(image_cell(image_from_rgb_data(1, 1, {}, {}, std::nullopt)));
  image_set_target(image.get().w2, target());
  EXPECT_EQ(image_mark_drawing(image.get().w2).object, &fake_target);
  collect_now();
  EXPECT_EQ(releases, 0);
  EXPECT_FALSE(image_flags(image.get().w2) & kImageDrawing);
  collect_now();
  EXPECT_EQ(releases, 1);
  collect_now();
  EXPECT_EQ(releases, 1);
}

// A 64×64 image with a view and a target adds to the memory counted outside the heap. With no
// root, a single collection releases the target once and brings outside_total back to where it
// was.
TEST_F(ImageStoreTest, AnUnreachableImageIsReleasedOnce) {
  uint64_t before = memory.outside_total;
  NodeId record = image_from_rgb_data(64, 64, {}, {}, std::nullopt);
  image_premultiplied_view(record);
  image_set_target(record, target());
  EXPECT_GT(memory.outside_total, before);
  collect_now();
  EXPECT_EQ(releases, 1);
  EXPECT_EQ(memory.outside_total, before);
  collect_now();
  EXPECT_EQ(releases, 1);
}

// Setting the same target again does not release it. Both image_mark_dirty and
// image_release_bitmaps drop the current target, and after the release a pixel reads as 0.
TEST_F(ImageStoreTest, MarkDirtyAndReleaseDropTheTarget) {
  NodeId record = image_from_rgb_data(1, 1, {}, {}, std::nullopt);
  image_set_target(record, target());
  image_set_target(record, target());  // the same target again is kept
  EXPECT_EQ(releases, 0);
  image_mark_dirty(record);
  EXPECT_EQ(releases, 1);
  image_set_target(record, target());
  image_release_bitmaps(record);
  EXPECT_EQ(releases, 2);
  EXPECT_EQ(image_get_pixel(record, 0), 0u);
}

// A width of 70000, a height of 70000, an area of 20000×20000 and a negative width each raise
// out-of-range, and outside memory does not grow. 65535×4096 passes the check.
TEST_F(ImageStoreTest, SizesPastTheLimitsAreRefusedBeforeAllocating) {
  uint64_t before = memory.outside_total;
  for (std::pair<int64_t, int64_t> size : {std::pair<int64_t, int64_t>{70000, 2}, {2, 70000}, {20000, 20000}, {-1, 2}}) {
    EXPECT_TRUE(raises_error(error_id("script", "out-of-range"), [&] { image_record_new(0, size.first, size.second); }))
        << size.first << "x" << size.second;
  }
  EXPECT_EQ(memory.outside_total, before);
  EXPECT_NO_THROW(image_size_check(65535, 4096));
}

// Each 2000×2000 image holds about 16 MB of pixels and is rooted for one pass only. Safepoints let
// collections run, and the peak outside total must stay under 256 MB, so the 300 images cannot all
// be kept at once.
TEST_F(ImageStoreTest, LargeImagesMadeInALoopAreCollected) {
  uint64_t most = 0;
  for (int i = 0; i < 300; ++i) {
    GcRoot<Cell> image(image_cell(image_from_rgb_data(2000, 2000, {}, {}, ImageColour{1, 2, 3, 255})));
    most = std::max(most, memory.outside_total);
    gc_safepoint();
  }
  EXPECT_LT(most, uint64_t{256} << 20);
}

// Rows are leading bytes and whether they mark an image: PNG, JPEG, BMP, GIF87a, GIF89a and TIFF
// in both byte orders. A prefix of a signature is refused, and bytes after a whole signature, as
// in "BMW", are allowed.
TEST(ImageSniff, KnowsTheSixSignatures) {
  struct Row {
    std::string bytes;
    bool image;
  };
  const Row rows[] = {{"\x89PNG", true},     {"\xFF\xD8\xFF", true}, {"BM", true},       {"GIF89a", true},
                      {"GIF87a", true},      {"GIF88a", false},      {"GIF8", false},    {std::string("II*\0", 4), true},
                      {std::string("MM\0*", 4), true}, {"BMW", true}, {"PNG", false},   {"", false},
                      {"\xFF\xD8", false}};
  for (const Row& row : rows) {
    // The TIFF rows are built with explicit lengths so that their embedded NUL bytes count in
    // size().
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(row.bytes.data()), row.bytes.size());
    EXPECT_EQ(image_bytes_sniff(bytes), row.image) << row.bytes;
  }
}

}  // namespace
}  // namespace qel
