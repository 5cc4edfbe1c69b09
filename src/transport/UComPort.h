#pragma once
// The suite's own serial port: half-duplex, one exchange at a time. A request
// goes out with Send; StartReceive then reads exactly the expected number of
// reply bytes on a reader thread, bounded by one total timeout, and hands the
// result to one of two callbacks through the dispatcher (so they run on the
// thread that owns the port, in order).
#include <atomic>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "transport/Bytes.h"
#include "transport/Dispatcher.h"

namespace verdalo {

class TComPort;

using TRxEvent = std::function<void(TComPort& sender, const Bytes& data)>;

// Largest frame that may be sent and largest reply that may be awaited.
inline constexpr int kMaxPortBytes = 4000;

// Field k (1-based) of a blank-separated settings line; empty when the line
// has fewer fields. Runs of blanks between fields are allowed.
std::string SettingsField(const std::string& line, int k);

// Parity letter (first character, either case) to its line code:
// N 0 (none), O 1 (odd), E 2 (even), M 3 (mark), S 4 (space); anything else 0.
int ParityCode(const std::string& letter);

// Stop bits as written in the settings to the line code: 1 -> 0 (one),
// 2 -> 2 (two), above 2 (15) -> 1 (one and a half), 0 or less -> 0.
int StopBitsCode(int stopBits);

// The shortest total read timeout the port uses: a settings value of 0 or
// less (or anything below this) would otherwise mean a read that waits for
// ever for a unit that never answers.
inline constexpr int kMinReadTimeoutMs = 50;

// Time of one character on the line at `baud` (start, 8 data, parity and
// stop bits: 11 bits), in milliseconds rounded up; 1 at least.
int CharTimeMs(int baud);

class TComPort {
 public:
  TComPort(std::string name, TRxEvent onRxData, TRxEvent onRxShort, IDispatcher& dispatcher);
  // Cancels a pending read and waits for the reader; no callback runs after.
  ~TComPort();
  TComPort(const TComPort&) = delete;
  TComPort& operator=(const TComPort&) = delete;

  // "port baud databits parity stopbits timeout". The port is a number n
  // (COM n, /dev/ttyS(n-1)) or a device path starting with '/'. Takes effect
  // at the next Open. Throws std::invalid_argument naming the field when a
  // numeric field is not a whole number; nothing is changed then. A read
  // timeout below kMinReadTimeoutMs is raised to it.
  void SetSettings(const std::string& settings);

  // Opens the device if closed, then (re)applies the line settings. A failure
  // is silent: IsOpen stays false and LastOpenError tells why. A baud rate
  // the line does not support fails the open (the device is closed again)
  // rather than leaving the line at its old speed; so does a port that could
  // not make its wake-up pipe, whose reads could never be cancelled.
  void Open();
  // Cancels a pending read (its callback never runs) and closes the device.
  // When a read or a quiet wait was pending, the read-aborted event runs
  // once the device is closed, so whoever waited for it hears why.
  void Close();
  // Called (on the owning thread, from Close) when a pending read was
  // cancelled by closing the port.
  void SetOnReadAborted(std::function<void(TComPort&)> fn) { FOnReadAborted = std::move(fn); }
  // Writes the whole frame. Throws std::length_error above kMaxPortBytes.
  void Send(const Bytes& frame);
  // Starts the read of count bytes (count <= 0 reuses the previous count).
  // Throws std::runtime_error("Port not open") when closed and
  // std::length_error when count exceeds kMaxPortBytes. A read still pending
  // is cancelled first: one exchange at a time.
  void StartReceive(int count);
  // Discards pending input and output.
  bool Purge();
  // Discards pending input only: stale bytes of an earlier exchange must
  // never be read as the answer to the next request.
  bool PurgeInput();
  // Reads and throws away whatever arrives until the line has been quiet
  // for quietMs, or maxMs have passed, then discards pending input and runs
  // done on the owning thread. One exchange at a time: it takes the place
  // of a read (Close or StartReceive cancel it, and Close then reports the
  // read aborted). On a closed port done runs at once.
  void WaitQuiet(int quietMs, int maxMs, std::function<void()> done);
  // True while a read or a quiet wait is pending.
  bool ReadPending() const { return FReadPending; }
  bool IsOpen() const { return FHandle >= 0; }

  int PortNumber() const { return FPortNumber; }
  int BaudRate() const { return FBaudRate; }
  int DataBits() const { return FDataBits; }
  const std::string& Parity() const { return FParity; }
  int StopBits() const { return FStopBits; }
  int Timeout() const { return FTimeout; }
  int ExpectedCount() const { return FExpectedCount; }
  const std::string& DevicePath() const { return FDevicePath; }
  const std::string& Name() const { return FName; }
  // Why the last Open failed, or a line setting the device refused
  // ("" after a clean Open).
  const std::string& LastOpenError() const { return FLastOpenError; }
  // What the port has to say about the line once it is open (a USB adapter
  // whose driver keeps its latency timer, and how to lower it); "" when
  // nothing. Each note is told once per device to the line-note handler
  // (on the owning thread, from Open); it never fails the open.
  const std::string& LineNote() const { return FLineNote; }
  void SetOnLineNote(std::function<void(TComPort&, const std::string&)> fn) {
    FOnLineNote = std::move(fn);
  }

 private:
  struct ReadResult {
    bool failed = false;
    bool cancelled = false;
    Bytes data;
  };

  // Platform part.
  bool PlatformOpen();
  bool PlatformApplySettings();
  void PlatformClose();
  bool PlatformPurge();
  void PlatformWrite(const Bytes& frame);
  ReadResult PlatformRead(int count, int timeoutMs);
  // Discards input until quiet; true when cancelled.
  bool PlatformDrain(int quietMs, int maxMs);
  bool PlatformPurgeInput();
  void PlatformWake();
  void PlatformClearWake();
  bool PlatformCreateWake();
  void PlatformDestroyWake();
  // Lowers the driver's latency on an open device where it can; the note
  // when it cannot ("" otherwise).
  std::string PlatformTuneLatency();

  void CancelRead();
  void Deliver(std::uint64_t generation, const ReadResult& result);

  int FHandle = -1;
  int FPortNumber = 0;
  int FBaudRate = 9600;
  int FDataBits = 8;
  std::string FParity = "N";
  int FStopBits = 1;
  int FTimeout = 500;
  int FExpectedCount = 0;
  std::string FName;
  TRxEvent FOnRxData;
  TRxEvent FOnRxShort;
  std::function<void(TComPort&)> FOnReadAborted;
  bool FReadPending = false;

  IDispatcher& FDispatcher;
  std::string FDevicePath;
  std::string FLastOpenError;
  bool FWakeFailed = false;
  std::string FLineNote;
  std::string FNotedDevice;  // the device the last note was told for
  std::function<void(TComPort&, const std::string&)> FOnLineNote;
  // What the platform keeps of its own (wake-up pipe, driver flags to
  // restore), defined by the platform's half of the port.
  struct Platform;
  struct PlatformDeleter {
    void operator()(Platform* p) const;
  };
  std::unique_ptr<Platform, PlatformDeleter> FPlatform;
  std::thread FReader;
  std::atomic<bool> FCancel{false};
  // Bumped whenever a read starts or is cancelled; a delivery of an older read
  // is dropped.
  std::uint64_t FReadGeneration = 0;
  // Posted deliveries hold a weak reference: none runs on a destroyed port.
  std::shared_ptr<TComPort*> FAlive;
};

}  // namespace verdalo
