/*
 * Drives a label that ticks periodically. A 10 ms Qt poll asks the TimerSchedule, stepped on the
 * monotonic clock, whether a tick is due, and each tick refreshes the caption and calls OnTimer.
 * The poll runs only while the schedule is enabled. Enabling, interval changes and clock swaps
 * update the caption.
 */
#include "transport/EasyTimer.h"

#include <QDateTime>
#include <QLocale>
#include <chrono>

namespace verdalo {

namespace {

std::int64_t SteadyMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

std::int64_t WallMs() { return QDateTime::currentMSecsSinceEpoch(); }

}  // namespace

TEasyTimer::TEasyTimer(QWidget* owner)
    : QLabel(owner), FMonotonic(SteadyMs), FWall(WallMs), FSchedule(SteadyMs(), 1000, true) {
  ShowNext();
  FPoll.setInterval(10);
  connect(&FPoll, &QTimer::timeout, this, &TEasyTimer::Poll);
  UpdatePolling();
}

TEasyTimer::~TEasyTimer() {
  FSchedule.SetEnabled(false, NowMs());
  FPoll.stop();
}

void TEasyTimer::SetClocks(Clock monotonic, Clock wall) {
  FMonotonic = std::move(monotonic);
  FWall = std::move(wall);
  FSchedule.Arm(NowMs());
  ShowNext();
}

void TEasyTimer::UpdatePolling() {
  if (FSchedule.Enabled()) {
    if (!FPoll.isActive()) FPoll.start();
  } else {
    FPoll.stop();
  }
}

void TEasyTimer::SetEnabledTimer(bool enabled) {
  // An unchanged value returns early, leaving the poll and the caption untouched.
  if (enabled == FSchedule.Enabled()) return;
  FSchedule.SetEnabled(enabled, NowMs());
  UpdatePolling();
  ShowNext();
}

void TEasyTimer::SetInterval(quint32 interval) {
  if (interval == FSchedule.Interval()) return;
  FSchedule.SetInterval(interval, NowMs());
  ShowNext();
}

void TEasyTimer::Poll() {
  if (FSchedule.Poll(NowMs())) Tick();
}

void TEasyTimer::Tick() {
  ShowNext();
  if (OnTimer) OnTimer(*this);
}

void TEasyTimer::ShowNext() {
  if (!FSchedule.Enabled()) return;
  // The next trigger as a time of day: now on the wall clock plus what is
  // left on the monotonic one.
  const QDateTime next = QDateTime::fromMSecsSinceEpoch(FWall() + (FSchedule.Next() - NowMs()));
  setText(QLocale().toString(next.time(), QLocale::LongFormat));
}

}  // namespace verdalo
