#pragma once
// Runs one full hub read on a worker thread that owns its serial port, and
// reports progress and the result on the thread that made this object. The
// object stops the worker and waits for it before it goes, so the worker
// never outlives what it uses.
#include <QObject>
#include <QThread>
#include <atomic>
#include <memory>

#include "hubdata/HubRead.h"
#include "hubdata/QtHubPort.h"

namespace verdalo::hubdata {

class THubReadThread : public QObject {
  Q_OBJECT

 public:
  THubReadThread(THubPortSettings settings, std::uint16_t station, QObject* parent = nullptr);
  ~THubReadThread() override;

  // Starts a read; false while one runs.
  bool Start();
  // Asks the running read to stop; Finished follows with cancelled set.
  void Cancel();
  bool Running() const { return FThread != nullptr; }

 signals:
  void Progress(int done, int total);
  void Finished(const verdalo::hubdata::THubReadResult& result);

 private:
  void Join();
  THubPortSettings FSettings;
  std::uint16_t FStation;
  std::atomic<bool> FStop{false};
  QThread* FThread = nullptr;
};

}  // namespace verdalo::hubdata
