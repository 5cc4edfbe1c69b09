#pragma once
// The simulator's line: a pseudo-terminal whose slave side the suite opens
// like any serial device, and a thread that reads the master side, cuts
// what it hears into request frames and hands each to a handler, which
// answers through Send. The thread never outlives the object: Stop() (also
// run by the destructor) wakes it and joins it.
#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "sim/FrameReader.h"
#include "transport/Bytes.h"

namespace verdalo::sim {

class PtyServer {
 public:
  using Clock = std::chrono::steady_clock;
  struct Handlers {
    // Before each read: tells the reader whom the unit answers.
    std::function<void(FrameReader& reader)> target;
    // A complete request frame and when its first bytes reached the master.
    std::function<void(const RequestFrame& frame, Clock::time_point heardAt)> frame;
  };

  PtyServer() = default;
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Opens the pty (slave in raw mode, held open for the whole run) and
  // starts the serving thread. False with a reason if the pty cannot be
  // made; true at once when already running.
  bool Start(Handlers handlers, std::string* error);
  // Stops serving, joins the thread and closes the pty. Safe to repeat.
  void Stop();
  bool Running() const { return thread_.joinable(); }
  // "/dev/pts/N"; empty when not running.
  std::string SlavePath() const;

  // For the handlers, on the serving thread. Wait returns true when Stop()
  // asked to leave (at once or during the wait).
  bool Wait(int ms);
  bool WaitUntil(Clock::time_point when);
  void Send(const Bytes& bytes);
  bool Stopping() const { return stopping_.load(); }

 private:
  void Serve();
  void CloseAll();

  Handlers handlers_;
  int master_ = -1;
  int slave_ = -1;
  int wakeRead_ = -1;
  int wakeWrite_ = -1;
  mutable std::mutex pathMu_;
  std::string slavePath_;
  std::thread thread_;
  std::atomic<bool> stopping_{false};
};

}  // namespace verdalo::sim
