// The scan engine: token boundaries, the answers of prescan and scan mode, nesting, the end
// check, new-line flags, syntax errors with their position and excerpt, the tracer protocol.
#include <string>
#include <vector>

#include "lexer-fixture.h"
#include "loader/lexer/lexer-trace.h"
#include "runtime/error-raise.h"

namespace qel {
namespace {

using namespace qel::testing;
using namespace std::literals;

// A C++ tracer that records its calls and answers from a table of verdicts.
struct Recorder {
  explicit Recorder(std::string_view text) : input(text) {}

  // The whole scanned text, kept so that the start and end positions of a call can be cut back
  // into token text; it is a view, so the text must outlive the recorder.
  std::string_view input;
  std::vector<std::string>
      seen;  // "event type:text", "#token-type:text" for tokens without a datatype; load events: "load type"
  // The answer to prescan events; false declines the token, which is how tokens_of keeps anything
  // from being built.
  bool prescan_verdict = true;
  // The answer to error events; false declines the error, so loading goes on past the faulty
  // token.
  bool error_verdict = true;
  int64_t move_to = -1;  // a new index for the first call, when set
  // When set, every call raises script invalid-arg after recording its entry and before giving any
  // answer.
  bool raise = false;

  // Static so that it can serve as the tracer's function; the Recorder comes back through
  // tracer.context. Each call records one entry, may then raise, may move the index once, and
  // answers by event.
  static bool call(const LexerTracer& tracer, LexerTraceCall& call) {
    auto* self = static_cast<Recorder*>(tracer.context);
    // Picked by the event's integer value, so this order has to follow the LexerEvent enumerators.
    static constexpr const char* kNames[] = {"prescan", "scan", "load", "open", "close", "error"};
    std::string entry = std::string(kNames[static_cast<int>(call.event)]) + " ";
    // A load event carries a value, and only that value's type is recorded. Otherwise positions
    // are 1-based with an exclusive end: the first token of "\"a\" } {b}" has start 1 and end 4,
    // and substr(0, 3) gives "\"a\"".
    if (call.has_value)
      entry += std::to_string(static_cast<int>(cell_type(call.value)));
    else
      entry += (call.type > 0 ? std::to_string(call.type) : "#" + std::to_string(call.token_type)) + ":" +
               std::string(self->input.substr(call.start - 1, call.end - call.start));
    self->seen.push_back(entry);
    // Raising comes after the push, so the entry is kept even when the call throws.
    if (self->raise) raise_error(error_id("script", "invalid-arg"), make_cell(Type::none));
    // Applied once: resetting to -1 lets later calls keep the lexer's own index.
    if (self->move_to >= 0) {
      call.index = self->move_to;
      self->move_to = -1;
    }
    // Only prescan and error events take the configured verdicts; every other event is answered
    // true.
    if (call.event == LexerEvent::prescan) return self->prescan_verdict;
    if (call.event == LexerEvent::error) return self->error_verdict;
    return true;
  }

