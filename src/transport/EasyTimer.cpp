#include "transport/EasyTimer.h"

#include <QDateTime>
#include <QLocale>

namespace verdalo {

TEasyTimer::TEasyTimer(QWidget* owner) : QLabel(owner), FSchedule(NowMs(), 1000, true) {
  ShowNext();
  FPoll.setInterval(10);
  connect(&FPoll, &QTimer::timeout, this, &TEasyTimer::Poll);
  FPoll.start();
}

TEasyTimer::~TEasyTimer() {
  FSchedule.SetEnabled(false, NowMs());
  FPoll.stop();
}

std::int64_t TEasyTimer::NowMs() { return QDateTime::currentMSecsSinceEpoch(); }

void TEasyTimer::SetEnabledTimer(bool enabled) {
  if (enabled == FSchedule.Enabled()) return;
  FSchedule.SetEnabled(enabled, NowMs());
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
  const QDateTime next = QDateTime::fromMSecsSinceEpoch(FSchedule.Next());
  setText(QLocale().toString(next.time(), QLocale::LongFormat));
}

}  // namespace verdalo
