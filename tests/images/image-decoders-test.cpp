// The decoders against reference readers: seeded fixtures of every format and variant, the
// PngSuite against its BMPs, and hostile input (cut files, huge declared sizes, bad offsets,
// runs and palette indexes), which must be refused without an image.
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <fstream>
#include <set>

#include "datatypes/series/image-codecs/jpeg-scan-data.h"
#include "tests/images/image-fixtures.h"
#include "tests/sanitizers.h"

namespace qel {
namespace {

class ReferenceFixtures : public ::testing::Test {
 protected:
  struct Fixture {
    std::string name;
    int tolerance;
  };
  static std::vector<Fixture> fixtures() {
    std::vector<Fixture> all;
    std::ifstream manifest(kImageFixtures / "manifest.txt");
    Fixture fixture;
    while (manifest >> fixture.name >> fixture.tolerance) all.push_back(fixture);
    return all;
  }
  static std::vector<std::string> refused() {
    std::vector<std::string> all;
    std::ifstream list(kImageFixtures / "refused.txt");
    for (std::string name; list >> name;) all.push_back(name);
    return all;
  }
};

// Every kind of image each decoder takes (make-fixtures.py lists them by format) against a second
// reader's pixels.
TEST_F(ReferenceFixtures, EveryFormatDecodesToTheReferencePixels) {
  std::vector<Fixture> all = fixtures();
  ASSERT_GE(all.size(), 26u);
  for (const Fixture& fixture : all) {
    std::vector<uint8_t> reference = read_bytes(kImageFixtures / (fixture.name + ".rgba"));
    DecodedImage image;
    if (image_decode_bytes(read_bytes(kImageFixtures / fixture.name), image) != DecodeOutcome::decoded) {
      ADD_FAILURE() << fixture.name << " refused";
      continue;
    }
    uint32_t width, height;
    std::memcpy(&width, reference.data(), 4);
    std::memcpy(&height, reference.data() + 4, 4);
    EXPECT_EQ(image.width, width) << fixture.name;
    EXPECT_EQ(image.height, height) << fixture.name;
    std::vector<uint8_t> expected(reference.begin() + 8, reference.end());
    EXPECT_EQ(rgba_difference(rgba_bytes(image.pixels), expected, fixture.tolerance), "") << fixture.name;
  }
}

// Files whose pixels name no colour (palettes whose colour map is missing, short or cut off),
// which a reader could only make up.
TEST_F(ReferenceFixtures, FilesWhosePixelsNameNoColourAreRefused) {
  const std::vector<std::string> all = refused();
  ASSERT_FALSE(all.empty());
  for (const std::string& name : all) {
    DecodedImage image;
    EXPECT_EQ(image_decode_bytes(read_bytes(kImageFixtures / name), image), DecodeOutcome::failed) << name;
    EXPECT_TRUE(image.pixels.empty()) << name;
  }
}

// A file cut at every 64th byte and at each of its last 16 bytes is refused, or holds every pixel
// and decodes to the whole file's (a cut of what carries no pixels: a BMP's last row padding, a
// GIF's trailer, a Huffman-coded JPEG's end marker). A TIFF is held to its size alone: a cut in
// the values its directory keeps apart (a white point, say) makes the library drop the field and
// read on with its default.
TEST_F(ReferenceFixtures, CutFilesAreRefusedOrWhole) {
  for (const Fixture& fixture : fixtures()) {
    const std::vector<uint8_t> bytes = read_bytes(kImageFixtures / fixture.name);
    DecodedImage whole;
    ASSERT_EQ(image_decode_bytes(bytes, whole), DecodeOutcome::decoded) << fixture.name;
    std::set<size_t> cuts;
    for (size_t cut = 0; cut < bytes.size(); cut += 64) cuts.insert(cut);
    for (size_t cut = bytes.size() > 16 ? bytes.size() - 16 : 0; cut < bytes.size(); ++cut) cuts.insert(cut);
    for (size_t cut : cuts) {
      DecodedImage image;
      if (image_decode_bytes({bytes.data(), cut}, image) != DecodeOutcome::decoded) {
        EXPECT_TRUE(image.pixels.empty()) << fixture.name << " cut at " << cut;
        continue;
      }
      EXPECT_EQ(image.width, whole.width) << fixture.name << " cut at " << cut;
      EXPECT_EQ(image.height, whole.height) << fixture.name << " cut at " << cut;
      if (fixture.name.ends_with(".tif")) continue;
      EXPECT_TRUE(words_of(image.pixels) == words_of(whole.pixels)) << fixture.name << " cut at " << cut;
    }
  }
}

bool is_arithmetic(const std::string& name) { return name.find("arithmetic") != std::string::npos; }

// Whether a marker (not a restart) starts at `at`.
bool marker_at(const std::vector<uint8_t>& bytes, size_t at) {
  return bytes[at] == 0xFF && bytes[at + 1] != 0 && (bytes[at + 1] < 0xD0 || bytes[at + 1] > 0xD7);
}

// Where a cut falls just before a marker or inside its two bytes (the 0xFF left then fills before
// an appended marker): what comes before it is whole segments.
bool cut_at_a_marker(const std::vector<uint8_t>& bytes, size_t cut) {
  return marker_at(bytes, cut) || (cut > 0 && marker_at(bytes, cut - 1));
}

// A JPEG cut anywhere is refused, as a cut PNG, GIF, BMP or TIFF is: the library would make up
// what the data lacks. A Huffman-coded file lacking only its end marker (sequential, a scan for
// each component, progressive) holds every bit of every block and decodes whole; cut and given an
// end marker where it was cut, a scan ends before its blocks' bits and it is refused. Arithmetic
// coding reads zeros past a scan's end without a word, so there the end of the bytes cannot be
// told from a cut: lacking its end marker the file is refused, and cut with an end marker
// appended there is nothing to tell it by.
TEST_F(ReferenceFixtures, CutJpegsAreRefused) {
  int files = 0;
  const std::vector<uint8_t> end_marker = {0xFF, 0xD9};
  for (const Fixture& fixture : fixtures()) {
    if (!fixture.name.ends_with(".jpg")) continue;
    ++files;
    const std::vector<uint8_t> bytes = read_bytes(kImageFixtures / fixture.name);
    DecodedImage whole;
    ASSERT_TRUE(jpeg_decode(bytes, whole)) << fixture.name;
    for (size_t cut = 0; cut + 2 < bytes.size(); ++cut) {
      DecodedImage image;
      EXPECT_FALSE(jpeg_decode({bytes.data(), cut}, image)) << fixture.name << " cut at " << cut;
      EXPECT_TRUE(image.pixels.empty()) << fixture.name << " cut at " << cut;
      if (is_arithmetic(fixture.name) || cut_at_a_marker(bytes, cut)) continue;
      std::vector<uint8_t> marked(bytes.begin(), bytes.begin() + static_cast<ptrdiff_t>(cut));
      marked.insert(marked.end(), end_marker.begin(), end_marker.end());
      DecodedImage ended;
      EXPECT_FALSE(jpeg_decode(marked, ended)) << fixture.name << " cut at " << cut << ", end marker appended";
      EXPECT_TRUE(ended.pixels.empty()) << fixture.name << " cut at " << cut << ", end marker appended";
    }
    DecodedImage unmarked;
    EXPECT_EQ(jpeg_decode({bytes.data(), bytes.size() - 2}, unmarked), !is_arithmetic(fixture.name)) << fixture.name;
    if (!is_arithmetic(fixture.name)) {
      EXPECT_EQ(words_of(unmarked.pixels), words_of(whole.pixels)) << fixture.name;
    }
  }
  EXPECT_EQ(files, 12);
}

bool sixteen_bit_samples(const std::string& name) { return name.size() >= 8 && name.substr(6, 2) == "16"; }

// The BMPs keep no colour under full transparency: a fully transparent pixel compares as 0.
std::vector<uint8_t> visible_rgba(const DecodedImage& image) {
  std::vector<uint32_t> pixels = words_of(image.pixels);
  for (uint32_t& pixel : pixels)
    if (pixel >> 24 == 0) pixel = 0;
  return rgba_bytes(pixels);
}

TEST(PngSuite, EveryValidFileDecodesToItsBmp) {
  if (!std::filesystem::exists(kPngSuite)) GTEST_SKIP() << "no PngSuite at " << kPngSuite;
  int compared = 0;
  for (const auto& entry : std::filesystem::directory_iterator(kPngSuite / "png")) {
    std::string name = entry.path().stem().string();
    if (name[0] == 'x' || entry.path().extension() != ".png") continue;
    DecodedImage png, bmp;
    ASSERT_TRUE(png_decode(read_bytes(entry.path()), png)) << name;
    ASSERT_TRUE(bmp_decode(read_bytes(kPngSuite / "bmp" / (name + ".bmp")), bmp)) << name;
    EXPECT_EQ(png.width, bmp.width) << name;
    EXPECT_EQ(png.height, bmp.height) << name;
    EXPECT_EQ(rgba_difference(visible_rgba(png), visible_rgba(bmp), sixteen_bit_samples(name) ? 1 : 0), "") << name;
    ++compared;
  }
  EXPECT_GT(compared, 100);
}

TEST(PngSuite, CorruptFilesAreRefused) {
  if (!std::filesystem::exists(kPngSuite)) GTEST_SKIP() << "no PngSuite at " << kPngSuite;
  const std::set<std::string> unknown_signature = {"xs1n0g01", "xs2n0g01", "xs4n0g01"};
  for (const auto& entry : std::filesystem::directory_iterator(kPngSuite / "png")) {
    std::string name = entry.path().stem().string();
    if (name[0] != 'x') continue;
    DecodedImage image;
    DecodeOutcome expected = unknown_signature.count(name) ? DecodeOutcome::unknown : DecodeOutcome::failed;
    EXPECT_EQ(image_decode_bytes(read_bytes(entry.path()), image), expected) << name;
    EXPECT_TRUE(image.pixels.empty()) << name;
  }
}

// Decoders write into memory left unset, so what a first frame does not cover must be cleared.
TEST(GifFrames, WhatTheFirstFrameLeavesOutIsTransparentBlack) {
  // A 3 x 2 screen with black and white, and one white pixel at 1,1 (LZW: clear, 1, end).
  const std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 3, 0, 2, 0, 0x80, 0, 0, 0, 0, 0, 255, 255, 255,
                                    0x2C, 1, 0, 1, 0, 1, 0, 1, 0, 0, 2, 2, 0x4C, 0x01, 0, ';'};
  DecodedImage image;
  ASSERT_TRUE(gif_decode(gif, image));
  EXPECT_EQ(words_of(image.pixels), (std::vector<uint32_t>{0, 0, 0, 0, 0xFFFFFFFFu, 0}));
}

// Little-endian words into a byte vector.
void put32(std::vector<uint8_t>& out, uint32_t value) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

// A BMP of the given info fields and trailing bytes.
std::vector<uint8_t> bmp_file(int32_t width, int32_t height, uint16_t bits, uint32_t compression, uint32_t offset,
                              const std::vector<uint8_t>& rest, uint32_t colours = 0) {
  std::vector<uint8_t> bytes = {'B', 'M'};
  put32(bytes, 54 + static_cast<uint32_t>(rest.size()));
  put32(bytes, 0);
  put32(bytes, offset);
  put32(bytes, 40);
  put32(bytes, static_cast<uint32_t>(width));
  put32(bytes, static_cast<uint32_t>(height));
  bytes.insert(bytes.end(), {1, 0, static_cast<uint8_t>(bits), 0});
  for (uint32_t word : {compression, 0u, 0u, 0u, colours, 0u}) put32(bytes, word);
  bytes.insert(bytes.end(), rest.begin(), rest.end());
  return bytes;
}

TEST(HostileInput, IsRefusedWithoutAnImage) {
  // A PNG declaring 100000 x 100000: the signature and an IHDR chunk with a right CRC.
  std::vector<uint8_t> png = {137, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                              0, 1, 0x86, 0xA0, 0, 1, 0x86, 0xA0, 8, 6, 0, 0, 0, 0xA8, 0x52, 0x0B, 0xC8};
  // A JPEG of 65500 x 65500 in 300 bytes: SOI, a baseline SOF0 and nothing else worth reading.
  std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0xFF, 0xDC, 0xFF, 0xDC, 1, 1, 0x11, 0};
  jpeg.resize(300, 0);
  // A GIF whose logical screen is 65535 x 65535.
  std::vector<uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, ';'};
  std::vector<uint8_t> palette = {0, 0, 0, 0, 255, 255, 255, 0};
  std::vector<uint8_t> two_colours_then(palette);
  two_colours_then.insert(two_colours_then.end(), {0x20, 0, 0, 0});  // index 2 at 8 bits: past the table
  struct Case {
    const char* what;
    std::vector<uint8_t> bytes;
  };
  const Case cases[] = {
      {"png 100000x100000", png},
      {"jpeg 65500x65500", jpeg},
      {"gif screen 65535x65535", gif},
      {"bmp pixels past the file", bmp_file(2, 2, 24, 0, 4000, std::vector<uint8_t>(16, 0))},
      {"bmp palette index past the table", bmp_file(1, 1, 4, 0, 62, two_colours_then, 2)},
      {"bmp huge", bmp_file(70000, 1, 24, 0, 54, std::vector<uint8_t>(16, 0))},
      {"bmp negative width", bmp_file(-4, 1, 24, 0, 54, std::vector<uint8_t>(16, 0))},
      {"BMW", {'B', 'M', 'W', '.', '.', '.'}},
  };
  for (const Case& c : cases) {
    DecodedImage image;
    EXPECT_EQ(image_decode_bytes(c.bytes, image), DecodeOutcome::failed) << c.what;
    EXPECT_TRUE(image.pixels.empty()) << c.what;
  }
}

