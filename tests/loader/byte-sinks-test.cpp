// byte-sinks-test.cpp: the three places read bytes go, each by its own contract: a buffer of
// its own, a binary!'s tail (kept across a collection between steps), and a drain that never
// holds more than one step.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "datatypes/series/binary.h"
#include "loader/file-bytes.h"
#include "runtime/collector.h"
#include "runtime/gc-root.h"
#include "tests/series/string-fixture.h"
#include "tools/case-driver/child-process.h"

namespace qel {
namespace {

// Puts the text into the sink in steps of at most `step` bytes.
void feed(ByteSink& sink, std::string_view text, size_t step) {
  for (size_t at = 0; at < text.size(); at += step) {
    size_t count = std::min(step, text.size() - at);
    std::memcpy(sink.room(count), text.data() + at, count);
    sink.took(count);
  }
}

std::string text_of(std::span<const uint8_t> bytes) { return {bytes.begin(), bytes.end()}; }

using ByteSinks = StringTest;

// Held bytes grow past their first room and keep every step in order; taken back, none are left.
TEST_F(ByteSinks, HeldBytesKeepEveryStepUntilTakenBack) {
  HeldBytes held;
  feed(held, "0123456789abcdef", 3);
  EXPECT_EQ(text_of(held.bytes()), "0123456789abcdef");
  EXPECT_EQ(held.taken(), 16u);
  held.take_back();
  EXPECT_TRUE(held.bytes().empty());
}

// Bytes at a binary!'s tail follow what it held; a collection between two steps (which moves the
// buffer in torture mode) loses nothing, and taking back removes only what the sink put there.
TEST_F(ByteSinks, BytesAtABinarysTailSurviveACollectionBetweenSteps) {
  GcRoot<Cell> binary;
  binary_make_at(*binary, 0);
  binary_insert_bytes(*binary, 0, std::span<const uint8_t>(reinterpret_cast<const uint8_t*>("ab"), 2));
  SeriesTailBytes at_tail(binary->w2);
  feed(at_tail, std::string(300, 'x'), 64);
  collect_now();
  feed(at_tail, "yz", 1);
  EXPECT_EQ(text_of(binary_bytes(*binary)), "ab" + std::string(300, 'x') + "yz");
  at_tail.take_back();
  EXPECT_EQ(text_of(binary_bytes(*binary)), "ab");
}

// A drained read hands the file on in steps no larger than the sink asks for, the last one at
// finish, and holds no more than one of them.
TEST_F(ByteSinks, ADrainedReadPassesTheFileOnInBoundedSteps) {
  cases::TemporaryDirectory folder;
  const std::string path = folder.path() + "/big";
  std::string content;
  for (int i = 0; content.size() < (5 << 19); ++i) content += std::to_string(i) + ",";
  std::ofstream(path, std::ios::binary) << content;
  std::string passed;
  size_t largest_piece = 0;
  DrainedBytes drained([&](std::span<const uint8_t> piece) {
    passed += text_of(piece);
    largest_piece = std::max(largest_piece, piece.size());
  });
  ASSERT_EQ(read_file_bytes(path.c_str(), {}, kSeriesByteCeiling, drained), ReadStatus::ok);
  EXPECT_LT(passed.size(), content.size());  // the last step waits for finish
  drained.finish();
  EXPECT_EQ(passed, content);
  EXPECT_LE(largest_piece, drained.largest_room());
  EXPECT_EQ(drained.taken(), content.size());
}

}  // namespace
}  // namespace qel
