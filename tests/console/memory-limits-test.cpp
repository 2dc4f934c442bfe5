// memory-limits-test.cpp: the program under a limit on its address space (ulimit -v): it starts
// and runs a script, or says what it could not reserve; a read past the memory left raises a
// catchable error; and the peak memory of a capture of a command's output into a string! and of
// an HTTP body read as a binary!, and an HTTP body that never ends.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "tests/console/console-run.h"
#include "tests/sanitizers.h"
#include "tools/case-driver/http-fixture.h"

namespace qel {
namespace {

// The address-sanitizer keeps terabytes of shadow address space and doubles what is resident:
// neither a limit on the address space nor a peak of memory says anything under it.
bool measures_memory() {
#if QEL_ADDRESS_SANITIZER
  return false;
#else
  return true;
#endif
}

// Runs the script under the address-space limit (in KB, as ulimit -v counts; 0: none) and
// without the collector's torture mode, whose own reservations and moves are not the program's.
// Scripts that fill memory again and again run long on a loaded machine: the time limit only
// stops one that hangs.
cases::ChildResult run_script(const std::string& text, long limit_kb) {
  Script script("Qel []\n" + text);
  cases::TemporaryDirectory home;
  cases::EnvironmentChanges environment = cases::console_test_environment(80, home);
  environment.emplace_back("QEL_GC_TORTURE", std::nullopt);
  const std::string limit = limit_kb ? "ulimit -v " + std::to_string(limit_kb) + " && " : "";
  return cases::run_child(
      {{"/bin/sh", "-c", limit + "exec \"$0\" \"$1\"", QEL_BINARY, script.path}, "", environment, std::chrono::minutes(4)});
}

// The torture copy of a row whose child runs without the torture mode would run the same again.
bool torture_copy() {
  const char* setting = std::getenv("QEL_GC_TORTURE");
  return setting && std::string_view(setting) != "" && std::string_view(setting) != "0";
}

// What a script that ends holding a series in `series` shows, run under the limit (none by
// default): the series's length and the program's peak resident size (kB).
struct LengthAndPeak {
  long length = 0;
  long peak_kb = 0;
};
LengthAndPeak run_measuring_peak(const std::string& text, const std::string& series, long limit_kb = 0) {
  cases::ChildResult result = run_script(text +
                                             "parse read %/proc/self/status [thru \"VmHWM:\" copy peak to \"kB\" to end]\n"
                                             "print [length? " + series + " trim peak]\n",
                                         limit_kb);
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  LengthAndPeak measured;
  EXPECT_EQ(std::sscanf(result.output.c_str(), "%ld %ld", &measured.length, &measured.peak_kb), 2) << result.output;
  return measured;
}

// Under a limit of about 1 GB of address space the program starts and its script makes and drops
// large series, a block of 300,000 strings and 100 MB of text among them.
TEST(MemoryLimits, AScriptRunsUnderAnAddressSpaceLimit) {
  if (!measures_memory()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
  cases::ChildResult result = run_script(
      "b: copy [] loop 300000 [append b copy \"some text\"]\n"
      "t: append/dup copy \"\" \"ab\" 50000000\n"
      "print [length? b length? t]\n"
      "b: t: none recycle\n"
      "print \"done\"\n",
      1000000);
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_EQ(result.output, "300000 100000000\ndone\n");
  EXPECT_EQ(result.errors, "");
}

// Under a limit too small for the language stack the program says so in one line and ends with
// the out-of-memory exit.
TEST(MemoryLimits, AStartThatCannotReserveItsStackSaysWhatAndHowMuch) {
  if (!measures_memory()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
  cases::ChildResult result = run_script("print \"ran\"\n", 20000);
  EXPECT_EQ(result.exit_status, 94);
  EXPECT_EQ(result.output, "");
  EXPECT_TRUE(result.errors.starts_with("*** cannot reserve 16 MB of address space for the language stack\n"
                                        "*** Runtime Error 94: out of memory\n"))
      << result.errors;
}

// However little room a limit leaves, start-up either runs the script or ends with the
// out-of-memory exit: memory that runs out while its error is built ends there, no recursion.
TEST(MemoryLimits, EveryLimitRunsOrEndsOutOfMemory) {
  if (!measures_memory()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
  for (long limit_kb = 20000; limit_kb <= 80000; limit_kb += 5000) {
    cases::ChildResult result = run_script("print \"ran\"\n", limit_kb);
    if (result.exit_status == 0) {
      EXPECT_EQ(result.output, "ran\n") << limit_kb;
      continue;
    }
    EXPECT_EQ(result.exit_status, 94) << limit_kb << " KB: " << result.errors;
    EXPECT_NE(result.errors.find("*** Runtime Error 94: out of memory\n"), std::string::npos) << result.errors;
  }
}

// Text captured from a command goes into the string! as it is decoded: the program's peak stays
// near twice the text (the bytes read and the string made of them), not four times.
TEST(MemoryLimits, ACaptureIntoAStringPeaksNearTwiceItsSize) {
  if (!measures_memory()) GTEST_SKIP() << "memory peaks mean nothing under the address sanitizer";
  constexpr long kTextMb = 32;
  LengthAndPeak measured = run_measuring_peak(
      "o: copy \"\" call/output \"head -c " + std::to_string(kTextMb << 20) + " /dev/zero | tr '\\\\000' a\" o\n", "o");
  EXPECT_EQ(measured.length, kTextMb << 20);
  // Start-up's own memory (under 16 MB) comes on top of the two copies.
  EXPECT_LT(measured.peak_kb, (2 * kTextMb + 32) * 1024) << "peak " << measured.peak_kb / 1024 << " MB for " << kTextMb << " MB";
}

// A file read as lines is split as it is read: its lines are held, not its bytes beside them.
// 64 MB of 1,000-byte lines took the bytes whole first, a peak of both.
TEST(MemoryLimits, AFileReadAsLinesIsNotHeldWholeBesideItsLines) {
  if (!measures_memory()) GTEST_SKIP() << "memory peaks mean nothing under the address sanitizer";
  constexpr long kFileMb = 64;
  cases::TemporaryDirectory folder;
  const std::string path = folder.path() + "/lines.txt";
  const std::string line = std::string(999, 'x') + "\n";
  {
    std::ofstream file(path, std::ios::binary);
    for (long n = 0; n < (kFileMb << 20) / 1000; ++n) file << line;
  }
  LengthAndPeak measured = run_measuring_peak("b: read/lines %" + path + "\n", "b");
  EXPECT_EQ(measured.length, (kFileMb << 20) / 1000);
  // The lines take the file's bytes and some 5 MB of their own (a quarter allowed); start-up's
  // own memory (under 16 MB) comes on top. Holding the bytes too peaked at 138 MB.
  EXPECT_LT(measured.peak_kb, (kFileMb + kFileMb / 4 + 32) * 1024) << "peak " << measured.peak_kb / 1024 << " MB for " << kFileMb << " MB";
}

// The pixel bytes of an image too large for what is left raise the no-memory error, which `try`
// catches: 256 MB of pixels under a limit of 650 MB (the program reserves some 250 MB under it)
// leave no room for the 192 MB of /rgb or the 256 MB of /argb, while /alpha's 64 MB fit.
TEST(MemoryLimits, PixelBytesOfAHugeImageRaiseACatchableNoMemoryError) {
  if (!measures_memory()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
  cases::ChildResult result = run_script(
      "i: make image! 8192x8192\n"
      "foreach word [rgb argb alpha] [\n"
      "  bytes: try [i/:word]\n"
      "  print [word either error? bytes [bytes/id] [length? bytes]]\n"
      "]\n",
      650000);
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_EQ(result.output, "rgb no-memory\nargb no-memory\nalpha 67108864\n");
}

// A read past the memory left raises the no-memory error, which `try` catches, whatever it reads
// into (text, lines or bytes) and wherever from: an endless device, a file larger than memory
// (sparse, so it costs no disk) or a command's output into a string! or a binary!. The text
// reads and the capture into a string! ended the program with runtime error 94. The program
// goes on: its next read and call work.
TEST(MemoryLimits, EveryReadPastMemoryRaisesACatchableNoMemoryError) {
  if (!measures_memory()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
  cases::TemporaryDirectory folder;
  const std::string large = folder.path() + "/large.bin";
  std::ofstream(large).close();
  std::filesystem::resize_file(large, uintmax_t{1} << 30);
  cases::ChildResult result = run_script(
      "ids: copy []\n"
      "foreach source [%/dev/zero %" + large + "] [\n"
      "  foreach read-it [[read source] [read/lines source] [read/binary source]] [\n"
      "    e: try read-it\n"
      "    append ids either error? e [e/id] ['read]\n"
      "  ]\n"
      "]\n"
      "foreach target [{} #{}] [\n"
      "  e: try [call/output \"cat /dev/zero\" copy target]\n"
      "  append ids either error? e [e/id] ['called]\n"
      "]\n"
      "print mold ids\n"
      "call/output \"echo fine\" o: copy {}\n"
      "print [length? read/binary/part %/dev/zero 10 o]\n",
      100000);
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  EXPECT_EQ(result.output, "[no-memory no-memory no-memory no-memory no-memory no-memory no-memory no-memory]\n"
                           "10 fine\n\n");
}

// Memory that runs out in the middle of the language's work raises the no-memory error, which
// `try` catches, whatever ran out: lines read from long lines or from short ones (96 MB of lines
// of 1,000 bytes, 8 MB of lines of one byte), a block of strings grown by append. The program
// goes on after each: its next read works. Each ended the program with runtime error 94 (the
// error itself found no memory left); where that struck moved with the limit, so two are tried.
TEST(MemoryLimits, MemoryRunningOutInTheLanguagesWorkRaisesACatchableNoMemoryError) {
  if (!measures_memory()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
  cases::TemporaryDirectory folder;
  const std::string long_lines = folder.path() + "/long.txt", short_lines = folder.path() + "/short.txt";
  {
    std::ofstream file(long_lines, std::ios::binary);
    const std::string line = std::string(999, 'y') + "\n";
    for (int n = 0; n < 96 * 1024; ++n) file << line;
  }
  {
    std::ofstream file(short_lines, std::ios::binary);
    std::string lines;
    for (int n = 0; n < (1 << 19); ++n) lines += "a\n";
    for (int n = 0; n < 8; ++n) file << lines;
  }
  for (long limit_kb : {100000L, 130000L}) {
    cases::ChildResult result = run_script(
        "ids: copy []\n"
        "foreach code [[read/lines %" + long_lines + "] [read/lines %" + short_lines + "]\n"
        "    [b: copy [] loop 20000000 [append b copy \"ab\"]]] [\n"
        "  e: try code\n"
        "  b: none\n"
        "  append ids either error? e [e/id] ['done]\n"
        "]\n"
        "print mold ids\n"
        "print length? read/lines/part %" + long_lines + " 3000\n",
        limit_kb);
    EXPECT_EQ(result.exit_status, 0) << limit_kb << " KB: " << result.errors;
    EXPECT_EQ(result.output, "[no-memory no-memory no-memory]\n3\n") << limit_kb << " KB";
  }
}

// Memory that runs out again raises the no-memory error again, which `try` catches: a string
// filled until memory runs out and dropped, a recycle, then a block of small blocks filled the
// same way. The second time ended the program with runtime error 94 (the collection after it grew
// its mark stack for the blocks, and the heap refused); under which limit depended on where the
// first fill left the heap, so several are tried.
TEST(MemoryLimits, MemoryRunningOutASecondTimeRaisesTheCatchableErrorAgain) {
  if (!measures_memory()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
  if (torture_copy()) GTEST_SKIP() << "the child runs without the torture mode either way";
  for (long limit_kb : {250000L, 300000L, 350000L, 400000L}) {
    cases::ChildResult result = run_script(
        "s: copy \"\" r: try [forever [append s \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"]]\n"
        "print [\"r:\" r/id length? s] s: none recycle b: copy []\n"
        "r: try [forever [append/only b copy [1 2 3]]] print [\"r:\" r/id length? b] print \"after\"\n",
        limit_kb);
    EXPECT_EQ(result.exit_status, 0) << limit_kb << " KB: " << result.errors;
    std::istringstream lines(result.output);
    std::string first, second, last;
    std::getline(lines, first);
    std::getline(lines, second);
    std::getline(lines, last);
    EXPECT_TRUE(first.starts_with("r: no-memory ") && second.starts_with("r: no-memory ") && last == "after")
        << limit_kb << " KB: " << result.output;
  }
}

// However often memory runs out in one run, each time is the no-memory error, whatever was
// dropped between: twelve rounds, each filling memory with texts, blocks, objects or nested
// blocks until `try` catches the error, then dropping what it filled, which no collection has
// freed yet when the next round starts. Under both limits a round ended the program with runtime
// error 94: memory ran out again before a collection had taken the reserve back, and the error
// itself found no room.
TEST(MemoryLimits, MemoryRunningOutRoundAfterRoundRaisesTheCatchableErrorEachTime) {
  if (!measures_memory()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
  if (torture_copy()) GTEST_SKIP() << "the child runs without the torture mode either way";
  for (long limit_kb : {300000L, 500000L}) {
    cases::ChildResult result = run_script(
        "ids: copy []\n"
        "repeat n 12 [\n"
        "  r: try [switch n // 4 [\n"
        "    0 [s: copy \"\" forever [append s \"xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx\"]]\n"
        "    1 [b: copy [] forever [append/only b copy [1 2 3]]]\n"
        "    2 [o: copy [] forever [append o make object! [a: 1 b: \"x\"]]]\n"
        "    3 [b: copy [] forever [append b copy/deep [[1] [2 \"three\"]]]]\n"
        "  ]]\n"
        "  s: b: o: none\n"
        "  append ids r/id\n"
        "]\n"
        "print mold unique ids print length? ids\n",
        limit_kb);
    EXPECT_EQ(result.exit_status, 0) << limit_kb << " KB: " << result.errors;
    EXPECT_EQ(result.output, "[no-memory]\n12\n") << limit_kb << " KB";
  }
}

// sort/skip/compare/all hands its function the records in two blocks made once for the sort, not
// a pair for every call (a body of one expression reaches no safe point, so none of those would go
// before the sort ended): 300,000 records of four cells (5.7 million calls) sort under a limit of
// 150 MB of address space and peak under 110 MB.
TEST(MemoryLimits, ASortOfWholeRecordsThroughAFunctionTakesTheMemoryOfItsRecords) {
  if (!measures_memory()) GTEST_SKIP() << "memory peaks mean nothing under the address sanitizer";
  if (torture_copy()) GTEST_SKIP() << "the child runs without the torture mode either way";
  LengthAndPeak measured = run_measuring_peak(
      "random/seed 1\n"
      "keys: random collect [repeat i 300000 [keep i]]\n"
      "b: make block! 1200000\n"
      "foreach k keys [append b reduce [k k * 2 \"x\" 1.5]]\n"
      "sort/skip/compare/all b 4 func [x y] [x/1 < y/1]\n"
      "recycle\n"
      "if (extract b 4) <> sort keys [quit/return 3]\n",
      "b", 150000);
  EXPECT_EQ(measured.length, 1200000);
  EXPECT_LT(measured.peak_kb, 110 * 1024) << "peak " << measured.peak_kb / 1024 << " MB";
}

// The bytes of /argb, /rgb and /alpha are written into the binary! as it is made: the peak is
// the image and one copy of its bytes, not two.
TEST(MemoryLimits, PixelBytesOfAnImageTakeOneCopy) {
  if (!measures_memory()) GTEST_SKIP() << "memory peaks mean nothing under the address sanitizer";
  constexpr long kImageMb = 64;
  LengthAndPeak measured = run_measuring_peak("i: make image! 4096x4096 b: i/argb\n", "b");
  EXPECT_EQ(measured.length, kImageMb << 20);
  // Start-up's own memory (under 16 MB) comes on top of the image and its bytes.
  EXPECT_LT(measured.peak_kb, (2 * kImageMb + 32) * 1024) << "peak " << measured.peak_kb / 1024 << " MB for " << kImageMb << " MB";
}

// A body read as bytes goes straight into the binary! read/binary gives back: with its length
// announced the peak stays near the body once, not the body received and then copied; a body of
// unannounced length grows one buffer, never past twice its size.
TEST(MemoryLimits, AnHttpBodyReadAsBytesIsHeldOnce) {
  if (!measures_memory()) GTEST_SKIP() << "memory peaks mean nothing under the address sanitizer";
  cases::bypass_proxy_for_fixture();
  cases::HttpFixture server;
  ASSERT_NE(server.port(), 0);
  constexpr long kBodyMb = 96;
  struct Row {
    std::string path;
    long most_mb;  // start-up's own memory (under 16 MB) and some slack come on top
  };
  const std::string size = std::to_string(kBodyMb << 20);
  for (const Row& row : {Row{"/bytes/" + size, kBodyMb + kBodyMb / 4}, Row{"/chunked/" + size, 2 * kBodyMb}}) {
    LengthAndPeak measured = run_measuring_peak("b: read/binary " + server.url(row.path) + "\n", "b");
    EXPECT_EQ(measured.length, kBodyMb << 20) << row.path;
    EXPECT_LT(measured.peak_kb, (row.most_mb + 32) * 1024) << row.path << ": peak " << measured.peak_kb / 1024 << " MB";
  }
}

// A body that never ends is read until memory runs out (here under a limit of 120 MB, so soon), as
// text and as bytes: the error names the url and that cause, not a write the client refused.
TEST(MemoryLimits, AnEndlessHttpBodyEndsNamingTheMemoryItRanOutOf) {
  if (!measures_memory()) GTEST_SKIP() << "no address-space limit under the address sanitizer";
  cases::bypass_proxy_for_fixture();
  cases::HttpFixture server;
  ASSERT_NE(server.port(), 0);
  const std::string url = server.url("/endless");
  cases::ChildResult result = run_script(
      "foreach read-it [[read " + url + "] [read/binary " + url + "]] [\n"
      "  e: try read-it\n"
      "  print mold reduce [e/id e/arg1 e/arg2 e/arg3]\n"
      "]\n",
      120000);
  EXPECT_EQ(result.exit_status, 0) << result.errors;
  const std::string line = "[no-connect " + url + " body-too-large \"body larger than memory allows\"]\n";
  EXPECT_EQ(result.output, line + line);
}

}  // namespace
}  // namespace qel
