// Text values from and to bytes: UTF-8 and UTF-16LE loading into new and existing strings,
// the strict loader, and the conversions back.
#include <gtest/gtest.h>

#include "datatypes/series/block-core.h"
#include "datatypes/series/text-from-bytes.h"
#include "runtime/gc-root.h"
#include "runtime/value-stack.h"
#include "tests/series/string-fixture.h"

namespace qel {
namespace {

using StringLoad = StringTest;

// What a UTF-8 load gave.
struct Loaded {
  CodePoints code_points;
  unsigned unit;
  size_t remainder;
};

// The remainder starts at 99, so a loader that never writes it fails every row, even the ones
// expecting 0.
Loaded load_utf8(const Bytes& bytes, bool crlf, NodeId target = 0) {
  size_t remainder = 99;
  // A target of 0, the default, gives the loader no existing string, as in the new-string rows.
  NodeId node = string_load_utf8(bytes, target, &remainder, crlf);
  return {code_points_of(node), text_unit(node), remainder};
}

TEST_F(StringLoad, Utf8IntoNewStrings) {
  struct Row {
    Bytes bytes;
    bool crlf;
    CodePoints text;
    unsigned unit;
    size_t remainder;
  };
  // Worked rows: F0 9F 98 is a four-byte lead cut short, so nothing decodes and all 3 bytes
  // remain. 41 E2 82 gives 'A' with 2 left. U+D7FF needs unit 2 and U+10FFFF unit 4, while U+E9
  // still fits unit 1. A lone EF BB BF mark gives empty text. With crlf set, 61 0D 0D 0A 62 turns
  // the lone CR and the CR LF each into one newline.
  const Row rows[] = {
      {{0xF0, 0x9F, 0x98}, false, {}, 1, 3},
      {{0x41, 0xE2, 0x82}, false, {0x41}, 1, 2},
      {{0xED, 0x9F, 0xBF}, false, {0xD7FF}, 2, 0},
      {{0xF4, 0x8F, 0xBF, 0xBF}, false, {0x10FFFF}, 4, 0},
      {{0x41, 0xC3, 0xA9}, false, {0x41, 0xE9}, 1, 0},
      {{0xEF, 0xBB, 0xBF}, false, {}, 1, 0},
      {{0x61, 0x0D, 0x0D, 0x0A, 0x62}, true, {'a', '\n', '\n', 'b'}, 1, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.bytes));
    Loaded loaded = load_utf8(row.bytes, row.crlf);
    EXPECT_EQ(loaded.code_points, row.text);
    EXPECT_EQ(loaded.unit, row.unit);
    EXPECT_EQ(loaded.remainder, row.remainder);
  }
}

// The rows are overlong leads and sequences, a surrogate, a value above U+10FFFF, a stray
// continuation, an impossible lead and a bad continuation byte.
TEST_F(StringLoad, IllFormedUtf8RaisesAndLeavesTheTargetAsItWas) {
  const Bytes rows[] = {{0xC1, 0xBF}, {0xE0, 0x9F, 0xBF}, {0xF0, 0x8F, 0xBF, 0xBF}, {0xED, 0xA0, 0x80},
                        {0xF4, 0x90, 0x80, 0x80}, {0x80}, {0xFE}, {0x41, 0xC3, 0x28}};
  for (const Bytes& bytes : rows) {
    SCOPED_TRACE(::testing::PrintToString(bytes));
    // The euro sign makes the target unit 2, so the checks below show that both its text and its
    // unit survive the failed load.
    Cell target = text_value("\xE2\x82\xAC kept");
    StandInError error = raised_error([&] { string_load_utf8(bytes, target.w2, nullptr, false); });
    EXPECT_EQ(error.id, error_id("access", "invalid-utf8"));
    EXPECT_EQ(utf8_of(target), "\xE2\x82\xAC kept");
    EXPECT_EQ(text_unit(target.w2), 2u);
  }
  // With no target, the error's binary! argument holds the offending sequence, here both C3 and
  // 28.
  StandInError error = raised_error([] { string_load_utf8(Bytes{0xC3, 0x28}, 0, nullptr, false); });
  EXPECT_EQ(binary_bytes(error.args[0]), Bytes({0xC3, 0x28}));
}

// The old text holds the euro sign in unit 2; the new text "hi" fits unit 1. The cut-short lead C3
// is left over as a remainder of 1.
TEST_F(StringLoad, Utf8IntoAnExistingStringReplacesItsText) {
  Cell target = text_value("\xE2\x82\xAC old text");
  Loaded loaded = load_utf8({'h', 'i', 0xC3}, false, target.w2);
  EXPECT_EQ(loaded.code_points, CodePoints({'h', 'i'}));
  EXPECT_EQ(loaded.unit, 1u);
  EXPECT_EQ(loaded.remainder, 1u);
}

TEST_F(StringLoad, TheStrictLoaderRefusesACutShortEnd) {
  // The strict loader raises on a cut-short tail, and its binary! argument holds only the three
  // cut bytes, not the 'a' before them.
  StandInError error = raised_error([] { string_from_utf8_strict(Bytes{'a', 0xF0, 0x9F, 0x98}); });
  EXPECT_EQ(error.id, error_id("access", "invalid-utf8"));
  EXPECT_EQ(binary_bytes(error.args[0]), Bytes({0xF0, 0x9F, 0x98}));
  Cell* made = string_from_utf8_strict(Bytes{'a', 0xC3, 0xA9});
  EXPECT_EQ(cell_type(*made), Type::string);
  EXPECT_EQ(code_points_of(made->w2), CodePoints({'a', 0xE9}));
  // A successful strict load leaves its result cell on the stack; `made` points at it, so it is
  // dropped only after its last use.
  stack_drop(1);
}

TEST_F(StringLoad, Utf16leNeverEndsTheProcess) {
  struct Row {
    Bytes bytes;
    CodePoints text;
    unsigned unit;
  };
  // 3D D8 00 DE pairs into U+1F600. Unpaired surrogates, whether alone, reversed or followed by
  // 'A', come through as code points and not as errors, and these rows expect unit 4 for them.
  // U+20AC alone gives unit 2.
  const Row rows[] = {
      {{0x3D, 0xD8, 0x00, 0xDE}, {0x1F600}, 4},
      {{0x00, 0xD8, 0x41, 0x00}, {0xD800, 'A'}, 4},
      {{0x00, 0xD8}, {0xD800}, 4},
      {{0x00, 0xDC, 0x00, 0xD8}, {0xDC00, 0xD800}, 4},
      {{0x41, 0x00, 0xE9, 0x00}, {'A', 0xE9}, 1},
      {{0xAC, 0x20}, {0x20AC}, 2},
      {{0x41, 0x00, 0x42}, {'A'}, 1},  // an odd last byte is no unit
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(::testing::PrintToString(row.bytes));
    Cell cell = make_cell(Type::none);
    string_load(row.bytes, cell, TextEncoding::utf16le);
    ASSERT_EQ(cell_type(cell), Type::string);
    EXPECT_EQ(code_points_of(cell.w2), row.text);
    EXPECT_EQ(text_unit(cell.w2), row.unit);
  }
  // The count is 3 units, so all six bytes are read. With crlf set, "a\r\n" becomes 'a' and a
  // newline in place of "xyz".
  NodeId kept = load_utf16le_text(Bytes{'a', 0, '\r', 0, '\n', 0}.data(), 3, text_value("xyz").w2, true);
  EXPECT_EQ(code_points_of(kept), CodePoints({'a', '\n'}));
}

TEST_F(StringLoad, AFailedLoadLeavesTheCellUnset) {
  Cell cell = make_cell(Type::none);
  raised_error([&] { string_load(Bytes{0xFF}, cell, TextEncoding::utf8); });
  // The loader leaves the cell unset, not with its old none! value.
  EXPECT_EQ(cell.header, kUnsetHeader);
}

TEST_F(StringLoad, ConversionsBack) {
  Cell top = code_point_value({'a', 0x10FFFF, '\n', 0x1F600}, 4);
  EXPECT_EQ(string_to_utf8(top), "a\xF4\x8F\xBF\xBF\n\xF0\x9F\x98\x80");
  // A limit of 3 keeps 'a', U+10FFFF and the newline, and the crlf flag writes that newline as CR
  // LF.
  EXPECT_EQ(string_to_utf8(top, 3, true), "a\xF4\x8F\xBF\xBF\r\n");
  EXPECT_EQ(string_to_utf16(top), std::u16string(u"a\xDBFF\xDFFF\n\xD83D\xDE00"));
  EXPECT_EQ(string_to_utf16(top, 3, true), std::u16string(u"a\xDBFF\xDFFF\r\n"));
  // Index 1 skips the 'a', so a limit of 1 leaves only U+10FFFF, as its surrogate pair.
  top.w1 = 1;
  EXPECT_EQ(string_to_utf16(top, 1), std::u16string(u"\xDBFF\xDFFF"));
  uint8_t out[8];
  // The 0xEE fill shows which bytes the bounded writer touched. The fourth byte must keep it,
  // since the bound is 3.
  std::fill(std::begin(out), std::end(out), 0xEE);
  EXPECT_EQ(string_to_utf8_bounded(top, out, 3, -1, true), 2u);  // F4 8F, then the 0 byte
  EXPECT_EQ(Bytes(out, out + 4), Bytes({0xF4, 0x8F, 0x00, 0xEE}));
  // U+110000 is above the Unicode range but fits a unit-4 store, so both conversions meet it and
  // must raise invalid-char with it.
  Cell beyond = code_point_value({0x110000}, 4);
  expect_invalid_char([&] { string_to_utf8(beyond); }, 0x110000);
  expect_invalid_char([&] { string_to_utf16(beyond); }, 0x110000);
}

// What a block of lines holds, one UTF-8 text a line.
std::vector<std::string> lines_of(const Cell& block) {
  std::vector<std::string> lines;
  for (int64_t n = 0; n < block_length(block); ++n) lines.push_back(utf8_of(*block_cell_at(block, n)));
  return lines;
}

// A file read as lines comes a step at a time: cut anywhere, even inside a CR LF or a character
// of several bytes, or fed a byte at a time, its lines are those of the bytes read whole.
TEST_F(StringLoad, LinesFedInPiecesAreTheLinesOfTheWhole) {
  // The texts cover CR LF, a lone CR, a trailing CR, empty lines and text, multi-byte characters,
  // lines past sixteen bytes, and a byte-order mark alone or before more text.
  const std::string texts[] = {"a\r\nb\rc\n\nd", "", "\n", "x\r", "\r\r\n\n", "caf\xC3\xA9\r\n\xF0\x9F\x98\x80z", "one line",
                               "a line of sixteen\r\nand one of seventeen\rthen\n\na last one past them",
                               "\xEF\xBB\xBF", "\xEF\xBB\xBF\r\n", "\xEF\xBB\xBFx"};
  for (const std::string& text : texts) {
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(text.data()), text.size());
    // The reference block is held in a GcRoot so it stays reachable while each cut builds more
    // blocks.
    GcRoot<Cell> whole(bytes_to_lines(bytes));
    const std::vector<std::string> expected = lines_of(*whole);
    // The cut runs up to the full size, so an empty first piece and an empty last piece are both
    // tried. The empty feed between the pieces must change nothing.
    for (size_t cut = 0; cut <= bytes.size(); ++cut) {
      GcRoot<Cell> block;
      block_make_at(*block, 0);
      LineSplitter lines(*block);
      lines.feed(bytes.first(cut));
      lines.feed({});
      lines.feed(bytes.subspan(cut));
      lines.finish();
      EXPECT_EQ(lines_of(*block), expected) << text << " cut at " << cut;
    }
    GcRoot<Cell> block;
    block_make_at(*block, 0);
    LineSplitter lines(*block);
    // A byte at a time splits every CR LF and every multi-byte character across feeds.
    for (size_t n = 0; n < bytes.size(); ++n) lines.feed(bytes.subspan(n, 1));
    lines.finish();
    EXPECT_EQ(lines_of(*block), expected) << text << " a byte at a time";
  }
  GcRoot<Cell> sample(bytes_to_lines({reinterpret_cast<const uint8_t*>("a\r\nb\rc\n\nd"), 9}));
  // CR LF, a lone CR and LF each end a line. The empty line between two LFs is kept, and so is the
  // last line, "d", with no newline after it.
  EXPECT_EQ(lines_of(*sample), std::vector<std::string>({"a", "b", "c", "", "d"}));
  // A leading byte-order mark alone is no line, as empty bytes hold none.
  GcRoot<Cell> mark_alone(bytes_to_lines({reinterpret_cast<const uint8_t*>("\xEF\xBB\xBF"), 3}));
  EXPECT_EQ(lines_of(*mark_alone), std::vector<std::string>());
}

}  // namespace
}  // namespace qel
