#pragma once
// A label that is also a periodic timer: it shows its next trigger time and
// calls OnTimer on the UI thread at every tick. It polls every 10 ms while
// enabled (not at all while disabled); when a tick comes late the next one
// still falls one period after the previous trigger, so missed ticks follow
// one per poll until caught up. Ticks are scheduled on a monotonic clock: a
// change of the wall clock (daylight saving, a time sync, the user) neither
// fires a burst of catch-up ticks nor stops the timer. The wall clock only
// gives the time the caption shows.
#include <QLabel>
#include <QTimer>
#include <cstdint>
#include <functional>

#include "transport/TimerSchedule.h"

namespace verdalo {

class TEasyTimer : public QLabel {
  Q_OBJECT
  Q_PROPERTY(bool EnabledTimer READ EnabledTimer WRITE SetEnabledTimer)
  Q_PROPERTY(quint32 Interval READ Interval WRITE SetInterval)

 public:
  explicit TEasyTimer(QWidget* owner = nullptr);
  ~TEasyTimer() override;

  bool EnabledTimer() const { return FSchedule.Enabled(); }
  void SetEnabledTimer(bool enabled);
  quint32 Interval() const { return FSchedule.Interval(); }
  void SetInterval(quint32 interval);

  std::function<void(TEasyTimer&)> OnTimer;

  // Milliseconds on some clock.
  using Clock = std::function<std::int64_t()>;
  // Replaces the monotonic clock that schedules the ticks and the wall clock
  // the caption shows (tests run on virtual clocks); re-arms from now.
  void SetClocks(Clock monotonic, Clock wall);
  // One poll: ticks when due. The poll timer calls it every 10 ms.
  void Poll();
  bool Polling() const { return FPoll.isActive(); }

 private:
  std::int64_t NowMs() const { return FMonotonic(); }
  void UpdatePolling();
  void Tick();
  void ShowNext();

  Clock FMonotonic;
  Clock FWall;
  TimerSchedule FSchedule;
  QTimer FPoll;
};

}  // namespace verdalo
