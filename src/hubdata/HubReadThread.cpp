#include "hubdata/HubReadThread.h"

#include <QPointer>

namespace verdalo::hubdata {

THubReadThread::THubReadThread(THubPortSettings settings, std::uint16_t station, QObject* parent)
    : QObject(parent), FSettings(std::move(settings)), FStation(station) {}

THubReadThread::~THubReadThread() {
  FStop = true;
  Join();
}

void THubReadThread::Join() {
  if (FThread == nullptr) return;
  FThread->wait();
  delete FThread;
  FThread = nullptr;
}

bool THubReadThread::Start() {
  if (FThread != nullptr) return false;
  FStop = false;
  FThread = QThread::create([this] {
    THubReadResult result;
    {
      // The port lives and dies on this thread.
      TQtHubPort port(FSettings);
      result = ReadHubTable(port, FStation, FStop, [this](int done, int total) {
        QMetaObject::invokeMethod(
            this, [this, done, total] { emit Progress(done, total); }, Qt::QueuedConnection);
      });
    }
    // Delivered on this object's thread after the worker has finished, so a
    // new read can start from the handler.
    QMetaObject::invokeMethod(
        this,
        [this, result] {
          Join();
          emit Finished(result);
        },
        Qt::QueuedConnection);
  });
  FThread->start();
  return true;
}

void THubReadThread::Cancel() { FStop = true; }

}  // namespace verdalo::hubdata
