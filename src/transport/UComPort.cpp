/*
 * Holds the platform-independent part of the serial port: parsing the settings line, helpers for
 * line codes, and the exchange cycle. Send writes a frame directly. StartReceive and WaitQuiet
 * each start one reader thread that calls a Platform function and posts its outcome to the
 * dispatcher. Every start or cancel bumps FReadGeneration, so a posted result from a stale
 * generation is dropped. The weak FAlive reference keeps posts from touching a destroyed port, and
 * CancelRead wakes and joins the reader before anything new begins.
 */
#include "transport/UComPort.h"

#include <cctype>
#include <stdexcept>

#include "transport/Text.h"

namespace verdalo {

namespace {

// Converts a field with ParseWholeNumber and otherwise throws std::invalid_argument quoting the
// text and naming the field, such as "'x' is not a valid baud rate".
int WholeNumber(const std::string& text, const char* field) {
  int value = 0;
  if (!ParseWholeNumber(text, value)) {
    throw std::invalid_argument("'" + text + "' is not a valid " + field);
  }
  return value;
}

}  // namespace

std::string SettingsField(const std::string& line, int k) {
  // The appended blank gives the last field a terminating blank, so the loop ends it like the
  // others. Example: "1 9600 8 N 1 500" with k 2 returns "9600" on the second pass, and with k 7
  // the seventh pass yields an empty field. With k of 0 or less the loop never runs and the result
  // is empty.
  std::string rest = TrimBlanks(line) + " ";
  std::string field;
  for (int i = 0; i < k; ++i) {
    const size_t blank = rest.find(' ');
    if (blank == std::string::npos) return {};
    field = TrimBlanks(rest.substr(0, blank));
    rest = TrimBlanks(rest.substr(blank + 1, 50)) + " ";
  }
  return field;
}

int ParityCode(const std::string& letter) {
  // An empty or unknown letter, N included, gives 0 (no parity).
  if (letter.empty()) return 0;
  switch (std::toupper(static_cast<unsigned char>(letter[0]))) {
    case 'O':
      return 1;
    case 'E':
      return 2;
    case 'M':
      return 3;
    case 'S':
      return 4;
    default:
      return 0;
  }
}

int CharTimeMs(int baud) {
  if (baud <= 0) return 1;
  // Eleven bit times in whole ms, rounded up: 9600 baud gives (11000 + 9599) / 9600 = 2, and 300
  // baud gives 37. A non-positive baud returns 1 before any division.
  const int ms = (11 * 1000 + baud - 1) / baud;
  return ms < 1 ? 1 : ms;
}

int StopBitsCode(int stopBits) {
  // Example: 3 gives 1 (one and a half), and 0 or a negative value gives 0, the same as 1.
  if (stopBits == 1) return 0;
  if (stopBits == 2) return 2;
  if (stopBits > 2) return 1;
  return 0;
}

// FAlive is the one strong owner of the pointer to this; reader threads and posted deliveries only
// hold weak copies of it.
TComPort::TComPort(std::string name, TRxEvent onRxData, TRxEvent onRxShort, IDispatcher& dispatcher)
    : FName(std::move(name)),
      FOnRxData(std::move(onRxData)),
      FOnRxShort(std::move(onRxShort)),
      FDispatcher(dispatcher),
      FAlive(std::make_shared<TComPort*>(this)) {
  // Without its wake-up pipe a read could not be cancelled: the port then
  // refuses to open (see Open) rather than risk a reader nobody can stop.
  if (!PlatformCreateWake()) FWakeFailed = true;
}

// The order matters. The reader is joined first, so no thread still polls the device or the pipe.
// FAlive is released next, so queued deliveries find the port gone. Then the device is closed, and
// the wake-up pipe is destroyed last.
TComPort::~TComPort() {
  CancelRead();
  FAlive.reset();
  PlatformClose();
  FHandle = -1;
  PlatformDestroyWake();
}

// Every field is parsed into locals before any member changes, so a throw on a later field leaves
// all earlier settings as they were.
void TComPort::SetSettings(const std::string& settings) {
  const std::string port = SettingsField(settings, 1);
  int portNumber = 0;
  std::string path;
  if (!port.empty() && port[0] == '/') {
    path = port;
  } else {
    portNumber = WholeNumber(port, "port number");
    // A port number n maps to /dev/ttyS(n-1), so 1 gives /dev/ttyS0. A number below 1 leaves the
    // path empty, which PlatformOpen reports as no such device.
    if (portNumber >= 1) path = "/dev/ttyS" + std::to_string(portNumber - 1);
  }
  const int baud = WholeNumber(SettingsField(settings, 2), "baud rate");
  const int dataBits = WholeNumber(SettingsField(settings, 3), "data bits");
  const std::string parity = SettingsField(settings, 4);
  const int stopBits = WholeNumber(SettingsField(settings, 5), "stop bits");
  const int timeout = WholeNumber(SettingsField(settings, 6), "read timeout");

  FPortNumber = portNumber;
  FDevicePath = path;
  FBaudRate = baud;
  FDataBits = dataBits;
  FParity = parity;
  FStopBits = stopBits;
  // Example: a timeout of 0 becomes 50, and 500 stays 500.
  FTimeout = timeout < kMinReadTimeoutMs ? kMinReadTimeoutMs : timeout;
}

void TComPort::Open() {
  // On a port that is already open this goes straight to re-applying the settings, so Open after
  // SetSettings changes the line without reopening the device.
  if (!IsOpen()) {
    FLastOpenError.clear();
    if (FWakeFailed) {
      FLastOpenError = "the port could not make its wake-up pipe";
      return;
    }
    if (!PlatformOpen()) {
      FHandle = -1;
      return;
    }
  }
  // Cleared on this path too, so that re-opening an already open port does not keep an older
  // error.
  FLastOpenError.clear();
  if (!PlatformApplySettings()) {
    // A line left at another speed, or with settings the device refused,
    // would only garble every frame: the open fails and says why.
    CancelRead();
    PlatformClose();
    FHandle = -1;
    return;
  }
  FLineNote = PlatformTuneLatency();
  // The callback runs only when the device differs from the one last told. Reopening the same
  // device refreshes LineNote but does not repeat the callback.
  if (!FLineNote.empty() && FNotedDevice != FDevicePath) {
    FNotedDevice = FDevicePath;
    if (FOnLineNote) FOnLineNote(*this, FLineNote);
  }
}

void TComPort::Close() {
  // Captured before CancelRead clears it, so the aborted event fires only when a read or quiet
  // wait was actually pending.
  const bool pending = FReadPending;
  CancelRead();
  PlatformClose();
  FHandle = -1;
  if (pending && FOnReadAborted) FOnReadAborted(*this);
}

void TComPort::Send(const Bytes& frame) {
  // The size check comes before the open check, so an oversized frame throws even on a closed
  // port.
  if (frame.size() > static_cast<size_t>(kMaxPortBytes)) {
    throw std::length_error("Frame of " + std::to_string(frame.size()) +
                            " bytes exceeds the port's limit of 4000 bytes");
  }
  if (!IsOpen()) return;
  PlatformWrite(frame);
}

void TComPort::StartReceive(int count) {
  if (!IsOpen()) throw std::runtime_error("Port not open");
  if (count > kMaxPortBytes) {
    throw std::length_error("Reply of " + std::to_string(count) +
                            " bytes exceeds the port's limit of 4000 bytes");
  }
  // A count of 0 or less keeps FExpectedCount: after a read of 12, StartReceive(0) reads 12 again.
  if (count > 0) FExpectedCount = count;
  CancelRead();

  FReadPending = true;
  const std::uint64_t generation = ++FReadGeneration;
  // The generation, count and timeout are copied into the thread, so it never reads members the
  // owning thread may change meanwhile.
  const int expected = FExpectedCount;
  const int timeout = FTimeout;
  std::weak_ptr<TComPort*> alive = FAlive;
  FReader = std::thread([this, generation, expected, timeout, alive]() {
    ReadResult result = PlatformRead(expected, timeout);
    // A cancelled read posts nothing, because the canceller has already bumped the generation and
    // is joining this thread.
    if (result.cancelled) return;
    // The port waits for this thread before it goes away, so FDispatcher is
    // still valid here; the posted delivery checks liveness on its own.
    FDispatcher.Post([alive, generation, r = std::move(result)]() {
      if (auto port = alive.lock()) (*port)->Deliver(generation, r);
    });
  });
}

void TComPort::Deliver(std::uint64_t generation, const ReadResult& result) {
  if (generation != FReadGeneration) return;  // cancelled after it was posted
  if (FReader.joinable()) FReader.join();     // it has posted: it is ending
  FReadPending = false;
  // Only a read that did not fail and got exactly FExpectedCount bytes counts as data. A timed-out
  // read passes on the bytes it got, and a failed one passes an empty buffer.
  if (!result.failed && result.data.size() == static_cast<size_t>(FExpectedCount)) {
    if (FOnRxData) FOnRxData(*this, result.data);
  } else {
    if (FOnRxShort) FOnRxShort(*this, result.failed ? Bytes{} : result.data);
  }
}

// On a closed port both purges return false without calling the platform.
bool TComPort::Purge() { return IsOpen() && PlatformPurge(); }

bool TComPort::PurgeInput() { return IsOpen() && PlatformPurgeInput(); }

void TComPort::WaitQuiet(int quietMs, int maxMs, std::function<void()> done) {
  if (!IsOpen()) {
    if (done) done();
    return;
  }
  // Any pending read is cancelled and this wait takes its place with a new generation, so
  // StartReceive and Close end it the same way they end a read.
  CancelRead();
  FReadPending = true;
  const std::uint64_t generation = ++FReadGeneration;
  std::weak_ptr<TComPort*> alive = FAlive;
  FReader = std::thread([this, generation, quietMs, maxMs, alive, done = std::move(done)]() {
    if (PlatformDrain(quietMs, maxMs)) return;  // cancelled
    FDispatcher.Post([alive, generation, done]() {
      auto port = alive.lock();
      if (!port) return;
      TComPort& self = **port;
      // A newer generation means a later start or cancel replaced this wait, so done is dropped.
      if (generation != self.FReadGeneration) return;
      if (self.FReader.joinable()) self.FReader.join();
      self.FReadPending = false;
      // Input that arrived between the end of the drain and this delivery on the owning thread is
      // discarded too.
      self.PurgeInput();
      if (done) done();
    });
  });
}

void TComPort::CancelRead() {
  // The generation is bumped even when no thread runs, so a delivery already posted is dropped.
  // When a thread runs, FCancel and a byte on the wake-up pipe end its poll. After the join, both
  // are reset for the next reader.
  FReadPending = false;
  ++FReadGeneration;
  if (!FReader.joinable()) return;
  FCancel = true;
  PlatformWake();
  FReader.join();
  FCancel = false;
  PlatformClearWake();
}

}  // namespace verdalo
