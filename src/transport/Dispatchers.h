#pragma once
// Two dispatchers without Qt: a virtual-clock one for tests and a plain event
// loop for the command line. Post is safe from any thread in both, so a port's
// reader thread can hand its result over.
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <utility>

#include "transport/Dispatcher.h"

namespace verdalo {

// What both loops share: a queue of posted work behind one lock, with a
// condition to wake the loop when something is posted.
class QueueDispatcher : public IDispatcher {
 public:
  void Post(std::function<void()> fn) override;

 protected:
  mutable std::mutex FMutex;
  std::condition_variable FWake;
  std::deque<std::function<void()>> FQueue;
  // Orders delayed calls due at the same time by when they were scheduled.
  std::uint64_t FSequence = 0;
};

// Nothing runs by itself: the test runs what was posted (RunPending) and moves
// a virtual clock (AdvanceBy), which runs the delayed work that falls due, in
// time order.
class ManualDispatcher : public QueueDispatcher {
 public:
  void PostDelayed(int ms, std::function<void()> fn) override;

  // Runs everything posted, including what those calls post; returns how many
  // ran. Delayed work is left alone.
  int RunPending();
  // Moves the clock by ms, running posted work and every delayed call that
  // falls due, each at its own time.
  void AdvanceBy(std::int64_t ms);
  // Moves the clock to the next delayed call and runs it (with what is
  // posted before it); false when nothing is scheduled.
  bool RunNextDelayed();
  // Virtual time in ms since construction.
  std::int64_t Now() const;
  bool HasPending() const;
  bool HasDelayed() const;

  // For tests with a real reader thread: waits (really) until something is
  // posted, at most timeout; true if something is pending.
  bool WaitForPosted(std::chrono::milliseconds timeout);
  // Runs posted work, and delayed work by jumping the virtual clock, until
  // pred holds or, with nothing left to run, timeout passes in real time
  // without a post. Returns pred().
  bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

 private:
  std::function<void()> TakePosted();
  // The earliest delayed call if it is due by limit, the clock moved to its
  // time; nothing when none is.
  std::optional<std::function<void()>> TakeDue(std::int64_t limit);

  std::multimap<std::pair<std::int64_t, std::uint64_t>, std::function<void()>> FDelayed;
  std::int64_t FNow = 0;
};

// A real event loop on a steady clock, for programs without Qt.
class LoopDispatcher : public QueueDispatcher {
 public:
  using Clock = std::chrono::steady_clock;

  void PostDelayed(int ms, std::function<void()> fn) override;

  // Runs until Quit.
  void Run();
  // Safe from any thread; a Run in progress returns after its current call.
  void Quit();
  // Runs the loop until pred holds (checked after every call) or timeout
  // passes; returns pred().
  bool RunUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout);

 private:
  // Runs one due call, waiting at most until limit; false if none ran.
  bool RunOne(Clock::time_point limit);

  std::multimap<std::pair<Clock::time_point, std::uint64_t>, std::function<void()>> FDelayed;
  bool FQuit = false;
};

}  // namespace verdalo
