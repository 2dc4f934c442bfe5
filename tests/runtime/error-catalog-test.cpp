// error-catalog-test.cpp: the catalog's messages and how they read.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/error-catalog.h"

namespace qel {
namespace {

// The message of a catalog id.
std::string_view message_of(ErrorId id) { return error_categories[id.category].ids[id.position - 2].message; }

// A message read back as pieces: texts quoted, fields as their number, the pieces of an
// optional part after the part's number and "?".
std::string read_back(std::string_view message) {
  MessageReader reader(message);
  std::string out;
  MessagePart part;
  while (reader.next(part)) {
    if (!out.empty()) out += ' ';
    // A piece in an optional part is prefixed with its part number, so "[arg2]" as the first
    // optional part reads as 1?#2.
    if (part.group) out += std::to_string(part.group) + "?";
    out += part.field ? "#" + std::to_string(part.field) : "'" + std::string(part.text) + "'";
  }
  // The marker follows whatever pieces were read before the reader stopped.
  if (!reader.well_formed()) out += " <bad>";
  return out;
}

TEST(ErrorCatalog, EveryIdHasAWellFormedMessage) {
  // Every message in every category is read to its end, and the reader must then report it well
  // formed.
  for (const ErrorCategory& category : error_categories)
    for (const ErrorEntry& entry : category.ids) {
      EXPECT_FALSE(entry.message.empty()) << category.name << " " << entry.id;
      MessageReader reader(entry.message);
      MessagePart part;
      while (reader.next(part)) {
      }
      EXPECT_TRUE(reader.well_formed()) << category.name << " " << entry.id;
    }
}

TEST(ErrorCatalog, SpotRowsReadAsQuoted) {
  struct Row {
    ErrorId id;
    MessageShape shape;
    const char* pieces;
  };
  // The field numbers keep the order they are written in: in bad-path-type, fields 3, 2 and 1
  // appear in that order.
  const Row rows[] = {
      {error_id("throw", "break"), MessageShape::text, "'no loop to break'"},
      {error_id("throw", "throw"), MessageShape::block, "'no catch for throw:' #1"},
      {error_id("syntax", "invalid"), MessageShape::block, "#1 'invalid' #2 'at' #3"},
      {error_id("script", "expect-arg"), MessageShape::block, "#1 'does not allow' #2 'for its' #3 'argument'"},
      {error_id("script", "bad-path-type"), MessageShape::block,
       "#3 'returned a' #2 'value, so' #1 'could not be accessed'"},
      {error_id("math", "zero-divide"), MessageShape::text, "'attempt to divide by zero'"},
      {error_id("access", "invalid-port"), MessageShape::block, "'invalid port object (invalid field values)'"},
      {error_id("access", "cannot-open"), MessageShape::block, "'cannot open:' #1 1?'status:' 1?#2"},
      {error_id("user", "message"), MessageShape::field, "#1"},
      {error_id("internal", "deprecated"), MessageShape::block, "#1 'is DEPRECATED, please use' #2 'instead'"},
      {error_id("internal", "not-done"), MessageShape::text, "'reserved for future use (or not yet implemented)'"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(MessageReader(message_of(row.id)).shape(), row.shape) << row.pieces;
    EXPECT_EQ(read_back(message_of(row.id)), row.pieces);
  }
}

TEST(ErrorCatalog, MalformedMessagesAreRefused) {
  // Each malformed message keeps the pieces read before the fault. The unclosed text yields none,
  // so only " <bad>" remains, still with its leading space.
  EXPECT_EQ(read_back(R"(["text" arg4])"), "'text' <bad>");
  EXPECT_EQ(read_back(R"(["open)"), " <bad>");
  EXPECT_EQ(read_back(R"(["a" ["b" [arg1]]])"), "'a' 1?'b' <bad>");
  EXPECT_EQ(read_back(R"(["a" [arg1])"), "'a' 1?#1 <bad>");
  EXPECT_EQ(read_back(R"(["a" arg1]])"), "'a' #1 <bad>");
}

// Each nested block of a message block is an optional part of its own.
TEST(ErrorCatalog, NestedBlocksAreOptionalParts) {
  // The two nested blocks become parts 1 and 2 in order. ":arg1" reads as field 1, the same as
  // arg1.
  EXPECT_EQ(read_back(R"([:arg1 ["x" arg2] "y" [:arg3]])"), "#1 1?'x' 1?#2 'y' 2?#3");
}

}  // namespace
}  // namespace qel
