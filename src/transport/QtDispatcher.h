#pragma once
// The suite's dispatcher: work runs on the Qt event loop of the thread that
// owns the context object (the UI thread).
#include <QObject>

#include "transport/Dispatcher.h"

namespace verdalo {

class QtDispatcher : public IDispatcher {
 public:
  // With no context, the dispatcher makes its own object in the calling
  // thread. Work still queued when the context goes away is dropped.
  explicit QtDispatcher(QObject* context = nullptr);
  ~QtDispatcher() override;
  QtDispatcher(const QtDispatcher&) = delete;
  QtDispatcher& operator=(const QtDispatcher&) = delete;

  void Post(std::function<void()> fn) override;
  void PostDelayed(int ms, std::function<void()> fn) override;

 private:
  QObject* FContext;
  QObject* FOwned = nullptr;
};

}  // namespace verdalo
