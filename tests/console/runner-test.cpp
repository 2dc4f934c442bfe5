// runner-test.cpp: the qel program as a console and as a script runner: exact transcripts,
// exit statuses, and the rules of reading, cutting and finding headers.
#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

#include "runtime/console-input.h"
#include "tests/console/console-run.h"

namespace qel {
namespace {

using cases::ChildResult;
using cases::TemporaryDirectory;

TEST(Console, TranscriptIsExact) {
  ChildResult result = run_qel({"--cli"}, "multiply 6 7\nprint \"ok\"\n\nb: [x\ny]\n\"a b\n1 / 0\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_TRUE(result.output.starts_with("--== Qel 0.1.0 ==--\nType HELP for starting information.\n"));
  EXPECT_EQ(after_banner(result.output),
            ">> multiply 6 7\n== 42\n"
            ">> print \"ok\"\nok\n"
            ">> \n"
            ">> b: [x\n[    y]\n== [x\ny]\n"
            ">> \"a b\n*** Syntax Error: (line 1) invalid string at \"a b\n"
            ">> 1 / 0\n*** Math Error: attempt to divide by zero\n\n"
            ">> ");
  EXPECT_EQ(run_qel({}, "1 + 1\n").output.find(">> 1 + 1\n== 2\n") != std::string::npos, true);
}

TEST(Console, LinesAreUtf8OfAnyLengthWithoutCr) {
  // An invalid byte reads as U+FFFD; a CR before the line end goes; a last line needs no line end.
  ChildResult result = run_qel({"--cli"}, "length? \"a\xFF" "b\"\r\nlength? \"\xC3\xA9\"");
  EXPECT_EQ(after_banner(result.output), ">> length? \"a\xEF\xBF\xBD" "b\"\n== 3\n>> length? \"\xC3\xA9\"\n== 1\n>> ");
  std::string long_text(1 << 20, 'x');
  result = run_qel({"--cli"}, "length? \"" + long_text + "\"\n", 0);
  EXPECT_NE(result.output.find("\n== 1048576\n"), std::string::npos);
}

TEST(Console, AChildStartsInItsWorkingDirectoryOrNotAtAll) {
  TemporaryDirectory folder;
  cases::ChildRun run{{"/bin/sh", "-c", "pwd; ls -A"}, "", {}};
  run.working_directory = folder.path();
  ChildResult result = cases::run_child(run);
  EXPECT_EQ(result.output, std::filesystem::canonical(folder.path()).string() + "\n");
  run.working_directory = folder.path() + "/missing";
  result = cases::run_child(run);
  EXPECT_EQ(result.exit_status, 127);
  EXPECT_EQ(result.output, "");
  EXPECT_NE(result.errors.find("cannot enter working directory"), std::string::npos) << result.errors;
}

TEST(Console, AWrongCaseFileFailsNamingFileAndLine) {
  TemporaryDirectory folder;
  std::string path = folder.path() + "/wrong.qcase";
  std::ofstream(path) << ">> 1 + 1\n== 2\n>> 2 + 2\n== 5\n";
  ChildResult result = cases::run_child({{QEL_CASE_DRIVER, QEL_BINARY, path}, "", {}});
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_NE(result.output.find(path + ":4: transcript differs"), std::string::npos) << result.output;
  EXPECT_NE(result.output.find("actual:   == 4"), std::string::npos) << result.output;
}

TEST(Console, EveryResultAndErrorPrintsAndTheConsoleGoesOn) {
  // Lone surrogates are chars like any other (molded as escapes; formed, the terminal shows
  // U+FFFD for them); arguments too deep or too long to mold whole are cut. Each command is
  // followed by one that must run.
  const std::string replacement = "\xEF\xBF\xBD";
  struct Row {
    std::string command;
    std::string first_line;
  } rows[] = {
      {"to char! 55296", "== #\"^(D800)\""},
      {"#\"a\" + 55199", "== #\"^(D800)\""},
      {"append copy \"a\" to char! 57343", "== \"a^(DFFF)\""},
      {"do make error! append copy \"x\" to char! 56320", "*** User Error: x" + replacement},
      {"to integer! transcode append/dup append/dup copy \"\" \"[\" 2000 \"]\" 2000",
       "*** Script Error: cannot MAKE/TO integer! from: [[[[[[[[[[[[[[[[[[[[[...]]]]]]]]]]]]]]]]]]]]]"},
      {"do transcode append/dup append append/dup copy \"\" \"a/(\" 1000 \"a\" \")\" 1000",
       "*** Script Error: a is unset in path a/(a/(a/(a/(a/(a/(a/(a/(a/(a/(...))))))))))"},
      {"copy/part form try [to integer! transcode append/dup append/dup copy \"\" \"[\" 2000 \"]\" 2000] 16", "== \"*** Script Error\""},
      {"to integer! append/dup copy \"\" \"x\" 300",
       "*** Script Error: cannot MAKE/TO integer! from: {" + std::string(199, 'x') + "..."},
  };
  for (const Row& row : rows) {
    ChildResult result = run_qel({"--cli"}, row.command + "\n1 + 1\n");
    EXPECT_EQ(result.exit_status, 0) << row.command;
    std::string echo = ">> " + row.command + "\n";
    std::string output = after_banner(result.output);
    ASSERT_TRUE(output.starts_with(echo)) << output;
    EXPECT_EQ(output.substr(echo.size(), output.find('\n', echo.size()) - echo.size()), row.first_line);
    EXPECT_NE(output.find(">> 1 + 1\n== 2\n"), std::string::npos) << output;
  }
}

// What a script prints goes to standard output; why it failed, to standard error.
TEST(Scripts, RunAfterTheHeader) {
  struct Row {
    const char* text;
    int status;
    const char* output;
    const char* errors = "";
  } rows[] = {
      {"junk before Qel [title: \"t\"] x: 6 * 7 x / 0", 1, "", "*** Math Error: attempt to divide by zero\n"},
      {"Qel [] print \"from t\" divide 7 0", 1, "from t\n", "*** Math Error: attempt to divide by zero\n"},
      {"print \"bare\"", 1, "", "*** Syntax Error: script is missing a Qel header: $SCRIPT\n"},
      {"Qel [] 1 + 1", 0, ""},
      {"1 + 1", 1, "", "*** Syntax Error: script is missing a Qel header: $SCRIPT\n"},
      {"Qel [] (1 2", 1, "", "*** Syntax Error: (line 1) missing ) at (1 2\n"},
      {"Qel/System [] 1", 1, "", "*** Error: contains Qel/System code which requires compilation!\n"},
      {"Qel  \n[", 1, "", "*** Syntax Error: (line 2) missing ] at [\n"},
      // The line of a syntax error is the file's own, an interpreter line and lines before the
      // header counted.
      {"#!/usr/bin/env qel\nQel []\n(1 2", 1, "", "*** Syntax Error: (line 3) missing ) at (1 2\n"},
      {"\n\nQel []\n(1 2", 1, "", "*** Syntax Error: (line 4) missing ) at (1 2\n"},
      // A script without a header fails naming its file, named or run by the named one.
      {"Qel [] write %n.qel \"1 + 1\" do %n.qel", 1, "",
       "*** Syntax Error: script is missing a Qel header: n.qel\n"},
      // quit-return ends at once with its status (8 bits of it, never 0 for a non-zero one).
      {"Qel [] quit-return 7 print \"not reached\"", 7, ""},
      {"Qel [] quit-return 512", 255, ""},
      // quit flushes what was printed and ends with its status, cut to 8 bits the same way.
      {"Qel [] prin \"a\" quit/return 3 print \"not reached\"", 3, "a"},
      {"Qel [] quit/return 300", 44, ""},
      {"Qel [] quit/return 256", 255, ""},
      {"Qel [] print 1 quit print 2", 0, "1\n"},
      // write-stdout: text as UTF-8, bytes raw, any other value molded, after what print left.
      {"Qel [] prin \"a\" write-stdout \"b\u20AC^/\" write-stdout #{4344} write-stdout [1 \"x\"]", 0,
       "ab\u20AC\nCD[1 \"x\"]"},
  };
  for (const Row& row : rows) {
    Script script(row.text);
    ChildResult result = run_qel({script.path}, "");
    EXPECT_EQ(result.exit_status, row.status) << row.text;
    EXPECT_EQ(result.output, row.output) << row.text;
    EXPECT_EQ(without_error_details(result.errors), naming_script(row.errors, script.path)) << row.text;
  }
}

// An error in a reaction is printed with the reaction's code, and the script goes on; the
// reaction runs again on the next change.
TEST(Scripts, AFailingReactionIsReportedEachTime) {
  Script script("Qel [] r: reactor [a: 1] react [if r/a > 1 [1 / 0]] r/a: 2 r/a: 3 print \"on\"");
  ChildResult result = run_qel({script.path}, "");
  EXPECT_EQ(result.exit_status, 0);
  const std::string report = "*** Math Error: attempt to divide by zero\n*** Near: [if r/a > 1 [1 / 0]]\n";
  EXPECT_EQ(without_error_details(result.output), report + report + "on\n");
}

// A failure the preprocessor reports ends a script run on its own where it happens, reported once
// (its Where line included) on standard error, as every script error, and with a failed run's
// status; standard output keeps what the script printed; try does not keep it going. The
// directives are made at run time unless the row says otherwise: the script's own preprocessing
// would meet them before the script runs.
TEST(Scripts, APreprocessorFailureEndsTheScriptReportedOnce) {
  const auto without_near_and_stack = [](const std::string& output) {
    std::string kept;
    std::istringstream lines(output);
    for (std::string line; std::getline(lines, line);)
      if (!line.starts_with("*** Near : ") && !line.starts_with("*** Stack:")) kept += line + "\n";
    return kept;
  };
  const std::string syntax = "*** Preprocessor Error: Syntax error\n*** Where: ";
  const std::string divide = "*** Math Error: attempt to divide by zero\n*** Where: ";
  struct Row {
    std::string code;
    std::string output;
    std::string errors;
  } rows[] = {
      {"expand-directives load/all {#if true 5 x}", "in\n", syntax + "#if true 5\n"},
      {"expand-directives load {#trace bad}", "in\n", syntax + "#trace bad\n"},
      {"expand-directives load {#process maybe}", "in\n", syntax + "#process maybe\n"},
      {"try [expand-directives load {#macro m: func [1] [0]}]", "in\n",
       "*** Macro Error: invalid specification\n*** Where: m: func [1]\n"},
      {"expand-directives load {#macro m: func [] [] m}", "in\n", "*** Macro Error: no value returned by m macro\n"},
      {"expand-directives load {#do [1 / 0]}", "in\n", "*** Preprocessor Error in #do\n" + divide + "#do\n"},
      {"expand-directives load {#if (1 / 0) [x]}", "in\n", "*** Preprocessor Error in #if\n" + divide + "#if\n"},
      {"#if true", "", syntax + "#if true print\n"},  // the script's own preprocessing
      {"#if undefined-zz [1]", "", "*** Preprocessor Error in #if\n*** Script Error: undefined-zz has no value\n"
                                   "*** Where: #if\n"},
  };
  for (const Row& row : rows) {
    Script script("Qel [] print \"in\" " + row.code + " print \"not reached\"");
    ChildResult result = run_qel({script.path}, "");
    EXPECT_EQ(result.exit_status, 1) << row.code;
    EXPECT_EQ(result.output, row.output) << row.code;
    EXPECT_EQ(without_near_and_stack(result.errors), row.errors) << row.code;
  }
}

// A console shows the failure once and goes back to its prompt: the one typed at, and the one
// that stays after a script run with --catch.
TEST(Scripts, APreprocessorFailureTakesAConsoleBackToItsPrompt) {
  const std::string report = "*** Preprocessor Error: Syntax error\n(halted)\n";
  ChildResult result = run_qel({"--cli"}, "expand-directives [#if true]\nprint \"on\"\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(after_banner(result.output), ">> expand-directives [#if true]\n" + report + ">> print \"on\"\non\n>> ");
  Script script("Qel [] expand-directives load {#if true}");
  result = run_qel({"--catch", script.path}, "print \"on\"\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(without_error_details(result.output), report + ">> print \"on\"\non\n>> ");
}

// A script that a script runs with do ends the process as the outer script's own code would:
// a directive refused ends the run, quit ends it all with its status.
TEST(Scripts, AScriptRunByDoEndsItsRunnerAsItsOwnCode) {
  struct Row {
    const char* inner;
    int status;
    const char* output;
    const char* errors;
  } rows[] = {
      {"Qel [] #if true", 1, "", "*** Preprocessor Error: Syntax error\n"},
      {"Qel [] print \"inner\" quit/return 3", 3, "inner\n", ""},
      {"Qel [] print \"inner\" return 3", 1, "inner\n", "*** Throw Error: return or exit not in function\n"},
  };
  for (const Row& row : rows) {
    Script inner(row.inner);
    Script outer("Qel [] do %" + inner.path + " print \"not reached\"");
    ChildResult result = run_qel({outer.path}, "");
    EXPECT_EQ(result.exit_status, row.status) << row.inner;
    EXPECT_EQ(without_error_details(result.output), row.output) << row.inner;
    EXPECT_EQ(without_error_details(result.errors), row.errors) << row.inner;
  }
}

// A return or exit in a script's own code, outside the functions it defines, has no function to
// end: it is the throw error return where it stands, which a try there takes while the script goes
// on; uncaught, it fails the run as any error does, and a console that stays after the script
// shows it and goes on.
TEST(Scripts, AReturnOutsideTheScriptsFunctionsIsAnError) {
  const std::string error = "*** Throw Error: return or exit not in function\n";
  struct Row {
    const char* text;
    int status;
    const char* output;
    std::string errors = "";
  } rows[] = {
      {"Qel [] e: try [return 3] print [e/type e/id] print \"b\"", 0, "throw return\nb\n"},
      {"Qel [] e: try [do [exit]] print e/id", 0, "return\n"},
      {"Qel [] print \"a\" return 3 print \"b\"", 1, "a\n", error},
      {"Qel [] exit print \"b\"", 1, "", error},
      {"Qel [] if true [do [return 3]] print \"b\"", 1, "", error},
      {"Qel [] f: func [x] [if x > 1 [return x * 10] 0] g: does [exit 1] print [f 2 f 0 unset? g]", 0, "20 0 true\n"},
  };
  for (const Row& row : rows) {
    Script script(row.text);
    ChildResult result = run_qel({script.path}, "");
    EXPECT_EQ(result.exit_status, row.status) << row.text;
    EXPECT_EQ(result.output, row.output) << row.text;
    EXPECT_EQ(without_error_details(result.errors), row.errors) << row.text;
  }
  Script script("Qel [] print \"a\" return 3 print \"b\"");
  ChildResult result = run_qel({"--catch", script.path}, "print \"on\"\n");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(without_error_details(result.output), "a\n" + error + "\n>> print \"on\"\non\n>> ");
}

// Printing into a pipe whose reader has gone ends the run at the first write that finds it so,
// quietly and killed by SIGPIPE, as a program in a shell pipeline ends (`qel s.qel | head -1`):
// print and prin, in a script and at the text console.
TEST(Scripts, PrintingIntoAClosedPipeEndsTheRunAsAPipelineExpects) {
  const std::string endless_print = "repeat i 100000000 [print i]";
  const std::string endless_prin = "repeat i 100000000 [prin i prin lf]";
  struct Row {
    std::string script;  // none: the text console, given the line
    std::string line;
  } rows[] = {{"Qel [] " + endless_print, ""}, {"Qel [] " + endless_prin, ""}, {"", endless_print + "\n"}};
  for (const Row& row : rows) {
    cases::TemporaryDirectory home;
    Script script(row.script);
    cases::LiveChild qel({{QEL_BINARY, row.script.empty() ? "--cli" : script.path},
                          cases::console_test_environment(80, home)});
    qel.type(row.line);
    ASSERT_TRUE(qel.await("1\n")) << qel.output();  // the banner and the echoed line hold no "1\n"
    qel.stop_reading_output();
    EXPECT_EQ(qel.finish(), 128 + SIGPIPE) << row.script << row.line;
    EXPECT_EQ(qel.ending_signal(), SIGPIPE) << row.script << row.line;
    EXPECT_EQ(qel.errors(), "") << row.script << row.line;
  }
}

// Printing into a standard output that fails, full or closed, raises the error write-stdout
// raises: uncaught, it ends a script with the error on standard error and status 1 before its
// next step (the file written after the prints is never made), whether the print fails on the
// way, at the script's end or at its quit; a console, which has no one left to talk to, ends at
// its first question.
TEST(Scripts, PrintingIntoAFailingOutputFailsTheRun) {
  const std::string full = "exec \"$0\" \"$@\" > /dev/full", closed = "exec \"$0\" \"$@\" >&-";
  const std::string no_space = "*** Access Error: cannot write: %/dev/stdout reason: \"No space left on device\"\n";
  const std::string no_output = "*** Access Error: cannot write: %/dev/stdout reason: \"Bad file descriptor\"\n";
  const std::string many_lines = "Qel [] repeat i 100000 [print i] write %written.txt \"\"";
  const std::string commands = "print 1\nwrite %written.txt \"\"\n";
  struct Row {
    std::string shell;   // how the shell starts qel, its output redirected
    std::string script;  // none: the text console, given the commands
    std::string errors;  // how standard error starts
  } rows[] = {
      {full, many_lines, no_space},
      {closed, many_lines, no_output},
      {full, "Qel [] print 1", no_space},
      {full, "Qel [] print 1 quit write %written.txt \"\"", no_space},
      {full, "Qel [] prin 1 write-stdout 2 write %written.txt \"\"", no_space},
      {full, "", no_space},
      {closed, "", no_output},
  };
  for (const Row& row : rows) {
    Script script(row.script);
    cases::TemporaryDirectory home;
    cases::ChildRun run{{"/bin/sh", "-c", row.shell, QEL_BINARY, row.script.empty() ? "--cli" : script.path},
                        row.script.empty() ? commands : "",
                        cases::console_test_environment(80, home)};
    run.working_directory = script.folder.path();
    ChildResult result = cases::run_child(run);
    EXPECT_EQ(result.exit_status, 1) << row.shell << " " << row.script;
    EXPECT_TRUE(result.errors.starts_with(row.errors)) << row.shell << " " << row.script << "\n" << result.errors;
    EXPECT_FALSE(std::filesystem::exists(script.folder.path() + "/written.txt")) << row.shell << " " << row.script;
  }
}

// A script that can be read only once (a process substitution, a FIFO, a pipe named as
// /dev/stdin) is read once and runs, as python3 runs one named so. The FIFO's writer gives up in
// time should qel never open it.
TEST(Scripts, AScriptThatCanBeReadOnlyOnceRuns) {
  const std::string text = R"('Qel []\nprint 1 + 1\n')";
  const std::string shells[] = {
      R"("$0" <(printf )" + text + ")",
      "mkfifo s.qel && { timeout 60 sh -c \"printf " + text + " > s.qel\" & } && \"$0\" s.qel",
      "printf " + text + R"( | "$0" /dev/stdin)",
  };
  for (const std::string& shell : shells) {
    cases::TemporaryDirectory home, folder;
    cases::ChildRun run{{"/bin/bash", "-c", shell, QEL_BINARY}, "", cases::console_test_environment(80, home)};
    run.working_directory = folder.path();
    ChildResult result = cases::run_child(run);
    EXPECT_FALSE(result.timed_out) << shell;
    EXPECT_EQ(result.exit_status, 0) << shell;
    EXPECT_EQ(result.output, "2\n") << shell;
    EXPECT_EQ(result.errors, "") << shell;
  }
}

TEST(Scripts, AFileThatCannotBeReadFails) {
  TemporaryDirectory folder;
  for (const std::string& path : {std::string("nope.qel"), folder.path() + "/"}) {
    ChildResult result = run_qel({path}, "");
    EXPECT_EQ(result.exit_status, 1);
    EXPECT_EQ(result.output, "");
    EXPECT_TRUE(result.errors.starts_with("*** Access Error: cannot open: %" + path + "\n")) << result.errors;
  }
}

// clock prints the time per run (in microseconds below a millisecond), a tab and the code; the
// figure keeps three digits and the whole integer part, and at least one run is made.
TEST(Scripts, ClockPrintsTheFigureTheUnitAndTheCode) {
  struct Row {
    const char* text;
    const char* line;
  } rows[] = {
      {"Qel [] r: clock/times [wait 0.002] 2 print mold r", "^[0-9]+(\\.[0-9]+)? ms\t\\[wait 0\\.002\\]\nnone\n$"},
      // how long an empty run takes depends on the machine and the collector's mode
      {"Qel [] clock/times [] 100", "^[0-9]+(\\.[0-9]+)? (ms|\u03BCs)\t\\[\\]\n$"},
      {"Qel [] n: 0 clock/times [n: n + 1] -5 print n", "^[0-9.]+ (ms|\u03BCs)\t\\[n: n \\+ 1\\]\n1\n$"},
      {"Qel [] print clock [1 + 2]", "^[0-9.]+ (ms|\u03BCs)\t\\[1 \\+ 2\\]\n3\n$"},
  };
  for (const Row& row : rows) {
    Script script(row.text);
    ChildResult result = run_qel({script.path}, "");
    EXPECT_EQ(result.exit_status, 0) << row.text;
    EXPECT_TRUE(std::regex_search(result.output, std::regex(row.line))) << row.text << "\n" << result.output;
  }
}

// stats/show prints its report through the library's own function, whatever the script did to
// the global word; the figures vary, the layout does not.
TEST(Scripts, StatsShowPrintsTheMemoryReport) {
  Script script("Qel [] show-memory-stats: none stats/show");
  ChildResult result = run_qel({script.path}, "");
  EXPECT_EQ(result.exit_status, 0);
  const std::regex report(
      "^\n\\[Nodes \\] -- Free ----- Used ----- Total --\n(  [0-9]+: +[0-9]+ +[0-9]+ +[0-9]+\n)+  --\n"
      "  Used     : [0-9]+ nodes\n  Allocated: [0-9]+ nodes\n"
      "\n\\[Series\\] -- Free ----- Used ----- Total --\n(  [0-9]+: +[0-9]+ +[0-9]+ +[0-9]+\n)+  --\n"
      "  Used     : [0-9]+ bytes\n  Allocated: [0-9]+ bytes\n"
      "\n\\[ Big    \\]\n(  [0-9]+: +[0-9]+\n)*  --\n  Allocated: [0-9]+ bytes\n--\n"
      "Total allocated from OS \\(virtual\\): *[0-9]+\n"
      "Total allocated on heap \\(malloc\\): *[0-9]+\n$");
  EXPECT_TRUE(std::regex_search(result.output, report)) << result.output;
}

// A script's name is OS bytes: one that is no UTF-8 runs, and when missing is named exactly,
// its stray byte as the escape a file! keeps it in.
TEST(Scripts, ANameThatIsNoUtf8RunsAndIsNamedExactly) {
  TemporaryDirectory folder;
  std::string path = folder.path() + "/s\xFF.qel";
  std::ofstream(path) << "Qel [] print 1\n";
  ChildResult result = run_qel({path}, "");
  EXPECT_EQ(result.exit_status, 0);
  EXPECT_EQ(result.output, "1\n");
  result = run_qel({folder.path() + "/m\xFF.qel"}, "");
  EXPECT_EQ(result.exit_status, 1);
  EXPECT_TRUE(result.errors.starts_with("*** Access Error: cannot open: %\"" + folder.path() + "/m^(DCFF).qel\"\n"))
      << result.errors;
}

TEST(ReadLine, IllFormedBytesBecomeReplacements) {
  auto sanitized = [](std::string_view bytes) {
    return utf8_sanitized({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
  };
  EXPECT_EQ(sanitized("a\xC3\xA9z"), "a\xC3\xA9z");
  EXPECT_EQ(sanitized("a\xFF" "b"), "a\xEF\xBF\xBD" "b");
  EXPECT_EQ(sanitized("\xC3" "A"), "\xEF\xBF\xBD" "A");  // the breaking byte starts anew
  EXPECT_EQ(sanitized("x\xE2\x82"), "x\xEF\xBF\xBD");   // cut short at the end
}

}  // namespace
}  // namespace qel
