// interrupt.h: Ctrl+C. SIGINT only records a halt request (an atomic flag and a byte on a
// self-pipe); the language thread acts on it at the next safe point, where Ctrl+C's halt unwinds
// to the console's catch (exits.h), or in a wait or a read that watches the pipe. A second
// SIGINT while one is still pending ends the process with 130, so a run that reaches no safe
// point can still be stopped.
#pragma once

#include <poll.h>

#include <cstdint>
#include <span>

namespace qel {

// Installs the SIGINT handler and makes the self-pipe (once; again changes nothing more).
void install_interrupt_handler();

// Whether a halt request waits to be taken.
bool interrupt_pending();

// A halt asked for on the language thread, for a key that stands for Ctrl+C (the GUI console's
// Escape): the same request as SIGINT's, taken the same way, but one already pending stays one
// and never ends the process.
void interrupt_ask_halt();

// Takes the pending request, if any, and empties the pipe; answers whether one was pending. A
// read that woke on the pipe and gets false here met a byte of a request taken before: it reads
// on.
bool interrupt_take();

// The pipe's read end, for poll(2) beside other descriptors; -1 before the handler is installed.
int interrupt_fd();

// At a safe point (the collector calls it once a signal has come): with a request pending and
// the console's catch open, takes the request and unwinds to that catch (Ctrl+C's halt); with no
// catch open the request stays for the next such catch or a read, and safe points pay nothing
// for it meanwhile.
void halt_if_interrupted();

// While one lives, safe points leave Ctrl+C's halt pending: work that must not stop half done
// (the build of a group of library modules on its first use) runs to its end, and the halt
// comes at the first safe point after it.
class HaltDeferral {
 public:
  HaltDeferral();
  ~HaltDeferral();
  HaltDeferral(const HaltDeferral&) = delete;
  HaltDeferral& operator=(const HaltDeferral&) = delete;
};

// A catch named console ends, by Ctrl+C's halt or otherwise; `nested`: another one was open
// below it. Ctrl+C's halt marks the run as stopped; a nested catch that ends otherwise unmarks it
// (the code around it took the halt and went on). The outermost is the console's own, whose end
// leaves the mark as the catches inside it left it.
void interrupt_note_catch_end(bool by_halt, bool nested);

// Whether Ctrl+C's halt stopped the run (forgotten once asked): a script it stopped ends with
// 130, not with a halt's 0; one that took the halt in a catch of its own and went on does not.
bool interrupt_halted();

// An event loop's catch took Ctrl+C's halt and ended its loop: when another console catch is
// open below it, the halt is asked for again, so that the evaluation the loop ran in stops too
// (taken once the loop has returned), whenever in the loop the request came.
void interrupt_pass_halt_on();

// The descriptor a wait watches beside its own so that Ctrl+C's halt ends it: the interrupt pipe,
// emptied of bytes of requests taken before. -1 while a request is pending (halt_requested, asked
// next, says whether it ends the wait at once) and while no console catch is open (nothing would
// take a halt: the wait runs its course).
int interrupt_watch_fd();

// Whether a wait should end for Ctrl+C's halt: a request is pending and a console catch is open to
// take it (halt_if_interrupted then unwinds to it).
bool halt_requested();

// Sleeps the seconds, or less when Ctrl+C's halt should end the sleep (halt_if_interrupted then
// takes it); a request that waits for a console catch to open lets it sleep, or every sleep
// until then would end at once.
void sleep_unless_halted(double seconds);

// How a wait ended: `woke` when poll answered (a descriptor is ready, the time passed or another
// signal came), `halt` when Ctrl+C's halt should end it, `failed` when poll failed.
enum class WaitEnd : uint8_t { woke, halt, failed };

// Waits with poll(2) on the descriptors and the interrupt pipe together, at most timeout_ms
// (negative: without limit); the descriptors' revents say which are ready. Every wait of the
// runtime that Ctrl+C must end goes through here (or watches interrupt_watch_fd itself).
WaitEnd wait_or_halt(std::span<pollfd> watched, int timeout_ms);

// Waits until the descriptor is ready for `events` (or hung up, or failed), or the time passes;
// Ctrl+C's halt ends the wait by unwinding to the console's catch (halt_if_interrupted).
void wait_ready_or_halt(int fd, short events, int timeout_ms = -1);

}  // namespace qel
