// Library calls against the natives they stand beside: a type predicate (a routine of the
// library) against `type?` (a native) on the same value, a million calls each; `first` against
// `pick`; `load` (a library function) against the `transcode` it runs on the text of a typed
// line; `repend` and `reduce/into` of ten values into a cleared block against `append` of the
// block `reduce` makes (targets 1.2 and 1.5). Then library functions over text against Python 3 in the same run: `rejoin` of 1,000
// short strings against `"".join`, `replace/all` on 1 MB of text against `str.replace`, `split`
// of 200,000 lines on a blank against `str.split`, and a word count (the lines read from a file,
// split, counted in a map, sorted by count) against the same program in Python.
#include "bench/qel-python-programs.h"  // first: it includes Python.h

#include <benchmark/benchmark.h>

#include "bench/qel-programs.h"

namespace qel {
namespace {

struct Program {
  const char* name;
  const char* library_call;
  const char* native_call;
  const char* native;  // the native's name, the peer's label
};

constexpr Program kPrograms[] = {
    {"predicate-1M", "loop 1000000 [block? b]", "loop 1000000 [type? b]", "type?"},
    {"typeset-predicate-1M", "loop 1000000 [series? b]", "loop 1000000 [type? b]", "type?"},
    {"first-1M", "loop 1000000 [first b]", "loop 1000000 [pick b 1]", "pick"},
    {"load-100k", "loop 100000 [load \"1 + 2\"]", "loop 100000 [transcode \"1 + 2\"]", "transcode"},
    {"repend-20k", "loop 20000 [clear o repend o src]", "loop 20000 [clear o append o reduce src]", "append-reduce"},
    {"reduce-into-20k", "loop 20000 [clear o reduce/into src o]", "loop 20000 [clear o append o reduce src]",
     "append-reduce"},
};

constexpr const char* kSetup = "b: [1 2 3] o: make block! 16 src: [1 2 3 4 5 6 7 8 9 10]";

// 200,000 lines of 3 to 11 words, the same on both sides; for the word count each side writes
// them to a file of its own in /tmp first (the same name each run, so runs leave one file each).
constexpr const char* kQelLines =
    "words: make block! 2000 repeat i 2000 [append words rejoin [{w} i - 1]] "
    "lines: make block! 200000 repeat i 200000 [line: make string! 64 "
    "repeat j (remainder i 9) + 3 [if j > 1 [append line #\" \"] "
    "append line pick words (remainder i * 31 + (j * 17) 2000) + 1] "
    "append lines line] "
    "file: %/tmp/qel-bench-words.txt write/lines file lines";
constexpr const char* kPythonLines =
    "words = ['w%d' % i for i in range(2000)]\n"
    "lines = [' '.join(words[(i * 31 + j * 17) % 2000] for j in range(1, i % 9 + 4)) for i in range(1, 200001)]\n"
    "file = '/tmp/qel-bench-words-python.txt'\n"
    "open(file, 'w').write('\\n'.join(lines) + '\\n')\n";
constexpr const char* kQelWordCount =
    "counts: make map! 4096 "
    "foreach line read/lines file [foreach w split line { } [put counts w 1 + any [select counts w 0]]] "
    "sort/skip/compare/reverse to block! counts 2 2";
constexpr const char* kPythonWordCount =
    "counts = {}\n"
    "for line in open(file).read().splitlines():\n"
    "    for w in line.split(' '): counts[w] = counts.get(w, 0) + 1\n"
    "sorted(counts.items(), key=lambda p: p[1], reverse=True)\n";

// 87,382 times "lorem ipsum " is 1 MB; each side changes a fresh copy.
constexpr bench_support::QelPythonProgram kTextPrograms[] = {
    {"split-200k-lines", kQelLines, "foreach line lines [split line { }]", kPythonLines,
     "for line in lines: line.split(' ')\n", true},
    {"word-count-200k-lines", kQelLines, kQelWordCount, kPythonLines, kPythonWordCount, true},
    {"rejoin-1000", "parts: [] repeat n 1000 [append parts form n]", "rejoin parts",
     "parts = [str(n) for n in range(1, 1001)]", "''.join(parts)", true},
    {"replace-all-1MB", "text: copy {} loop 87382 [append text {lorem ipsum }]",
     "replace/all copy text {ipsum} {dolor}", "text = 'lorem ipsum ' * 87382", "text.replace('ipsum', 'dolor')", true},
};

const bool registered = [] {
  for (const Program& program : kPrograms) {
    const std::string name = program.name;
    const Program* p = &program;
    benchmark::RegisterBenchmark((name + "/qel").c_str(), [p](benchmark::State& s) {
      bench_support::run_qel_program(s, kSetup, p->library_call, true);
    })->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((name + "/" + program.native).c_str(), [p](benchmark::State& s) {
      bench_support::run_qel_program(s, kSetup, p->native_call, true);
    })->Unit(benchmark::kMillisecond);
  }
  return true;
}();

const bool text_registered = bench_support::register_qel_python_programs(kTextPrograms);

}  // namespace
}  // namespace qel