// A run's pixels past its row's end drop and the runs go on; pixels no run writes stay
// transparent: a run of 6 in a row of 4, a line end, one black pixel, the end of the bitmap.
TEST(BmpRuns, PixelsPastARowsEndDropAndPixelsNoRunWritesStayTransparent) {
  std::vector<uint8_t> rest = {0, 0, 0, 0, 255, 255, 255, 0};
  rest.insert(rest.end(), {6, 1, 0, 0, 1, 0, 0, 1});
  DecodedImage image;
  ASSERT_TRUE(bmp_decode(bmp_file(4, 2, 8, 1, 62, rest, 2), image));
  EXPECT_EQ(words_of(image.pixels), (std::vector<uint32_t>{0xFF000000u, 0, 0, 0, 0xFFFFFFFFu, 0xFFFFFFFFu,
                                                           0xFFFFFFFFu, 0xFFFFFFFFu}));
}

// A little-endian TIFF of one grey pixel (128), classic (32-bit offsets, 12-byte entries) or
// BigTIFF (64-bit offsets, 20-byte entries).
std::vector<uint8_t> one_grey_pixel_tiff(bool big) {
  const size_t offset_size = big ? 8 : 4, count_size = big ? 8 : 2;
  auto put = [](std::vector<uint8_t>& out, uint64_t value, size_t size) {
    for (size_t i = 0; i < size; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  std::vector<uint8_t> bytes = {'I', 'I', static_cast<uint8_t>(big ? 43 : 42), 0};
  if (big) put(bytes, 8, 4);  // the offset size, then two bytes of zero
  const uint64_t directory = bytes.size() + offset_size;
  put(bytes, directory, offset_size);
  constexpr uint16_t kShort = 3, kLong = 4;
  const std::vector<std::array<uint16_t, 2>> fields = {{256, kShort}, {257, kShort}, {258, kShort}, {259, kShort},
                                                       {262, kShort}, {273, kLong},  {277, kShort}, {278, kShort},
                                                       {279, kLong}};
  const uint64_t data_at = directory + count_size + fields.size() * (4 + 2 * offset_size) + offset_size;
  const std::vector<uint64_t> values = {1, 1, 8, 1, 1, data_at, 1, 1, 1};
  put(bytes, fields.size(), count_size);
  for (size_t i = 0; i < fields.size(); ++i) {
    put(bytes, fields[i][0], 2);
    put(bytes, fields[i][1], 2);
    put(bytes, 1, offset_size);
    put(bytes, values[i], offset_size);
  }
  put(bytes, 0, offset_size);  // no next directory
  bytes.push_back(128);
  return bytes;
}

// BigTIFF is no image here: its signature is none the sniffing knows, and the TIFF decoder, whose
// library reads it, refuses it too, so no way in reads it. The same pixel as a classic TIFF loads.
TEST(BigTiff, IsNoImageAndTheTiffDecoderRefusesIt) {
  DecodedImage classic;
  ASSERT_EQ(image_decode_bytes(one_grey_pixel_tiff(false), classic), DecodeOutcome::decoded);
  EXPECT_EQ(words_of(classic.pixels), std::vector<uint32_t>{0xFF808080u});
  const std::vector<uint8_t> big = one_grey_pixel_tiff(true);
  DecodedImage image;
  EXPECT_EQ(image_decode_bytes(big, image), DecodeOutcome::unknown);
  EXPECT_FALSE(tiff_decode(big, image));
  EXPECT_TRUE(image.pixels.empty());
}

// Hostile and odd files kept for the fuzzers' seed corpora too.
const std::filesystem::path kImageFixtures = QEL_SOURCE_DIR "/tests/fixtures/images";

// An arithmetic-coded JPEG (48x40, colour) decodes; cut in half, its data runs out before the
// last row and it is refused rather than made up to its declared size.
TEST(ArithmeticJpeg, DecodesWholeAndIsRefusedCut) {
  std::vector<uint8_t> bytes = read_bytes(kImageFixtures / "jpeg-arithmetic.jpg");
  DecodedImage image;
  ASSERT_TRUE(jpeg_decode(bytes, image));
  EXPECT_EQ(image.width, 48);
  EXPECT_EQ(image.height, 40);
  bytes.resize(bytes.size() / 2);
  DecodedImage cut;
  EXPECT_FALSE(jpeg_decode(bytes, cut));
  EXPECT_TRUE(cut.pixels.empty());
}

// What decoding one file came to in a child process: the outcome, whether pixels were kept, how
// far the child's peak resident size rose past where it stood (kB) and the CPU time it took.
struct ChildDecode {
  DecodeOutcome outcome;
  bool pixels_kept;
  long peak_rise_kb;
  double cpu_seconds;
};

long peak_resident_kb() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

double cpu_seconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A decoding that runs away is ended at this much CPU time: its report is lost and fails.
constexpr rlim_t kChildCpuCapSeconds = 30;

// Decodes in a child, so the parent's peak stays out of the reading.
ChildDecode decode_in_child(const std::vector<uint8_t>& bytes) {
  const ChildDecode lost{DecodeOutcome::unknown, true, -1, -1};
  int channel[2];
  if (pipe(channel) != 0) return lost;
  pid_t child = fork();
  if (child == 0) {
    close(channel[0]);
    const rlimit cap{kChildCpuCapSeconds, kChildCpuCapSeconds};
    setrlimit(RLIMIT_CPU, &cap);
    const long before = peak_resident_kb();
    const double started = cpu_seconds();
    DecodedImage image;
    ChildDecode report{image_decode_bytes(bytes, image), !image.pixels.empty(), 0, 0};
    report.peak_rise_kb = peak_resident_kb() - before;
    report.cpu_seconds = cpu_seconds() - started;
    _exit(write(channel[1], &report, sizeof report) == sizeof report ? 0 : 1);
  }
  close(channel[1]);
  ChildDecode report = lost;
  if (read(channel[0], &report, sizeof report) != sizeof report) report = lost;
  close(channel[0]);
  waitpid(child, nullptr, 0);
  return report;
}

// Files that declare far more pixels than their data can fill are refused before the pixels
// are allocated, or once their data runs out, having written no more than it held; a strip that
// decodes short refuses the whole image; a tile out of all proportion to its image is refused
// before its memory is taken.
// A refusal costs at most a few tenths of a second of CPU time (under 0.8 s on a busy machine for
// the hostile JPEGs below, which cost several seconds before their work was bound).
// The address checker writes a shadow byte for every 8 bytes of a block it frees, so there a file
// refused after its pixels were allocated (runs that run out) costs an eighth of them, at most the
// shadow of the largest image (1 GiB), untouched as they are, and seconds to write it.
#if QEL_ADDRESS_SANITIZER
constexpr long kRefusalPeakKb = 32 * 1024 + (1L << 30) / 8 / 1024;
constexpr double kRefusalCpuSeconds = 20;
#else
constexpr long kRefusalPeakKb = 32 * 1024;
constexpr double kRefusalCpuSeconds = 4;
#endif

// The file was refused, kept no pixels, and took less than `most_kb` of memory and the CPU time
// a refusal may take.
void expect_refused_within(const ChildDecode& report, long most_kb, const std::string& what) {
  EXPECT_EQ(report.outcome, DecodeOutcome::failed) << what;
  EXPECT_FALSE(report.pixels_kept) << what;
  EXPECT_GE(report.peak_rise_kb, 0) << what;
  EXPECT_LT(report.peak_rise_kb, most_kb) << what;
  EXPECT_GE(report.cpu_seconds, 0) << what;
  EXPECT_LT(report.cpu_seconds, kRefusalCpuSeconds) << what;
}

TEST(HostileInput, IsRefusedBeforeMemoryForItsDeclaredSize) {
  for (const char* name : {"gif-screen-without-image.gif", "gif-image-larger-than-its-data.gif",
                           "tiff-strips-shorter-than-the-image.tif", "tiff-strip-shorter-than-its-rows.tif",
                           "tiff-tile-far-larger-than-the-image.tif",
                           "jpeg-image-larger-than-its-data.jpg", "jpeg-arithmetic-runs-out-on-a-large-image.jpg",
                           "bmp-rle4-runs-out-on-a-large-image.bmp"}) {
    expect_refused_within(decode_in_child(read_bytes(kImageFixtures / name)), kRefusalPeakKb, name);
  }
}

// A strip is decoded a row at a time, so a TIFF whose pixels lie in one strip of the whole image
// (2048 x 2048: grey, a strip of 4 MB; RGB in three planes, 4 MB a plane) costs what a PNG of the
// same pixels costs (16 MB) within 2 MB, and decodes to the PNG's pixels, as a Group 4 strip
// does.
TEST(TiffStrips, AStripOfTheWholeImageIsDecodedARowAtATime) {
  TemporaryFolder folder;
  ASSERT_EQ(run_python("make-one-strip-images.py", folder.path().string() + " 2048"), 0);
  for (const std::string name : {"grey-strip", "planes-strip", "group4"}) {
    const std::vector<uint8_t> tiff_bytes = read_bytes(folder.path() / (name + ".tif"));
    const std::vector<uint8_t> png_bytes = read_bytes(folder.path() / (name + ".png"));
    DecodedImage tiff, png;
    ASSERT_TRUE(tiff_decode(tiff_bytes, tiff)) << name;
    ASSERT_TRUE(png_decode(png_bytes, png)) << name;
    EXPECT_TRUE(words_of(tiff.pixels) == words_of(png.pixels)) << name;
    const ChildDecode tiff_report = decode_in_child(tiff_bytes), png_report = decode_in_child(png_bytes);
    EXPECT_EQ(tiff_report.outcome, DecodeOutcome::decoded) << name;
    EXPECT_GE(png_report.peak_rise_kb, 2048 * 2048 * 4 / 1024) << name;
    EXPECT_LT(tiff_report.peak_rise_kb, png_report.peak_rise_kb + 2048) << name;
  }
}

// Scans together visit at most 64 times the blocks their data can code: the frame's under
// arithmetic coding, 8 a byte of scan data under Huffman codes. 3,000 scans of end-of-band runs
// (each a few bytes of valid data) over a 4000 x 4000 frame are refused once past that, with
// memory for the coefficients the blocks take (128 bytes each, at most 8 blocks a byte), and so
// are 3,000 empty arithmetic-coded ones over 2048 x 2048. The same Huffman scans over a 64 x 64
// frame are cheap, and their data allows them: it decodes grey. Arithmetic-coded, 64 scans over
// 64 x 64 (the DC scan and 63 repeats) are all a frame of that size allows.
TEST(HostileInput, ScansVisitingEachBlockOver64TimesAreRefused) {
  const std::vector<uint8_t> bytes = read_bytes(kImageFixtures / "jpeg-progressive-scan-repeated-3000-times.jpg");
  expect_refused_within(decode_in_child(bytes), static_cast<long>(bytes.size()) + 32 * 1024, "Huffman 4000 x 4000");

  TemporaryFolder folder;
  const std::filesystem::path arithmetic = folder.path() / "arithmetic.jpg";
  ASSERT_EQ(run_python("make-repeated-scans-jpeg.py", arithmetic.string() + " 2048 3000 --arithmetic"), 0);
  DecodedImage refused;
  EXPECT_FALSE(jpeg_decode(read_bytes(arithmetic), refused));
  EXPECT_TRUE(refused.pixels.empty());
  const std::filesystem::path small = folder.path() / "small.jpg";
  ASSERT_EQ(run_python("make-repeated-scans-jpeg.py", small.string() + " 64 3000"), 0);
  DecodedImage grey;
  ASSERT_TRUE(jpeg_decode(read_bytes(small), grey));
  EXPECT_EQ(words_of(grey.pixels), std::vector<uint32_t>(64 * 64, 0xFF808080u));
  for (int repeats : {63, 64}) {
    ASSERT_EQ(run_python("make-repeated-scans-jpeg.py", small.string() + " 64 " + std::to_string(repeats) + " --arithmetic"), 0);
    DecodedImage flat;
    EXPECT_EQ(jpeg_decode(read_bytes(small), flat), repeats == 63) << repeats;
    EXPECT_EQ(flat.pixels.size(), repeats == 63 ? 64u * 64 : 0u) << repeats;
  }
}

// Bytes that cannot be scan data buy the scans no work: 8,000 empty arithmetic-coded scans over
// 2048 x 2048 with 1 MiB of zeros after the end marker, and 16,000 scans of end-of-band runs
// behind 4 MiB of comments, are refused after the passes their scans' data allows, in memory for
// the frame's coefficients (8 MB).
TEST(HostileInput, PaddingBuysTheScansNoWork) {
  TemporaryFolder folder;
  const std::filesystem::path path = folder.path() / "padded.jpg";
  for (const char* arguments : {"2048 8000 --arithmetic --zeros-after-end 1048576", "2048 16000 --comment-bytes 4194304"}) {
    ASSERT_EQ(run_python("make-repeated-scans-jpeg.py", path.string() + " " + arguments), 0);
    expect_refused_within(decode_in_child(read_bytes(path)), kRefusalPeakKb, arguments);
  }
}

// The bytes of scan data a JPEG holds: a scan's data runs to a marker other than a restart, a
// stuffed zero and 0xFF bytes filling before a marker read as the library reads them; what the
// headers, the segments between scans and whatever follows the end marker hold counts nothing.
TEST(JpegScanData, CountsTheBytesInsideScansAlone) {
  const std::vector<uint8_t> start = {0xFF, 0xD8}, end = {0xFF, 0xD9};
  const std::vector<uint8_t> comment = {0xFF, 0xFE, 0, 6, 0xFF, 0xDA, 1, 2};  // holds a scan's marker
  const std::vector<uint8_t> scan = {0xFF, 0xDA, 0, 4, 9, 9};                 // a header of 2 bytes
  struct Case {
    const char* what;
    std::vector<std::vector<uint8_t>> parts;
    size_t bytes;
  };
  const Case cases[] = {
      {"one scan", {start, scan, {1, 2, 3}, end}, 3},
      {"a stuffed zero, a restart", {start, scan, {1, 0xFF, 0, 2, 0xFF, 0xD3, 3}, end}, 7},
      {"0xFF filling before the end", {start, scan, {1, 2, 0xFF, 0xFF}, end}, 2},
      {"comments and two scans", {start, comment, scan, {1}, comment, scan, {2, 3}, end}, 3},
      {"bytes after the end", {start, scan, {1}, end, scan, {2, 3, 4}, std::vector<uint8_t>(100, 0)}, 1},
      {"no end", {start, scan, {1, 2, 3, 4}}, 4},
      {"a scan's header cut", {start, {0xFF, 0xDA, 0, 40, 1, 2}}, 0},
      {"no JPEG", {{0xFF, 0xD9}, scan, {1, 2}}, 0},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    for (const std::vector<uint8_t>& part : c.parts) bytes.insert(bytes.end(), part.begin(), part.end());
    EXPECT_EQ(jpeg_scan_data_bytes(bytes.data(), bytes.size()), c.bytes) << c.what;
  }
}

// A baseline grey JPEG whose one scan holds `scan_data`, then its end marker and `zeros` bytes of
// zeros. Its codes are one bit each, DC "no difference" and AC "end of block": a byte codes four
// blocks.
std::vector<uint8_t> baseline_grey_jpeg(uint16_t side, const std::vector<uint8_t>& scan_data, size_t zeros) {
  const uint8_t high = static_cast<uint8_t>(side >> 8), low = static_cast<uint8_t>(side);
  std::vector<uint8_t> bytes = {0xFF, 0xD8, 0xFF, 0xDB, 0, 67, 0};
  bytes.insert(bytes.end(), 64, 1);
  bytes.insert(bytes.end(), {0xFF, 0xC0, 0, 11, 8, high, low, high, low, 1, 1, 0x11, 0});
  for (uint8_t table_class : {0x00, 0x10}) {
    bytes.insert(bytes.end(), {0xFF, 0xC4, 0, 20, table_class, 1});
    bytes.insert(bytes.end(), 16, 0);
  }
  bytes.insert(bytes.end(), {0xFF, 0xDA, 0, 8, 1, 1, 0x00, 0, 63, 0});
  bytes.insert(bytes.end(), scan_data.begin(), scan_data.end());
  bytes.insert(bytes.end(), {0xFF, 0xD9});
  bytes.resize(bytes.size() + zeros, 0);
  return bytes;
}

// Bytes after the end marker are no image data: a 16384 x 16384 frame (4,194,304 blocks) with one
// byte of scan data is refused before its gigabyte of pixels is allocated, with 512 KiB of zeros
// behind its end marker as without. With data for its blocks, a small one decodes grey.
TEST(HostileInput, BytesAfterTheEndMarkerFillNoFrame) {
  for (size_t zeros : {size_t{0}, size_t{512} << 10}) {
    expect_refused_within(decode_in_child(baseline_grey_jpeg(16384, {0}, zeros)), kRefusalPeakKb,
                          "one byte of scan data, zeros after the end: " + std::to_string(zeros));
  }
  DecodedImage grey;
  ASSERT_TRUE(jpeg_decode(baseline_grey_jpeg(16, {0}, 0), grey));
  EXPECT_EQ(words_of(grey.pixels), std::vector<uint32_t>(16 * 16, 0xFF808080u));
}

// Pixels that name no colour refuse the image, where they would decode as black: a PNG palette
// index past the PLTE's end (index 5 of 2 entries), a 1-bit BMP with no palette before its pixels
// and a colour count of 0x7fffffff, a 32-bit BMP whose bit-field masks are all zero.
TEST(HostileInput, PixelsThatNameNoColourAreRefused) {
  for (const char* name : {"png-palette-index-past-its-end.png", "bmp-1-bit-without-palette-counting-2147483647-colours.bmp",
                           "bmp-bitfields-all-zero-masks.bmp"}) {
    DecodedImage image;
    EXPECT_EQ(image_decode_bytes(read_bytes(kImageFixtures / name), image), DecodeOutcome::failed) << name;
    EXPECT_TRUE(image.pixels.empty()) << name;
  }
}

// Valid images whose data writes a small part of them: a small frame on a large screen (11x9 on
// 37950x5180), runs that end at once on 16384x16384. What the data does not write stays on pages
// never touched, so decoding costs memory for what it writes alone.
TEST(HostileInput, WhatTheDataDoesNotWriteCostsNoMemory) {
  for (const char* name : {"gif-small-frame-on-a-large-screen.gif", "bmp-rle8-ends-at-once-on-a-large-image.bmp"}) {
    ChildDecode report = decode_in_child(read_bytes(kImageFixtures / name));
    EXPECT_EQ(report.outcome, DecodeOutcome::decoded) << name;
    EXPECT_TRUE(report.pixels_kept) << name;
#if !QEL_ADDRESS_SANITIZER  // the address checker's allocator writes the pages calloc leaves alone
    EXPECT_GE(report.peak_rise_kb, 0) << name;
    EXPECT_LT(report.peak_rise_kb, 32 * 1024) << name;
#endif
  }
}

// A complaint about an ancillary chunk ignores the chunk, and one about data past the last row
// ignores that data: the pixels are whole (a red pixel and a half-transparent blue one), as
// both peers read them. Critical complaints while the rows are read refuse the image (the
// PngSuite's corrupt files, the cut fixtures).
TEST(PngChunks, ComplaintsThatLeaveThePixelsWholeAreWarnings) {
  for (const char* name : {"png-icc-profile-length-disagrees.png", "png-trns-beside-an-alpha-channel.png",
                           "png-idat-longer-than-the-image.png"}) {
    DecodedImage image;
    ASSERT_TRUE(png_decode(read_bytes(kImageFixtures / name), image)) << name;
    EXPECT_EQ(words_of(image.pixels), (std::vector<uint32_t>{0xFFFF0000u, 0x800000FFu})) << name;
  }
}

}  // namespace
}  // namespace qel