  // Binds the static call with this recorder as context, so the recorder must outlive any use of
  // the tracer; the default mask traces every event.
  LexerTracer tracer(uint32_t mask = kAllLexerEvents) { return {call, make_cell(Type::none), mask, this}; }
};

// The tokens of a text: a tracer that declines every prescan event sees each token once and
// keeps anything from being made. Entries are "type:text", "#token-type:text" without a datatype.
std::vector<std::string> tokens_of(std::string_view text) {
  Recorder recorder(text);
  // Declining every prescan means each token is reported once and no value is made from it.
  recorder.prescan_verdict = false;
  // The mask limits calls to prescan events, so seen gets exactly one entry per token.
  LexerTracer tracer = recorder.tracer(lexer_event_bit(LexerEvent::prescan));
  LexerRequest request;
  request.tracer = &tracer;
  Cell out;
  (void)lexer_transcode(out, bytes_of(text), request);
  std::vector<std::string> tokens;
  // Drops the event name up to the first blank: "prescan 15:abc" becomes "15:abc".
  for (std::string& seen : recorder.seen) tokens.push_back(seen.substr(seen.find(' ') + 1));
  return tokens;
}

TEST_F(LexerTest, TokenBoundaries) {
  struct Case {
    std::string_view text;
    std::vector<std::string> tokens;
  };
  // Tab, CR, LF and the no-break space all end a token, a comment runs to its line end, brackets
  // give tokens with no text, and a sign stays part of its number, as in "-7".
  const Case cases[] = {
      {"abc  [def]", {"15:abc", "#2:", "15:def", "#3:"}},
      {"\t\r\n x;c\ny", {"15:x", "#11:;c", "15:y"}},
      {"1 2.5 3% -7", {"11:1", "12:2.5", "38:3%", "11:-7"}},
      {"\"a^\"b\" c", {"7:\"a^\"b\"", "15:c"}},
      {"%{a}b}% x", {"7:%{a}b}%", "15:x"}},
      {"#{0A} #\"x\" #(true)", {"41:#{0A}", "10:#\"x\"", "#10:#(true)"}},
      {"$1.50 a@b.c", {"49:$1.50", "45:a@b.c"}},
      {"12:30 1-Jan-2000 1x2 1.2.3 7Fh", {"43:12:30", "47:1-Jan-2000", "37:1x2", "39:1.2.3", "11:7Fh"}},
      {"<a> /ref http://x", {"44:<a>", "19:/ref", "9:http://x"}},
      {"\xC3\xA9\xC2\xA0"
       "b \xE3\x80\x80",
       {"15:\xC3\xA9", "15:b", "#0:"}},
  };
  // Compares each whole token list and prints the text when it fails.
  for (const Case& c : cases) EXPECT_EQ(tokens_of(c.text), c.tokens) << c.text;
}

TEST_F(LexerTest, PrescanAndScanAnswerTheFirstValuesType) {
  struct Case {
    std::string_view text;
    Type prescan;
    Type scan;
  };
  // Prescan judges shapes alone, while scan also checks contents: "(a, b)" prescans as a point but
  // scans to an error. Empty input, blanks and a lone comment give none_id. A NUL after a first
  // word leaves the answer alone, while a leading NUL or one inside an open block is an error.
  const Case cases[] = {
      {"", Type::none_id, Type::none_id},
      {"  \n\t", Type::none_id, Type::none_id},
      {"; only a comment", Type::none_id, Type::none_id},
      {"x y", Type::word, Type::word},
      {"[a [b] c] d", Type::block, Type::block},
      {"(1 2) 3", Type::paren, Type::paren},
      {"#[a 1]", Type::map, Type::map},
      {"{a{b}c} d", Type::string, Type::string},
      {"\"abc\" d", Type::string, Type::string},
      {"%%{a}% }%% d", Type::string, Type::string},
      {"a/b/c d", Type::path, Type::path},
      {"'a/b", Type::lit_path, Type::lit_path},
      {":a/(b)/c", Type::get_path, Type::get_path},
      {"a/b: 1", Type::set_path, Type::set_path},
      {"(1, 2)", Type::point2d, Type::point2d},
      {"(a, b)", Type::point2d, Type::error},  // its numbers fail the float check
      {"a\0b"sv, Type::word, Type::word},
      {"}", Type::error, Type::error},
      {"(1 2", Type::error, Type::error},
      {"[a [b]", Type::error, Type::error},
      {"{abc", Type::error, Type::error},
      {"{a{b}", Type::error, Type::error},
      {"\"a\nb\"", Type::error, Type::error},
      {"a/b/", Type::error, Type::error},
      {"a/b:/c", Type::error, Type::error},
      {", 1", Type::error, Type::error},
      {"[1, 2]", Type::error, Type::error},
      {"(1, 2 [3])", Type::error, Type::error},
      {"\0a"sv, Type::error, Type::error},
      {"[a\0]"sv, Type::error, Type::error},
      {"\x80", Type::error, Type::error},
      {"[\"a^(1G)\"]", Type::error, Type::error},
      {"\"a^(110000)\"", Type::error, Type::error},
  };
  // answer(text, true) is the prescan answer and answer(text, false) the scan answer, both
  // compared as ids.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(answer(c.text, true), id(c.prescan));
    EXPECT_EQ(answer(c.text, false), id(c.scan));
  }
}

// A whole-input scan without a tracer (whose words, numbers, strings, comments and block
// brackets mostly skip the per-token handling) answers the last token's type and where it
// stopped, through nesting of every kind. The bytes lie in a buffer of their exact size, so that
// a read past their end shows under the address sanitizer.
TEST_F(LexerTest, WholeScansAnswerTheLastTypeAndWhereTheyStopped) {
  struct Case {
    std::string_view text;
    Type type;
    int64_t consumed;
  };
  // consumed counts bytes. "[first (second] third]" stops at 15, on the mismatched ']', and "(1, 2
  // [3]) remaining words" stops at 6, before the '[' inside the point. A trailing line end counts
  // as the last token and answers none_id.
  const Case cases[] = {
      {"print 12 -345 6.5 \"a string of text\" ; a remark\n [x [y 1.25] z] done", Type::word, 68},
      {"[values [nested [deeper 1 2 3] 4.5] \"text\"]", Type::block, 43},
      {"#[key value other [a b]] [after]", Type::block, 32},
      {"[one two/three four] tail", Type::word, 25},
      {"[a/b] [c/d/e]", Type::block, 13},
      {"[(1, 2) [3 4]] x", Type::word, 16},
      {"[first second] third]", Type::error, 21},
      {"[first (second] third]", Type::error, 15},
      {"(1, 2 [3]) remaining words", Type::error, 6},
      {"[never closed [at all]", Type::error, 22},
      {"word [block with words]", Type::block, 23},
      {"[block with words]\n", Type::none_id, 19},
      {"", Type::none_id, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    std::vector<uint8_t> bytes(c.text.begin(), c.text.end());
    Cell out;
    LexerRequest scan;
    // Scan mode with no tracer set: only the answer's type and consumed are checked.
    scan.scan = true;
    LexerAnswer answered = lexer_transcode(out, bytes, scan);
    EXPECT_EQ(answered.type, id(c.type));
    EXPECT_EQ(answered.consumed, c.consumed);
  }
}

TEST_F(LexerTest, StringsLoadIntoNestedBlocks) {
  Cell out;
  (void)lexer_transcode(out, bytes_of("[\"a\" {b{c}^}} [] (\"d\") %%{e}% }%%] \"f^(263A)^(tab)\""), {});
  ASSERT_EQ(cell_type(out), Type::block);
  std::vector<Cell> top = cells_of(out);
  ASSERT_EQ(top.size(), 2u);
  // "^(263A)" becomes the three UTF-8 bytes of that code point, and "^(tab)" becomes a tab.
  EXPECT_EQ(text_utf8(top[1]), "f\xE2\x98\xBA\t");
  std::vector<Cell> inner = cells_of(top[0]);
  ASSERT_EQ(inner.size(), 5u);
  EXPECT_EQ(text_utf8(inner[0]), "a");
  // Inside braces, balanced pairs are kept as written, and "^}" gives a lone close brace:
  // "{b{c}^}}" reads as "b{c}}".
  EXPECT_EQ(text_utf8(inner[1]), "b{c}}");
  EXPECT_EQ(cell_type(inner[2]), Type::block);
  EXPECT_TRUE(cells_of(inner[2]).empty());
  ASSERT_EQ(cell_type(inner[3]), Type::paren);
  EXPECT_EQ(text_utf8(cells_of(inner[3])[0]), "d");
  // Between %%{ and }%%, a shorter "}%" does not close, so it stays in the text.
  EXPECT_EQ(text_utf8(inner[4]), "e}% ");
}

TEST_F(LexerTest, NewLineFlagsMarkValuesAfterALineBreak) {
  Cell out;
  (void)lexer_transcode(out, bytes_of("\"a\" \"b\" ; c\n\"d\" {e\nf} [\n\"g\"]\n{h}"), {});
  std::vector<Cell> cells = cells_of(out);
  ASSERT_EQ(cells.size(), 6u);
  // The values are "a", "b", "d", {e\nf}, ["g"] and {h}. "d" follows the line end of a comment.
  // The break inside {e\nf} flags neither that string nor the block after it.
  const bool expected[] = {false, false, true, false, false, true};
  for (size_t i = 0; i < cells.size(); ++i) EXPECT_EQ((cells[i].header & kNewLineFlag) != 0, expected[i]) << i;
  // "g" follows the line break after "[", so flags are set at each nesting level.
  EXPECT_NE(cells_of(cells[4])[0].header & kNewLineFlag, 0u);
}

TEST_F(LexerTest, SyntaxErrorsNameTheLineAndAnExcerpt) {
  // An unclosed block that opens a string of 20 two-byte characters; its excerpt,
  // accents.substr(0, 30), is "[\"" plus 14 of them, ending on a character boundary.
  const std::string accents = "[\"" + [] {
    std::string text;
    for (int i = 0; i < 20; ++i) text += "\xC3\xA9";
    return text;
  }() + "\"";
  const LoadErrorCase cases[] = {
      {"}", error_id("syntax", "bad-char"), {"(line 1)", "}"}},
      {"\"a\" \x80", error_id("syntax", "bad-char"), {"(line 1)", "\xEF\xBF\xBD"}},
      {"(\"a\" \"b\"", error_id("syntax", "missing"), {"(line 1)", ")", "(\"a\" \"b\""}},
      {"\"a\" ]", error_id("syntax", "missing"), {"(line 1)", "[", "]"}},
      {"[\"a\" )", error_id("syntax", "missing"), {"(line 1)", "(", "[\"a\" )"}},
      {"#[\"a\"", error_id("syntax", "missing"), {"(line 1)", "]", "#[\"a\""}},
      {"\"a\"\r\n\n \"bc\nd\"", error_id("syntax", "invalid"), {"(line 3)", "7", "\"bc"}},
      {"{a{b}", error_id("syntax", "invalid"), {"(line 1)", "7", "{a{b}"}},
      {"\"x\" {a\n", error_id("syntax", "invalid"), {"(line 1)", "7", "{a"}},
      // The line where the faulty token starts, whatever the scan read after it, and whether
      // or not the input ends with a line end.
      {"1\n2\n#{ab\n3\n", error_id("syntax", "invalid"), {"(line 3)", "41", "#{ab"}},
      {"1\n2\n#{ab\n3", error_id("syntax", "invalid"), {"(line 3)", "41", "#{ab"}},
      {"1\n[a\n2\n", error_id("syntax", "missing"), {"(line 2)", "]", "[a"}},
      {"1\n[a\n2", error_id("syntax", "missing"), {"(line 2)", "]", "[a"}},
      {"1\n2\n3)\n4\n", error_id("syntax", "missing"), {"(line 3)", "(", ")"}},
      {"1\n2\n3)", error_id("syntax", "missing"), {"(line 3)", "(", ")"}},
      {"1\n(2\n3]", error_id("syntax", "missing"), {"(line 2)", "[", "(2"}},
      {"1\n{a\nb", error_id("syntax", "invalid"), {"(line 2)", "7", "{a"}},
      {"\"a\" , \"b\"", error_id("syntax", "invalid"), {"(line 1)", "51", ", \"b\""}},
      {"\"^(12G)\"", error_id("syntax", "invalid"), {"(line 1)", "7", "\"^(12G)\""}},
      {"\"^(110000)\"", error_id("syntax", "invalid"), {"(line 1)", "7", "\"^(110000)\""}},
      {"\"^(1234567)\"", error_id("syntax", "invalid"), {"(line 1)", "7", "\"^(1234567)\""}},
      {std::string("\"a\" \0 \"b\"", 9), error_id("syntax", "bad-char"), {"(line 1)", std::string("\0 \"b\"", 5)}},
      {"%%{a}% ", error_id("syntax", "invalid"), {"(line 1)", "7", "%%{a}% "}},
      {accents, error_id("syntax", "missing"), {"(line 1)", "]", accents.substr(0, 30)}},
      // A path ending in a slash, or in a slash and a colon, with or without a byte after it.
      {"a/", error_id("syntax", "invalid"), {"(line 1)", "25", "a/"}},
      {"x a/b/", error_id("syntax", "invalid"), {"(line 1)", "25", "a/b/"}},
      {"a/ 1", error_id("syntax", "invalid"), {"(line 1)", "25", "a/ 1"}},
      {"a/:", error_id("syntax", "invalid"), {"(line 1)", "25", "a/:"}},
      {"a/b/:", error_id("syntax", "invalid"), {"(line 1)", "25", "a/b/:"}},
      {"[a/:]", error_id("syntax", "invalid"), {"(line 1)", "25", "a/:]"}},
      {"a/: 1", error_id("syntax", "invalid"), {"(line 1)", "25", "a/: 1"}},
      // A sequence cut short by a line end stops the excerpt at the line end all the same.
      {"x: ab\xC3\nprint 1", error_id("syntax", "invalid"), {"(line 1)", "15", "ab\xEF\xBF\xBD"}},
      {"[ab \xE2\x82\n]", error_id("syntax", "invalid"), {"(line 1)", "15", "\xEF\xBF\xBD"}},
  };
  // Loads each case's text and compares the raised error's id and arguments.
  expect_load_errors(cases);
}

// Opens `depth` brackets, then closes them unless told not to.
std::string brackets(size_t depth, bool closed) {
  // brackets(2, true) is "[[]]" and brackets(2, false) is "[[".
  return std::string(depth, '[') + std::string(closed ? depth : 0, ']');
}

TEST_F(LexerTest, DeepNestingIsIterative) {
  // 300000 levels, as the test name says, must pass through prescan, scan, load and the error path
  // without recursing once per level.
  constexpr size_t kDepth = 300000;
  std::string text = brackets(kDepth, true);
  EXPECT_EQ(answer(text, true), id(Type::block));
  EXPECT_EQ(answer(text, false), id(Type::block));
  Cell out;
  (void)lexer_transcode(out, bytes_of(text), {});
  Cell at = out;
  size_t depth = 0;
  // Walks down through the first cell of each level: each level holds one block and the innermost
  // is empty, so the count equals kDepth.
  for (std::vector<Cell> cells = cells_of(at); !cells.empty(); cells = cells_of(cells[0])) ++depth;
  EXPECT_EQ(depth, kDepth);
  RaisedError raised = load_error(brackets(kDepth, false));
  EXPECT_EQ(raised.id, error_id("syntax", "missing"));
  // With every block left open, the error names the missing "]" and the excerpt is a single "[".
  EXPECT_EQ(raised.args, (std::vector<std::string>{"(line 1)", "]", "["}));
}

TEST_F(LexerTest, OneValueAndConsumed) {
  Cell out;
  LexerRequest one;
  one.one = true;
  LexerAnswer answered = lexer_transcode(out, bytes_of("  \"a\" \"b\""), one);
  EXPECT_EQ(text_utf8(out), "a");
  // Five bytes: the two leading blanks plus the three of "\"a\"", stopping before the next blank.
  EXPECT_EQ(answered.consumed, 5);
  answered = lexer_transcode(out, bytes_of("[\"a\" [\"b\"]] \"c\""), one);
  EXPECT_EQ(cell_type(out), Type::block);
  // One value may be a whole block: "[\"a\" [\"b\"]]" is 11 bytes.
  EXPECT_EQ(answered.consumed, 11);
  // as_block wraps the one value read in a block, so "b" is never read.
  one.as_block = true;
  (void)lexer_transcode(out, bytes_of("\"a\" \"b\""), one);
  ASSERT_EQ(cell_type(out), Type::block);
  EXPECT_EQ(cells_of(out).size(), 1u);
}

TEST_F(LexerTest, IntoAppendsToABlock) {
  Cell out;
  (void)lexer_transcode(out, bytes_of("\"a\""), {});
  Cell into = out;
  LexerRequest request;
  // into is the block loaded above, holding "a".
  request.into = &into;
  (void)lexer_transcode(out, bytes_of("\"b\" \"c\""), request);
  // out ends with the same w2 as into, and holds "a" followed by "b" and "c".
  EXPECT_EQ(out.w2, into.w2);
  std::vector<Cell> cells = cells_of(out);
  ASSERT_EQ(cells.size(), 3u);
  EXPECT_EQ(text_utf8(cells[2]), "c");
}

TEST_F(LexerTest, SeriesInputCountsCharactersOfTextAndBytesOfBinaries) {
  Cell text;
  (void)lexer_transcode(text, bytes_of("{\xC3\xA9\xE2\x98\xBA \"x\" \"y\"}"), {});
  text = cells_of(text)[0];  // a text of unit 2
  text.w1 = 2;               // from " \"x\" ..."
  // The mark takes 3 bytes that consumed leaves out: in the last case, 9 bytes minus 3 gives 6.
  constexpr std::string_view kBytes = "\xEF\xBB\xBF\"\xC3\xA9\" 2 3";  // a byte-order mark first
  NodeId node = new_byte_series(static_cast<int64_t>(kBytes.size()));
  series_buffer_append_bytes(node, kBytes.data(), static_cast<int64_t>(kBytes.size()));
  Cell binary = make_cell(Type::binary, 0, node);
  struct Case {
    const Cell& input;
    int64_t length;
    bool one;
    std::string molded;
    int64_t consumed;
  };
  // From index 2 the text reads " \"x\" \"y\"}": one value uses 4 characters, while a length of 5
  // stops after the blank that follows "x". The binary's "\"é\"" takes 4 bytes past the mark.
  const Case cases[] = {
      {text, -1, true, "\"x\"", 4},
      {text, 5, false, "[\"x\"]", 5},
      {binary, -1, true, "\"\xC3\xA9\"", 4},
      {binary, 9, false, "[\"\xC3\xA9\" 2]", 6},
  };
  for (const Case& c : cases) {
    Cell out;
    LexerRequest request;
    request.one = c.one;
    // Binaries are read by byte and texts by character, through their own loaders.
    auto load = cell_type(c.input) == Type::binary ? lexer_load_binary : lexer_load_string;
    LexerAnswer answered = load(out, c.input, c.length, request);
    EXPECT_EQ(molded(out), c.molded);
    EXPECT_EQ(answered.consumed, c.consumed);
  }
}

TEST_F(LexerTest, TracerSeesEventsAndCanDeclineAnError) {
  std::string_view text = "\"a\" } {b}";
  Recorder recorder(text);
  // Declining the error drops the stray "}", so loading goes on and the result holds "a" and "b".
  recorder.error_verdict = false;
  LexerTracer tracer = recorder.tracer();
  LexerRequest request;
  request.tracer = &tracer;
  Cell out;
  (void)lexer_transcode(out, bytes_of(text), request);
  std::vector<Cell> cells = cells_of(out);
  ASSERT_EQ(cells.size(), 2u);
  EXPECT_EQ(text_utf8(cells[1]), "b");
  // Each good token is prescanned, scanned and loaded in that order. The stray "}" is seen only by
  // prescan and error, and the braced string gets open and close events before its scan and load.
  const std::vector<std::string> expected = {
      "prescan 7:\"a\"", "scan 7:\"a\"", "load 7", "prescan 34:", "error 34:", "prescan #6:", "open 7:{",
      "close 7:{b}",   "scan 7:{b}", "load 7",
  };
  EXPECT_EQ(recorder.seen, expected);
}

TEST_F(LexerTest, TracerThatMovesPastTheEndOrRaisesLeavesTheLexerClean) {
  std::string_view text = "\"a\" \"b\"";
  Recorder recorder(text);
  // 100 lies past the 7 input bytes, and only prescan events are traced.
  recorder.move_to = 100;
  LexerTracer tracer = recorder.tracer(lexer_event_bit(LexerEvent::prescan));
  LexerRequest request;
  request.tracer = &tracer;
  Cell out;
  (void)lexer_transcode(out, bytes_of(text), request);
  EXPECT_EQ(cells_of(out).size(), 1u);  // the scan ended after the first token
  recorder.raise = true;
  // The raise leaves the tracer through trap_errors, which reports the throw; stack_drop(1) then
  // pops one stack entry.
  Caught caught = trap_errors([&] { (void)lexer_transcode(out, bytes_of(text), request); });
  EXPECT_EQ(caught.taken, kThrowError);
  stack_drop(1);
  // No lexer is left registered after the throw, and a plain load afterwards yields both strings.
  EXPECT_EQ(lexer_innermost(), nullptr);
  (void)lexer_transcode(out, bytes_of(text), {});
  EXPECT_EQ(cells_of(out).size(), 2u);
}

}  // namespace
}  // namespace qel
