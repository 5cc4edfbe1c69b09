#pragma once
// A pseudo-terminal standing in for a serial line: the port under test opens
// the slave side by its path, and a responder thread plays the unit on the
// master side.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "transport/Bytes.h"

namespace verdalo::testing {

class PtyPair {
 public:
  PtyPair() {
    master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || ::grantpt(master_) != 0 || ::unlockpt(master_) != 0) {
      throw std::runtime_error("no pseudo-terminal");
    }
    slavePath_ = ::ptsname(master_);
    // Kept open so the line settings can be read back and the master never
    // sees a hang-up between exchanges.
    slave_ = ::open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  }
  ~PtyPair() {
    if (slave_ >= 0) ::close(slave_);
    if (master_ >= 0) ::close(master_);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  int Master() const { return master_; }
  int Slave() const { return slave_; }
  const std::string& SlavePath() const { return slavePath_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
};

// Plays the unit: collects requests of a fixed length on the master side and
// writes the chunks the answer function gives, each after its delay.
class Responder {
 public:
  struct Chunk {
    int delayMs = 0;
    Bytes bytes;
  };
  using Answer = std::function<std::vector<Chunk>(const Bytes& request)>;

  Responder(int master, size_t requestLength, Answer answer)
      : master_(master), requestLength_(requestLength), answer_(std::move(answer)) {
    if (::pipe2(stop_, O_CLOEXEC) != 0) throw std::runtime_error("pipe");
    thread_ = std::thread([this] { Loop(); });
  }
  ~Responder() {
    const char b = 1;
    [[maybe_unused]] auto n = ::write(stop_[1], &b, 1);
    thread_.join();
    ::close(stop_[0]);
    ::close(stop_[1]);
  }
  Responder(const Responder&) = delete;
  Responder& operator=(const Responder&) = delete;

  // Requests seen so far (read on the test thread only after the exchange).
  std::vector<Bytes> Requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
  }

 private:
  bool Stopping(int waitMs) {
    pollfd p{stop_[0], POLLIN, 0};
    return ::poll(&p, 1, waitMs) > 0;
  }

  void Loop() {
    Bytes request;
    for (;;) {
      pollfd fds[2] = {{master_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) continue;
      if (fds[1].revents != 0) return;
      if ((fds[0].revents & POLLIN) == 0) {
        if (Stopping(5)) return;  // slave side not open right now
        continue;
      }
      Byte buf[512];
      const ssize_t n = ::read(master_, buf, sizeof buf);
      if (n <= 0) {
        if (Stopping(5)) return;
        continue;
      }
      request.insert(request.end(), buf, buf + n);
      while (request.size() >= requestLength_) {
        Bytes one(request.begin(), request.begin() + static_cast<long>(requestLength_));
        request.erase(request.begin(), request.begin() + static_cast<long>(requestLength_));
        {
          std::lock_guard lock(mutex_);
          requests_.push_back(one);
        }
        for (const Chunk& c : answer_(one)) {
          if (c.delayMs > 0 && Stopping(c.delayMs)) return;
          if (!c.bytes.empty()) {
            [[maybe_unused]] auto w = ::write(master_, c.bytes.data(), c.bytes.size());
          }
        }
      }
    }
  }

  int master_;
  size_t requestLength_;
  Answer answer_;
  int stop_[2] = {-1, -1};
  mutable std::mutex mutex_;
  std::vector<Bytes> requests_;
  std::thread thread_;
};

}  // namespace verdalo::testing
