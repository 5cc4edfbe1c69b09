#pragma once
// A label that is also a periodic timer: it shows its next trigger time and
// calls OnTimer on the UI thread at every tick. It polls every 10 ms; when a
// tick comes late the next one still falls one period after the previous
// trigger, so missed ticks follow one per poll until caught up.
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

 private:
  static std::int64_t NowMs();
  void Poll();
  void Tick();
  void ShowNext();

  TimerSchedule FSchedule;
  QTimer FPoll;
};

}  // namespace verdalo
