/*
 * Runs posted work through queued invocations and delayed work through single-shot timers, both
 * bound to the context object, so each runs on that object's thread.
 */
#include "transport/QtDispatcher.h"

#include <QMetaObject>
#include <QTimer>

namespace verdalo {

QtDispatcher::QtDispatcher(QObject* context) : FContext(context) {
  if (FContext == nullptr) {
    FOwned = new QObject();
    FContext = FOwned;
  }
}

QtDispatcher::~QtDispatcher() { delete FOwned; }

void QtDispatcher::Post(std::function<void()> fn) {
  QMetaObject::invokeMethod(FContext, std::move(fn), Qt::QueuedConnection);
}

void QtDispatcher::PostDelayed(int ms, std::function<void()> fn) {
  QTimer::singleShot(ms > 0 ? ms : 0, FContext, std::move(fn));
}

}  // namespace verdalo
