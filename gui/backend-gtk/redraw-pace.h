// redraw-pace.h: how often `redraw` paints at once on GTK.
//
// A redraw queues the face's draw and, when it may, paints the window's pending updates at once,
// without dispatching input: output that runs for a while (a loop printing to the console) shows
// as it goes. Painting at once costs a whole paint, so at most 60 paints a second are made so:
// a redraw asked sooner than 1/60 s after the end of the last paint of any face only queues the
// draw, and the loop's next pass paints it, so the last state always reaches the screen. A
// redraw asked while a paint is under way (an actor printing while it draws) is only queued as
// well: paints never nest.
#pragma once

#include <chrono>
#include <optional>

namespace qel {

class RedrawPace {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::duration kLeastInterval = std::chrono::microseconds(16'667);

  // Whether a redraw asked at `now` may paint at once.
  bool may_paint_now(Clock::time_point now) const {
    return painting_ == 0 && (!last_paint_ || now - *last_paint_ >= kLeastInterval);
  }

  // A redraw painted at once, just now.
  void painted() { last_paint_ = Clock::now(); }

  // A paint of a face, around its whole length: the end is the moment the next interval counts
  // from.
  class Painting {
   public:
    explicit Painting(RedrawPace& pace) : pace_(pace) { ++pace_.painting_; }
    ~Painting() {
      --pace_.painting_;
      pace_.last_paint_ = Clock::now();
    }
    Painting(const Painting&) = delete;
    Painting& operator=(const Painting&) = delete;

   private:
    RedrawPace& pace_;
  };

 private:
  int painting_ = 0;
  std::optional<Clock::time_point> last_paint_;
};

}  // namespace qel
