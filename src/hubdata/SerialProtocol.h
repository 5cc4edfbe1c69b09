#pragma once
// The hub data stack's view of a serial port, and the interface both its
// protocol clients share.
//
// A client runs one blocking transaction at a time on the thread that owns
// its port (the hub data view runs them on a worker thread, never on the UI
// thread). A transaction waits in short slices and gives up early when the
// owner's stop flag is raised, so closing a window never waits long.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace verdalo::hubdata {

// What the clients need of a port: open and close it by its settings, clear
// both buffers, write, and wait a while for bytes.
class THubPort {
 public:
  virtual ~THubPort() = default;
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
  // Discards pending input and output.
  virtual void Clear() = 0;
  virtual bool Write(const std::uint8_t* data, std::size_t count) = 0;
  // Waits up to timeoutMs for input and appends what is there to `out`.
  // Returns the number of bytes appended (0 on a quiet line).
  virtual std::size_t Read(std::vector<std::uint8_t>& out, int timeoutMs) = 0;
  // Why the last Open failed.
  virtual std::string ErrorText() const { return {}; }
};

// Text of the error shown when a port cannot be opened.
inline constexpr const char* kCannotOpenPort = "No puedo abrir el puerto.";

class TSerialProtocol {
 public:
  virtual ~TSerialProtocol() = default;
  virtual void GetVersion(std::string& version) const = 0;
  virtual void SetOption(std::int32_t value) = 0;
  virtual THubPort* GetPort() const = 0;
  virtual THubPort* SetPort(THubPort* port) = 0;
  virtual bool Open() = 0;
  virtual void Close() = 0;
  virtual bool ReadBlock(std::uint16_t address, std::uint16_t count, std::uint8_t function,
                         void* dest) = 0;
  // The item count is set beforehand with SetCount.
  virtual bool WriteBlock(std::uint16_t address, const void* source, std::uint8_t function) = 0;

  // Raised by the owner to end a waiting transaction early (it then fails
  // with Cancelled() true). May be null.
  void SetStopFlag(const std::atomic<bool>* stop) { FStop = stop; }
  bool Cancelled() const { return FStop != nullptr && FStop->load(); }
  // Why the last transaction failed ("" after a success).
  const std::string& LastError() const { return FLastError; }
  // Consecutive failed transactions.
  int Failures() const { return FFailures; }

 protected:
  // Open failed: the owner shows LastError() to the user.
  void ReportOpenError() { FLastError = kCannotOpenPort; }
  const std::atomic<bool>* FStop = nullptr;
  std::string FLastError;
  int FFailures = 0;
};

}  // namespace verdalo::hubdata
