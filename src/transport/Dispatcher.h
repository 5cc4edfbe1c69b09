#pragma once
// The hand-over point between a port's reader thread and the thread that owns
// the port's user (the UI thread in the suite). The core needs no Qt: the
// suite implements this on Qt's event loop, the command line on a plain loop,
// and the tests on a loop with a virtual clock.
#include <functional>

namespace verdalo {

class IDispatcher {
 public:
  virtual ~IDispatcher() = default;
  // Runs fn on the owning thread, after everything posted before it.
  // Safe to call from any thread.
  virtual void Post(std::function<void()> fn) = 0;
  // Runs fn on the owning thread once ms milliseconds have passed. This is how
  // the suite pauses: a scheduled continuation, never a busy wait.
  // Called on the owning thread only.
  virtual void PostDelayed(int ms, std::function<void()> fn) = 0;
};

}  // namespace verdalo
