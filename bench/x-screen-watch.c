// x-screen-watch.c: times a GUI program by what the X server sees of it, for bench/gui-windows.sh.
//
//   x-screen-watch QUIET_MS PROGRAM [ARGS...]
//
// Listens on the root window for the mapping of top-level windows (SubstructureNotify) and for
// damage to the screen (a Damage object on the root window reports every rectangle drawn in it or
// in any window below it), then forks and execs the program. Once the program has mapped a window
// and the screen has stayed undamaged for QUIET_MS, the program is killed and one line printed:
//
//   map_us first_paint_us last_paint_us paints peak_kb
//
// in microseconds from the exec: the first MapNotify of a top-level window, the first damage at or
// after it, the last damage; paints counts the bursts of damage (rectangles closer than 8 ms to
// the one before belong to one burst: frames at 60 Hz are 16.7 ms apart); peak_kb is the program's peak resident memory (wait4's
// ru_maxrss). An event's time is read on this process's monotonic clock when it arrives: the
// helper does nothing else, so the delay is the X connection's.
#define _GNU_SOURCE
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>
#include <poll.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

enum { kBurstGapUs = 8000, kGiveUpUs = 60000000 };

static long long now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return t.tv_sec * 1000000LL + t.tv_nsec / 1000;
}

// Whether the program has ended (it is left to be waited for).
static int ended(pid_t pid) {
  siginfo_t info = {0};
  return waitid(P_PID, pid, &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid;
}

int main(int argc, char** argv) {
  if (argc < 3) {
    fprintf(stderr, "usage: x-screen-watch QUIET_MS PROGRAM [ARGS...]\n");
    return 2;
  }
  long long quiet_us = atoll(argv[1]) * 1000LL;
  Display* display = XOpenDisplay(NULL);
  int damage_event, damage_error;
  if (!display || !XDamageQueryExtension(display, &damage_event, &damage_error)) {
    fprintf(stderr, "x-screen-watch: no X display with the Damage extension\n");
    return 2;
  }
  Window root = DefaultRootWindow(display);
  XSelectInput(display, root, SubstructureNotifyMask);
  XDamageCreate(display, root, XDamageReportRawRectangles);
  XSync(display, False);

  long long start = now_us();
  pid_t pid = fork();
  if (pid == 0) {
    close(ConnectionNumber(display));
    execvp(argv[2], argv + 2);
    _exit(127);
  }
  long long map = -1, first = -1, last = -1, burst_end = -1;
  int paints = 0;
  struct pollfd x = {ConnectionNumber(display), POLLIN, 0};
  for (;;) {
    long long now = now_us();
    if (map >= 0 && now - (last > map ? last : map) >= quiet_us) break;
    if (now - start >= kGiveUpUs || ended(pid)) break;
    if (!XPending(display)) {
      poll(&x, 1, 5);
      continue;
    }
    XEvent event;
    XNextEvent(display, &event);
    now = now_us();
    if (event.type == MapNotify && map < 0) map = now;
    if (event.type != damage_event + XDamageNotify || map < 0) continue;
    if (first < 0) first = now;
    if (burst_end < 0 || now - burst_end > kBurstGapUs) paints++;
    last = burst_end = now;
  }
  kill(pid, SIGKILL);
  int status;
  struct rusage usage;
  wait4(pid, &status, 0, &usage);
  if (map < 0 || first < 0) {
    fprintf(stderr, "x-screen-watch: %s mapped or painted nothing (%s)\n", argv[2],
            WIFEXITED(status) ? "it ended first" : "in 60 s");
    return 1;
  }
  printf("%lld %lld %lld %d %ld\n", map - start, first - start, last - start, paints, usage.ru_maxrss);
  return 0;
}
