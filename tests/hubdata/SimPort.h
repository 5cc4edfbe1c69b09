#pragma once
// A hub port for the tests: what is written goes to a simulated hub in the
// same process (UnitSimulator::Respond) and its replies come back as input.
// Input can also be planted, e.g. a late reply to an earlier request.
#include <chrono>
#include <cstdint>
#include <deque>
#include <thread>
#include <vector>

#include "hubdata/SerialProtocol.h"
#include "sim/UnitSimulator.h"

namespace hubtest {

class SimPort : public verdalo::hubdata::THubPort {
 public:
  explicit SimPort(verdalo::sim::UnitSimulator* unit) : FUnit(unit) {}
  bool Open() override {
    FOpen = FCanOpen;
    return FOpen;
  }
  void Close() override { FOpen = false; }
  bool IsOpen() const override { return FOpen; }
  void Clear() override {
    FInput.clear();
    ++Clears;
  }
  bool Write(const std::uint8_t* data, std::size_t count) override {
    Written.emplace_back(data, data + count);
    for (auto& reply : FUnit->Respond(verdalo::Bytes(data, data + count)))
      for (auto b : reply) FInput.push_back(b);
    return true;
  }
  std::size_t Read(std::vector<std::uint8_t>& out, int timeoutMs) override {
    // Replies come in pieces of PieceSize bytes, one piece per read.
    if (FInput.empty()) {
      std::this_thread::sleep_for(std::chrono::milliseconds(timeoutMs));
      return 0;
    }
    std::size_t n = 0;
    while (!FInput.empty() && n < PieceSize) {
      out.push_back(FInput.front());
      FInput.pop_front();
      ++n;
    }
    return n;
  }
  // Bytes that are waiting before the next request is written.
  void Plant(const std::vector<std::uint8_t>& bytes) {
    for (auto b : bytes) FInput.push_back(b);
  }

  bool FCanOpen = true;
  std::size_t PieceSize = 1000;
  int Clears = 0;
  std::vector<std::vector<std::uint8_t>> Written;

 private:
  verdalo::sim::UnitSimulator* FUnit;
  bool FOpen = false;
  std::deque<std::uint8_t> FInput;
};

}  // namespace hubtest
