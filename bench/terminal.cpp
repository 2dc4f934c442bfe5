// terminal.cpp: the GUI console's output, `repeat i 100000 [print i]`, driven in-process on an
// Xvfb of the benchmark's own, each row in the same run as its peers:
// - the console (the terminal's line buffer of 10,000 lines, redrawn as it batches redraws)
//   against a GtkTextView appending the same lines, keeping the newest 10,000, running the main
//   loop once every 21 lines and scrolled to the end (target: 2x wall time);
// - the same loop with standard output alone, as a text console runs it: the GUI's share.
// Printed text also goes to standard output, sent to /dev/null while measured. Each row reports
// its resident memory at line 20,000 and at line 100,000 (target: under 5 % growth).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <gtk/gtk.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "bench/gtk-display.h"
#include "bench/gtk-text-view.h"
#include "bench/qel-programs.h"
#include "console/gui-print.h"
#include "runtime/console-output.h"
#include "runtime/services.h"
#include "runtime/stdout-print-hook.h"
#include "tests/console/console-start.h"

namespace qel {
namespace {

constexpr int kLines = 100000;
constexpr int kFirstMeasure = 20000;
constexpr int kKept = 10000;
constexpr int kLinesPerPass = 21;
constexpr const char* kConsoleFont = "11pt DejaVu Sans Mono";  // the console's, as the console sets it below

// Resident memory, in bytes.
double resident_bytes() {
  long pages = 0, resident = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(statm);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

// Standard output goes to /dev/null while it lives.
class QuietOutput {
 public:
  QuietOutput() : saved_(dup(STDOUT_FILENO)) {
    std::fflush(stdout);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    close(null);
  }
  ~QuietOutput() {
    console_flush();
    std::fflush(stdout);
    dup2(saved_, STDOUT_FILENO);
    close(saved_);
  }
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;

 private:
  int saved_;
};

void report_memory(benchmark::State& state, double at_first, double at_end) {
  state.counters["rss_20k_MB"] = at_first / 1e6;
  state.counters["rss_100k_MB"] = at_end / 1e6;
  state.counters["rss_growth_pct"] = (at_end - at_first) / at_first * 100;
}

// The loop in two parts, resident memory read between them.
const std::string kFirstPart = "repeat i " + std::to_string(kFirstMeasure) + " [print i]";
const std::string kSecondPart =
    "i: " + std::to_string(kFirstMeasure) + " loop " + std::to_string(kLines - kFirstMeasure) + " [print i: i + 1]";

void run_loop(benchmark::State& state, const Cell& first, const Cell& second, const Cell& closing) {
  for (auto _ : state) {
    QuietOutput quiet;
    if (!bench_support::evaluate(first)) state.SkipWithError("printing failed");
    const double at_first = resident_bytes();
    if (!bench_support::evaluate(second) || !bench_support::evaluate(closing)) state.SkipWithError("printing failed");
    report_memory(state, at_first, resident_bytes());
  }
}

// The console as its launch starts it (its timer ten times a second, the print hooks added) in
// a 640x480 window; the loop's time ends once the last line is painted.
void print_console(benchmark::State& state) {
  bench_support::gtk_display();
  bench_support::start_bench_runtime(true);
  services().init_event_datatype();
  stdout_print_hook_install();
  const bool started = bench_support::evaluate(bench_support::load_rooted(std::string(testing::kStartConsole) + R"qel(
system/view/platform/init
system/view/fonts/fixed: "DejaVu Sans Mono"    ; after the view's start, which names its own
start-console/at 640x480 10x10
ctx: gui-console-ctx
ctx/console/rate: 10
ctx/add-gui-print
loop 50 [do-events/no-wait wait 0.01]
)qel"));
  if (!started) state.SkipWithError("set-up failed");
  run_loop(state, bench_support::load_rooted(kFirstPart), bench_support::load_rooted(kSecondPart),
           bench_support::load_rooted("if t/redraw-cnt <> 0 [t/refresh/force] while [do-events/no-wait] []"));
  forget_gui_print();
}

// The same loop in a runtime that prints to standard output alone.
void print_cli(benchmark::State& state) {
  bench_support::start_bench_runtime(true);
  stdout_print_hook_install();
  run_loop(state, bench_support::load_rooted(kFirstPart), bench_support::load_rooted(kSecondPart),
           bench_support::load_rooted("none"));
}

// Appends a line at the end of the buffer, dropping the oldest beyond the kept ones.
void append_line(GtkTextBuffer* buffer, int number, int& held) {
  GtkTextIter end;
  gtk_text_buffer_get_end_iter(buffer, &end);
  const std::string line = std::to_string(number) + "\n";
  gtk_text_buffer_insert(buffer, &end, line.c_str(), int(line.size()));
  if (++held <= kKept) return;
  GtkTextIter start, second;
  gtk_text_buffer_get_start_iter(buffer, &start);
  gtk_text_buffer_get_iter_at_line(buffer, &second, 1);
  gtk_text_buffer_delete(buffer, &start, &second);
  --held;
}

// A GtkTextView in the same 640x480 window, scrolled to its end before each pass of the loop.
void print_text_view(benchmark::State& state) {
  bench_support::gtk_display();
  gtk_init(nullptr, nullptr);
  const bench_support::TextViewWindow shown = bench_support::text_view_window(640, 480, kConsoleFont);
  GtkTextBuffer* buffer = shown.buffer();
  GtkTextMark* bottom = bench_support::end_mark(buffer);
  for (int k = 0; k < 50; ++k) {
    bench_support::drain_main_loop();
    g_usleep(10000);
  }
  for (auto _ : state) {
    gtk_text_buffer_set_text(buffer, "", 0);
    int held = 0;
    double at_first = 0;
    for (int number = 1; number <= kLines; ++number) {
      append_line(buffer, number, held);
      if (number == kFirstMeasure) at_first = resident_bytes();
      if (number % kLinesPerPass != 0) continue;
      gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(shown.view), bottom);
      g_main_context_iteration(nullptr, FALSE);
    }
    gtk_text_view_scroll_mark_onscreen(GTK_TEXT_VIEW(shown.view), bottom);
    bench_support::drain_main_loop();
    report_memory(state, at_first, resident_bytes());
  }
  gtk_widget_destroy(shown.window);
}

BENCHMARK(print_cli)->Name("print-100000-lines/cli")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(print_console)->Name("print-100000-lines/qel")->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(print_text_view)->Name("print-100000-lines/gtk-text-view")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qel
