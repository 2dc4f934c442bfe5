// Values of every datatype a script can make, generated at random (seeded), go through the three
// ways a value is stored and come back equal: mold/all then load, save/all to a file then load,
// and the qelbin codec in both its variants. A value the generator asks for may instead be
// refused where it is made (a text no literal of the type spells); it is never made, then
// changed or refused by the way back.
//
// Values whose mold is an expression that makes them (objects, vectors, images, functions ...)
// are evaluated once loaded. Some types have no text that loads: natives and actions mold as a
// description, an error's mold as a report; they take the qelbin road alone. event!, handle!,
// port!, routine! and triple! are not made by script code this way and are not generated, nor
// are NaN floats and percents, which equal nothing.
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "qelbin-fixture.h"

namespace qel::testing {
namespace {

using Random = std::mt19937;

// How the text of a value comes back: load gives it, load gives the expression that makes it,
// or there is no such text.
enum class Text : uint8_t { literal, constructed, none };

// How two values are compared beyond their type and their mold/all: strict-equal? too, or
// (functions, natives: equal only to themselves) the mold alone.
enum class Equality : uint8_t { strict, mold };

struct Kind {
  const char* type;
  Text text;
  Equality equality;
  std::function<std::string(Random&)> make;  // Qel code that makes one value
};

int64_t below(Random& random, int64_t n) { return static_cast<int64_t>(random() % static_cast<uint64_t>(n)); }
int64_t between(Random& random, int64_t low, int64_t high) { return low + below(random, high - low + 1); }
bool chance(Random& random, int64_t in) { return below(random, in) == 0; }

template <class T, size_t N>
const T& one_of(Random& random, const T (&items)[N]) {
  return items[below(random, N)];
}

// Code points the texts are drawn from: letters and digits, every delimiter of the lexer,
// controls and NUL, and characters of one to four UTF-8 bytes.
constexpr uint32_t kCodePoints[] = {
    'a', 'b', 'Z', 'x', 'e', '0', '1', '9', ' ', '-', '_', '.', ',', ';', ':', '/', '\\', '@', '#', '%', '^',
    '"', '\'', '<', '>', '=', '(', ')', '[', ']', '{', '}', '$', '+', '!', '?', '*', '&', '~', '|', '`',
    0, 9, 10, 13, 0x1F, 0x7F, 0xA0, 0xE9, 0xFF, 0x416, 0x20AC, 0x3000, 0x540D, 0xFEFF, 0x1F600};

// Code points a word may be spelt with; the generator still meets the spellings that are no
// word, which make refuses.
constexpr uint32_t kWordPoints[] = {'a', 'b', 'Z', 'q', 'x', '1', '-', '?', '!', '*', '.', '\'', ':', '/',
                                    '<', '#', 0xE9, 0x416, 0x540D, 0x1F600};

// An issue is made from any text unchecked ("a b" gives an issue holding a blank, which scripts
// and the library rely on, though only a spelling its literal takes loads back): issues are
// spelt with the characters an issue literal holds anywhere.
constexpr uint32_t kIssuePoints[] = {'a', 'b', 'Z', 'q', '1', '0', '-', '?', '!', '*', '.', '\'', '+', '~', 0xE9, 0x416, 0x1F600};

// A Qel string literal of the code points: "^" and the double quote escaped, everything beyond
// printable ASCII as ^(hex).
std::string qel_string(const std::vector<uint32_t>& points) {
  std::string out = "\"";
  for (uint32_t c : points) {
    char escape[16];
    if (c == '^' || c == '"') {
      out += '^';
      out += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F) {
      out += static_cast<char>(c);
    } else {
      std::snprintf(escape, sizeof escape, "^(%X)", c);
      out += escape;
    }
  }
  return out + "\"";
}

template <size_t N>
std::string random_text(Random& random, const uint32_t (&alphabet)[N], int64_t longest) {
  std::vector<uint32_t> points(static_cast<size_t>(below(random, longest + 1)));
  for (uint32_t& c : points) c = one_of(random, alphabet);
  return qel_string(points);
}

std::string plain_word(Random& random) {
  static const char* const words[] = {"a", "bb", "Zeta", "x-y", "q?", "n*", "end", "café", "Жук"};
  return one_of(random, words);
}

// Half the time a plain word's spelling, which every word kind, tag and ref takes, else random
// text, which make may refuse.
template <size_t N>
std::string spelling(Random& random, const uint32_t (&alphabet)[N], int64_t longest) {
  return chance(random, 2) ? "\"" + plain_word(random) + "\"" : random_text(random, alphabet, longest);
}

std::string random_double(Random& random) {
  char text[40];
  if (chance(random, 20)) return one_of(random, {"1e999", "-1e999", "-0.0", "0.0"});
  const double magnitude = std::ldexp(std::uniform_real_distribution<double>(1, 2)(random), static_cast<int>(between(random, -1070, 1020)));
  const double value = chance(random, 6) ? static_cast<double>(between(random, -1000, 1000)) : chance(random, 2) ? -magnitude : magnitude;
  std::snprintf(text, sizeof text, "%.17g", value);
  return text;
}

std::string random_integer(Random& random) {
  return std::to_string(chance(random, 8) ? (chance(random, 2) ? INT32_MIN : INT32_MAX) : static_cast<int32_t>(random()));
}

std::string random_bytes(Random& random, int64_t longest) {
  std::string hex = "#{";
  char digits[3];
  for (int64_t n = below(random, longest + 1); n > 0; --n) {
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(random() & 0xFF));
    hex += digits;
  }
  return hex + "}";
}

// A scalar or short series literal, for the insides of blocks, maps and objects.
std::string random_element(Random& random);

std::string random_block(Random& random, int64_t longest) {
  std::string block = "[";
  for (int64_t n = below(random, longest + 1); n > 0; --n) block += random_element(random) + " ";
  return block + "]";
}

std::string random_element(Random& random) {
  switch (below(random, 9)) {
    case 0: return random_integer(random);
    case 1: return random_double(random);
    case 2: return random_text(random, kCodePoints, 6);
    case 3: return plain_word(random);
    case 4: return "'" + plain_word(random);
    case 5: return std::to_string(between(random, -99, 99)) + "x" + std::to_string(between(random, -99, 99));
    case 6: return random_bytes(random, 4);
    case 7: return chance(random, 3) ? random_block(random, 3) : "#(none)";
    default: return "$" + std::to_string(between(random, 0, 99999)) + ".25";
  }
}

std::string random_date(Random& random) {
  static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string date = std::to_string(between(random, 1, 28)) + "-" + one_of(random, months) + "-" +
                     std::to_string(between(random, 1, 9999));
  if (chance(random, 3)) return date;
  date += "/" + std::to_string(between(random, 0, 23)) + ":" + std::to_string(between(random, 10, 59)) + ":" +
          std::to_string(between(random, 10, 59));
  if (chance(random, 2)) date += "." + std::to_string(between(random, 1, 999999));
  if (chance(random, 2)) date += (chance(random, 2) ? "+" : "-") + std::to_string(between(random, 0, 15)) + ":" +
                                 one_of(random, {"00", "15", "30", "45"});
  return date;
}

std::string random_path(Random& random, const char* type) {
  std::string block = "[" + plain_word(random);
  for (int64_t n = between(random, 1, 3); n > 0; --n)
    block += " " + (chance(random, 3) ? std::to_string(between(random, 1, 9)) : plain_word(random));
  return std::string("to ") + type + " " + block + "]";
}

std::string random_vector(Random& random) {
  static const char* const shapes[] = {"integer! 8", "integer! 16", "integer! 32", "char! 8", "char! 16",
                                       "char! 32", "float! 32", "float! 64", "percent! 64"};
  const std::string shape = one_of(random, shapes);
  std::string items;
  for (int64_t n = below(random, 5); n > 0; --n) {
    if (shape.starts_with("char!")) items += "#\"" + std::string(1, static_cast<char>('a' + below(random, 26))) + "\" ";
    else if (shape.starts_with("integer!")) items += std::to_string(between(random, -128, 127)) + " ";
    else items += random_double(random).substr(0, 10) + (shape.starts_with("percent!") ? "% " : " ");
  }
  return "make vector! [" + shape + " [" + items + "]]";
}

std::string random_map(Random& random) {
  std::string pairs;
  static const std::function<std::string(Random&)> keys[] = {
      [](Random& r) { return random_text(r, kCodePoints, 4); }, [](Random& r) { return plain_word(r); },
      [](Random& r) { return random_integer(r); }, [](Random& r) { return "#\"" + std::string(1, static_cast<char>('a' + below(r, 26))) + "\""; },
      [](Random& r) { return "%" + plain_word(r); }, [](Random& r) { return random_bytes(r, 3); }};
  for (int64_t n = below(random, 4); n > 0; --n) pairs += one_of(random, keys)(random) + " " + random_element(random) + " ";
  // a removed pair stays in the map's cells: none of the ways back may bring it again
  if (chance(random, 4)) return "remove/key make map! [" + pairs + "1 removed] 1";
  return "make map! [" + pairs + "]";
}

std::string random_object(Random& random) {
  std::string fields;
  for (int64_t n = below(random, 4); n > 0; --n)
    fields += "to set-word! " + spelling(random, kWordPoints, 4) + " " + random_element(random) + " ";
  return "make object! reduce [" + fields + "]";
}

std::string random_image(Random& random) {
  const int64_t width = between(random, 0, 3), height = between(random, 0, 3);
  std::string spec = "make image! [" + std::to_string(width) + "x" + std::to_string(height) + " #{";
  for (int64_t n = 3 * width * height; n > 0; --n) {
    char digits[3];
    std::snprintf(digits, sizeof digits, "%02X", static_cast<unsigned>(random() & 0xFF));
    spec += digits;
  }
  spec += "}";
  if (chance(random, 2)) spec += " #{" + std::string(static_cast<size_t>(2 * width * height), 'A') + "}";
  return spec + "]";
}

const std::vector<Kind>& kinds() {
  static const std::vector<Kind> all = {
      {"datatype!", Text::literal, Equality::strict,
       [](Random& r) { return one_of(r, {"integer!", "block!", "map!", "tag!", "unset!", "point3D!"}); }},
      {"unset!", Text::literal, Equality::mold, [](Random&) { return "()"; }},
      {"none!", Text::literal, Equality::strict, [](Random&) { return "none"; }},
      {"logic!", Text::literal, Equality::strict, [](Random& r) { return chance(r, 2) ? "true" : "false"; }},
      {"integer!", Text::literal, Equality::strict, [](Random& r) { return "to integer! \"" + random_integer(r) + "\""; }},
      {"float!", Text::literal, Equality::strict, [](Random& r) { return "to float! \"" + random_double(r) + "\""; }},
      {"percent!", Text::literal, Equality::strict, [](Random& r) { return "to percent! " + random_double(r); }},
      {"char!", Text::literal, Equality::strict, [](Random& r) { return "to char! " + std::to_string(chance(r, 2) ? one_of(r, kCodePoints) : below(r, 0x110000)); }},
      {"time!", Text::literal, Equality::strict,
       [](Random& r) { return "to time! " + (chance(r, 2) ? random_double(r) : std::to_string(between(r, -400000, 400000)) + ".5"); }},
      {"date!", Text::literal, Equality::strict, [](Random& r) { return random_date(r); }},
      {"money!", Text::literal, Equality::strict,
       [](Random& r) {
         return std::string(one_of(r, {"", "-", "EUR", "-USD"})) + "$" + std::to_string(below(r, 100000000)) + "." +
                std::to_string(between(r, 10000, 99999));
       }},
      {"pair!", Text::literal, Equality::strict, [](Random& r) { return "as-pair " + random_integer(r) + " " + random_integer(r); }},
      {"tuple!", Text::literal, Equality::strict,
       [](Random& r) {
         std::string items;
         for (int64_t n = between(r, 3, 12); n > 0; --n) items += std::to_string(below(r, 256)) + " ";
         return "make tuple! [" + items + "]";
       }},
      {"point2D!", Text::literal, Equality::strict,
       [](Random& r) { return "make point2D! [" + random_double(r) + " " + random_double(r) + "]"; }},
      {"point3D!", Text::literal, Equality::strict,
       [](Random& r) { return "make point3D! [" + random_double(r) + " " + random_double(r) + " " + random_double(r) + "]"; }},
      {"typeset!", Text::constructed, Equality::strict,
       [](Random& r) { return std::string("make typeset! [") + one_of(r, {"integer! block!", "", "any-string!", "tag! email! ref!"}) + "]"; }},
      {"bitset!", Text::constructed, Equality::strict,
       [](Random& r) { return std::string(chance(r, 3) ? "complement " : "") + "make bitset! " + random_bytes(r, 6); }},
      {"block!", Text::literal, Equality::strict,
       [](Random& r) { return (chance(r, 4) ? "next " : "") + std::string("copy/deep ") + random_block(r, 5); }},
      {"paren!", Text::literal, Equality::strict, [](Random& r) { return "to paren! " + random_block(r, 4); }},
      {"path!", Text::literal, Equality::strict, [](Random& r) { return random_path(r, "path!"); }},
      {"lit-path!", Text::literal, Equality::strict, [](Random& r) { return random_path(r, "lit-path!"); }},
      {"set-path!", Text::literal, Equality::strict, [](Random& r) { return random_path(r, "set-path!"); }},
      {"get-path!", Text::literal, Equality::strict, [](Random& r) { return random_path(r, "get-path!"); }},
      {"string!", Text::literal, Equality::strict,
       [](Random& r) { return (chance(r, 4) ? "next " : "") + std::string("copy ") + random_text(r, kCodePoints, 12); }},
      {"file!", Text::literal, Equality::strict, [](Random& r) { return "to file! " + random_text(r, kCodePoints, 10); }},
      {"url!", Text::literal, Equality::strict,
       [](Random& r) { return "to url! append copy \"http://h/\" " + random_text(r, kWordPoints, 8); }},
      {"tag!", Text::literal, Equality::strict, [](Random& r) { return "to tag! " + spelling(r, kCodePoints, 8); }},
      {"email!", Text::literal, Equality::strict,
       [](Random& r) { return "to email! rejoin [" + spelling(r, kWordPoints, 4) + " \"@\" " + spelling(r, kCodePoints, 5) + "]"; }},
      {"ref!", Text::literal, Equality::strict, [](Random& r) { return "to ref! " + spelling(r, kCodePoints, 6); }},
      {"binary!", Text::literal, Equality::strict,
       [](Random& r) { return (chance(r, 4) ? "next " : "") + std::string("copy ") + random_bytes(r, 12); }},
      {"vector!", Text::constructed, Equality::strict, random_vector},
      {"hash!", Text::constructed, Equality::strict, [](Random& r) { return "make hash! " + random_block(r, 6); }},
      {"map!", Text::literal, Equality::strict, random_map},
      {"image!", Text::constructed, Equality::strict, random_image},
      {"word!", Text::literal, Equality::strict, [](Random& r) { return "to word! " + spelling(r, kWordPoints, 5); }},
      {"set-word!", Text::literal, Equality::strict, [](Random& r) { return "to set-word! " + spelling(r, kWordPoints, 5); }},
      {"lit-word!", Text::literal, Equality::strict, [](Random& r) { return "to lit-word! " + spelling(r, kWordPoints, 5); }},
      {"get-word!", Text::literal, Equality::strict, [](Random& r) { return "to get-word! " + spelling(r, kWordPoints, 5); }},
      {"refinement!", Text::literal, Equality::strict, [](Random& r) { return "to refinement! " + spelling(r, kWordPoints, 5); }},
      {"issue!", Text::literal, Equality::strict, [](Random& r) { return "to issue! " + random_text(r, kIssuePoints, 5); }},
      {"object!", Text::constructed, Equality::strict, random_object},
      {"function!", Text::constructed, Equality::mold,
       [](Random& r) { return "func [a /b c] [" + random_block(r, 3).substr(1); }},
      {"op!", Text::constructed, Equality::mold, [](Random&) { return "make op! func [a b] [a - b]"; }},
      {"native!", Text::none, Equality::mold, [](Random& r) { return one_of(r, {":if", ":foreach", ":parse"}); }},
      {"action!", Text::none, Equality::mold, [](Random& r) { return one_of(r, {":append", ":add", ":find"}); }},
      {"error!", Text::none, Equality::mold,
       [](Random& r) { return "make error! " + random_text(r, kCodePoints, 8); }},
  };
  return all;
}

class ValueRoundTripTest : public QelbinTest {
 protected:
  void SetUp() override {
    QelbinTest::SetUp();
    file_ = (std::filesystem::temp_directory_path() / ("qel-round-trip-" + std::to_string(getpid()) + ".qel")).string();
    ASSERT_EQ(qel("rt-file: to-qel-file " + quoted(file_) + R"(
      rt-same?: func [a [any-type!] b [any-type!] strict [logic!]] [
        all [
          equal? type? get/any 'a type? get/any 'b
          (mold/all get/any 'a) == mold/all get/any 'b
          any [not strict  strict-equal? get/any 'a get/any 'b]
        ]
      ]
    )").code, 0u);
  }
  void TearDown() override {
    std::filesystem::remove(file_);
    QelbinTest::TearDown();
  }

  static std::string quoted(const std::string& text) { return "\"" + text + "\""; }

  // The failure of one way back, or "" when the value came back equal: the code of the way
  // leaves the value in rt-back.
  static std::string way_back(const std::string& code, const Kind& kind) {
    const Outcome back = qel(code);
    if (back.code == kThrowError) return "raised " + error_name(back.error);
    const std::string strict = kind.equality == Equality::strict ? " true" : " false";
    const Outcome same = qel("rt-same? get/any 'rt-value get/any 'rt-back" + strict);
    if (same.code == 0 && cell_type(same.value) == Type::logic && same.value.w1) return "";
    return "came back as " + qel_mold("mold/all get/any 'rt-back");
  }

  struct Failure {
    std::string way, what;
  };

  // The failures of every way back of the value in rt-value.
  static std::vector<Failure> failures(const Kind& kind) {
    std::vector<Failure> failed;
    auto check = [&](const char* way, const std::string& code) {
      const std::string failure = way_back(code, kind);
      if (!failure.empty()) failed.push_back({way, failure});
    };
    const std::string evaluated = kind.text == Text::constructed ? " set/any 'rt-back do rt-back" : "";
    if (kind.text != Text::none) {
      check("mold/load", "set/any 'rt-back load mold/all get/any 'rt-value" + evaluated);
      check("save/load", "save/all rt-file get/any 'rt-value set/any 'rt-back either block? get/any 'rt-value [load/all rt-file] [load rt-file]" + evaluated);
    }
    for (const char* compact : {"true", "false"})
      check(*compact == 't' ? "qelbin compact" : "qelbin records",
            std::string("system/codecs/qelbin/compact?: ") + compact +
                " set/any 'rt-back system/codecs/qelbin/decode system/codecs/qelbin/encode get/any 'rt-value none");
    return failed;
  }

  std::string file_;
};

TEST_F(ValueRoundTripTest, EveryDatatypeComesBackEqualOrIsRefusedWhereItIsMade) {
  Random random(20261213);
  const int rounds = std::getenv("QEL_GC_TORTURE") ? 4 : 40;
  std::map<std::string, int> made;
  std::map<std::string, std::vector<std::string>> faults;  // by type and way: the first few
  for (int round = 0; round < rounds; ++round) {
    for (const Kind& kind : kinds()) {
      const std::string code = kind.make(random);
      const Outcome value = qel("set/any 'rt-value " + code);
      if (value.code == kThrowError) continue;  // refused where it is made
      ASSERT_EQ(value.code, 0u) << code;
      ASSERT_EQ(qel_mold("type? get/any 'rt-value"), kind.type) << code;
      ++made[kind.type];
      const std::string molded = qel_mold("mold/all get/any 'rt-value");
      for (const Failure& failure : failures(kind)) {
        std::vector<std::string>& seen = faults[std::string(kind.type) + " by " + failure.way];
        if (seen.size() < 3) seen.push_back(code + "\n    made " + molded + "\n    " + failure.what);
      }
    }
  }
  for (const Kind& kind : kinds()) EXPECT_GT(made[kind.type], 0) << kind.type << " never made";
  for (const auto& [what, examples] : faults) {
    std::string text;
    for (const std::string& example : examples) text += "\n  " + example;
    ADD_FAILURE() << what << ":" << text;
  }
}

}  // namespace
}  // namespace qel::testing
