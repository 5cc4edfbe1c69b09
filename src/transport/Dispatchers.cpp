/*
 * Implements the shared posting queue and two loops: a manual one whose virtual clock moves only
 * when a test says so, and a real loop on a steady clock. Both keep delayed calls in a multimap
 * keyed by due time and sequence number, so calls due together run in the order they were
 * scheduled. Posted work is taken before any delayed call. Queues are touched only under the one
 * mutex, and callbacks run with it released, so they may post or schedule more.
 */
#include "transport/Dispatchers.h"

#include <limits>

namespace verdalo {

// ---------------------------------------------------------------- shared

void QueueDispatcher::Post(std::function<void()> fn) {
  {
    std::lock_guard lock(FMutex);
    FQueue.push_back(std::move(fn));
  }
  // Notifies after unlocking, so a woken loop can take the lock at once.
  FWake.notify_all();
}

// ---------------------------------------------------------------- manual

void ManualDispatcher::PostDelayed(int ms, std::function<void()> fn) {
  std::lock_guard lock(FMutex);
  // A negative delay counts as zero; the due time is in virtual ms from FNow.
  const std::int64_t due = FNow + (ms > 0 ? ms : 0);
  FDelayed.emplace(std::make_pair(due, FSequence++), std::move(fn));
}

std::function<void()> ManualDispatcher::TakePosted() {
  std::lock_guard lock(FMutex);
  if (FQueue.empty()) return {};
  auto fn = std::move(FQueue.front());
  FQueue.pop_front();
  return fn;
}

int ManualDispatcher::RunPending() {
  int ran = 0;
  while (auto fn = TakePosted()) {
    fn();
    ++ran;
  }
  return ran;
}

std::optional<std::function<void()>> ManualDispatcher::TakeDue(std::int64_t limit) {
  std::lock_guard lock(FMutex);
  if (FDelayed.empty() || FDelayed.begin()->first.first > limit) return std::nullopt;
  auto it = FDelayed.begin();
  // The clock jumps to the call's due time before it runs, so Now() inside the call reads that
  // time and anything it schedules counts from there.
  FNow = it->first.first;
  std::function<void()> fn = std::move(it->second);
  FDelayed.erase(it);
  return fn;
}

void ManualDispatcher::AdvanceBy(std::int64_t ms) {
  std::int64_t target;
  {
    std::lock_guard lock(FMutex);
    target = FNow + (ms > 0 ? ms : 0);
  }
  // Each round empties the posted queue, then takes at most one due call. Work that a delayed call
  // adds within the target therefore also runs in time order. From 0, AdvanceBy(100) with calls at
  // 30 and 80 runs them at 30 and 80, then leaves the clock at 100.
  for (;;) {
    RunPending();
    auto fn = TakeDue(target);
    if (!fn) break;
    (*fn)();
  }
  {
    std::lock_guard lock(FMutex);
    // The clock ends at the target even when the last call was due earlier.
    FNow = target;
  }
  RunPending();
}

bool ManualDispatcher::RunNextDelayed() {
  RunPending();
  auto fn = TakeDue(std::numeric_limits<std::int64_t>::max());
  if (!fn) return false;
  (*fn)();
  RunPending();
  return true;
}

std::int64_t ManualDispatcher::Now() const {
  std::lock_guard lock(FMutex);
  return FNow;
}

bool ManualDispatcher::HasPending() const {
  std::lock_guard lock(FMutex);
  return !FQueue.empty();
}

bool ManualDispatcher::HasDelayed() const {
  std::lock_guard lock(FMutex);
  return !FDelayed.empty();
}

bool ManualDispatcher::WaitForPosted(std::chrono::milliseconds timeout) {
  std::unique_lock lock(FMutex);
  return FWake.wait_for(lock, timeout, [this] { return !FQueue.empty(); });
}

bool ManualDispatcher::RunUntil(const std::function<bool()>& pred,
                                std::chrono::milliseconds timeout) {
  for (;;) {
    RunPending();
    if (pred()) return true;
    if (HasDelayed()) {
      RunNextDelayed();
      continue;
    }
    // Waits in real time only when nothing is scheduled; on timeout pred gets one last check.
    if (!WaitForPosted(timeout)) return pred();
  }
}

// ---------------------------------------------------------------- loop

void LoopDispatcher::PostDelayed(int ms, std::function<void()> fn) {
  {
    std::lock_guard lock(FMutex);
    const auto due = Clock::now() + std::chrono::milliseconds(ms > 0 ? ms : 0);
    FDelayed.emplace(std::make_pair(due, FSequence++), std::move(fn));
  }
  FWake.notify_all();
}

void LoopDispatcher::Quit() {
  {
    std::lock_guard lock(FMutex);
    FQuit = true;
  }
  FWake.notify_all();
}

bool LoopDispatcher::RunOne(Clock::time_point limit) {
  std::function<void()> fn;
  {
    std::unique_lock lock(FMutex);
    for (;;) {
      // Quit wins over queued work, which stays queued for a later run.
      if (FQuit) return false;
      if (!FQueue.empty()) {
        fn = std::move(FQueue.front());
        FQueue.pop_front();
        break;
      }
      const auto now = Clock::now();
      if (!FDelayed.empty() && FDelayed.begin()->first.first <= now) {
        auto it = FDelayed.begin();
        fn = std::move(it->second);
        FDelayed.erase(it);
        break;
      }
      if (now >= limit) return false;
      auto wakeAt = limit;
      if (!FDelayed.empty() && FDelayed.begin()->first.first < wakeAt) {
        wakeAt = FDelayed.begin()->first.first;
      }
      // With no limit and nothing scheduled, waits without a deadline until a post or Quit
      // notifies.
      if (wakeAt == Clock::time_point::max()) {
        FWake.wait(lock);
      } else {
        FWake.wait_until(lock, wakeAt);
      }
    }
  }
  fn();
  return true;
}

void LoopDispatcher::Run() {
  for (;;) {
    // The limit is max, so RunOne comes back empty only after Quit.
    RunOne(Clock::time_point::max());
    std::lock_guard lock(FMutex);
    if (FQuit) {
      FQuit = false;  // the next Run starts afresh
      return;
    }
  }
}

bool LoopDispatcher::RunUntil(const std::function<bool()>& pred,
                              std::chrono::milliseconds timeout) {
  const auto limit = Clock::now() + timeout;
  while (!pred()) {
    if (!RunOne(limit)) break;
  }
  std::lock_guard lock(FMutex);
  // Clears a Quit that ended this run, so it does not also end the next Run or RunUntil.
  FQuit = false;
  return pred();
}

}  // namespace verdalo
