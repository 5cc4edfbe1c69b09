// POSIX half of the serial port: a terminal device in raw mode, no flow
// control, and a reader that polls the device and a wake-up pipe against one
// deadline counted from the start of the read.
#include "transport/UComPortPosix.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fstream>

#include "transport/UComPort.h"

namespace verdalo {

// Per-port platform state: the two ends of the wake-up pipe (-1 when absent) and the low-latency
// flags to restore at close.
struct TComPort::Platform {
  int wakeRead = -1;
  int wakeWrite = -1;
  LowLatencyState latency;
};

void TComPort::PlatformDeleter::operator()(Platform* p) const { delete p; }

namespace {

SerialDriver gSystemDriver;
// gDriver points at the system driver unless SetSerialDriver installed another; all driver calls
// go through CurrentSerialDriver.
SerialDriver* gDriver = &gSystemDriver;

std::string ErrnoText(int err) { return std::strerror(err); }

// Only the listed rates map to termios speed constants. Any other rate returns false and leaves
// speed unset, which PlatformApplySettings reports as an unsupported baud rate.
bool SpeedOf(int baud, speed_t& speed) {
  switch (baud) {
    case 300:
      speed = B300;
      return true;
    case 600:
      speed = B600;
      return true;
    case 1200:
      speed = B1200;
      return true;
    case 2400:
      speed = B2400;
      return true;
    case 4800:
      speed = B4800;
      return true;
    case 9600:
      speed = B9600;
      return true;
    case 19200:
      speed = B19200;
      return true;
    case 38400:
      speed = B38400;
      return true;
    case 57600:
      speed = B57600;
      return true;
    case 115200:
      speed = B115200;
      return true;
    case 230400:
      speed = B230400;
      return true;
    default:
      return false;
  }
}

}  // namespace

int SerialDriver::GetSerial(int fd, serial_struct* info) { return ::ioctl(fd, TIOCGSERIAL, info); }

int SerialDriver::SetSerial(int fd, const serial_struct* info) {
  return ::ioctl(fd, TIOCSSERIAL, info);
}

int SerialDriver::LatencyTimerMs(const std::string& devicePath) {
  const std::string path = LatencyTimerPath(devicePath);
  if (path.empty()) return -1;
  std::ifstream in(path);
  int ms = -1;
  // Returns -1 when there is no path, the file cannot be read, or it holds a negative number.
  if (!(in >> ms) || ms < 0) return -1;
  return ms;
}

// A null driver restores the system one, so a test can undo its own substitution.
void SetSerialDriver(SerialDriver* driver) { gDriver = driver ? driver : &gSystemDriver; }

SerialDriver& CurrentSerialDriver() { return *gDriver; }

std::string LatencyTimerPath(const std::string& devicePath) {
  char real[PATH_MAX];
  // realpath follows symbolic links, so the last component is the tty's real name; a path that
  // does not resolve gives an empty string.
  if (::realpath(devicePath.c_str(), real) == nullptr) return {};
  const std::string device = real;
  const auto slash = device.rfind('/');
  const std::string name = slash == std::string::npos ? device : device.substr(slash + 1);
  if (name.empty()) return {};
  return "/sys/class/tty/" + name + "/device/latency_timer";
}

std::string EnableLowLatency(SerialDriver& driver, int fd, const std::string& devicePath,
                             LowLatencyState* state) {
  // A second call does nothing once the flag is set, so saved keeps the flags found before the
  // first change.
  if (state->set) return {};
  serial_struct info{};
  int err = 0;
  if (driver.GetSerial(fd, &info) == 0) {
    if ((info.flags & ASYNC_LOW_LATENCY) != 0) return {};  // already low
    serial_struct low = info;
    low.flags |= ASYNC_LOW_LATENCY;
    // The original flags are stored only when the change succeeds, so RestoreLowLatency writes
    // back exactly what was there.
    if (driver.SetSerial(fd, &low) == 0) {
      state->set = true;
      state->saved = info;
      return {};
    }
  }
  // errno here comes from whichever of GetSerial or SetSerial failed.
  err = errno;
  std::string note = devicePath + ": low-latency mode not available (" + ErrnoText(err) + ")";
  const int timer = driver.LatencyTimerMs(devicePath);
  // Example: a timer of 16 adds its value plus the pointer to the docs page, a timer of 1 only
  // reports the value, and -1 adds nothing.
  if (timer >= 0) {
    note += "; the adapter's latency timer is " + std::to_string(timer) +
            " ms, which each reply may wait in the adapter";
    if (timer > 1) note += std::string(": lower it to 1 ms as ") + kLatencyDocPage + " shows";
  }
  return note;
}

void RestoreLowLatency(SerialDriver& driver, int fd, LowLatencyState* state) {
  // Only flags this port changed are written back. The SetSerial result is not checked, and set is
  // cleared either way.
  if (!state->set) return;
  driver.SetSerial(fd, &state->saved);
  state->set = false;
}

bool TComPort::PlatformCreateWake() {
  // The constructor calls this first, so this is also where the platform state is created.
  if (!FPlatform) FPlatform.reset(new Platform);
  int fds[2];
  // Non-blocking ends keep PlatformWake from blocking on a full pipe and let PlatformClearWake
  // stop once the pipe is empty.
  if (::pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  FPlatform->wakeRead = fds[0];
  FPlatform->wakeWrite = fds[1];
  return true;
}

void TComPort::PlatformDestroyWake() {
  if (!FPlatform) return;
  if (FPlatform->wakeRead >= 0) ::close(FPlatform->wakeRead);
  if (FPlatform->wakeWrite >= 0) ::close(FPlatform->wakeWrite);
  FPlatform->wakeRead = FPlatform->wakeWrite = -1;
}

void TComPort::PlatformWake() {
  if (!FPlatform || FPlatform->wakeWrite < 0) return;
  const char b = 1;
  // One byte is enough to make the reader's poll report the pipe.
  [[maybe_unused]] ssize_t n = ::write(FPlatform->wakeWrite, &b, 1);
}

void TComPort::PlatformClearWake() {
  if (!FPlatform || FPlatform->wakeRead < 0) return;
  char buf[16];
  // Empties the pipe so the next reader's poll does not see an old wake-up at once.
  while (::read(FPlatform->wakeRead, buf, sizeof buf) > 0) {
  }
}

std::string TComPort::PlatformTuneLatency() {
  // There is nothing to tune until the device is open.
  if (!FPlatform || FHandle < 0) return {};
  return EnableLowLatency(CurrentSerialDriver(), FHandle, FDevicePath, &FPlatform->latency);
}

bool TComPort::PlatformOpen() {
  // An empty path comes from a port number below 1 in SetSettings.
  if (FDevicePath.empty()) {
    FLastOpenError = "no such device (port number " + std::to_string(FPortNumber) + ")";
    return false;
  }
  // O_NOCTTY keeps the device from becoming the process's controlling terminal. O_NONBLOCK keeps
  // the open from waiting on the modem lines; it is cleared again below.
  const int fd = ::open(FDevicePath.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    FLastOpenError = FDevicePath + ": " + ErrnoText(err);
    if (err == EACCES || err == EPERM) {
      FLastOpenError += " (the user needs membership of the dialout group)";
    }
    return false;
  }
  // Frames must never end up in an ordinary file named by mistake.
  if (!::isatty(fd)) {
    FLastOpenError = FDevicePath + ": " + ErrnoText(ENOTTY);
    ::close(fd);
    return false;
  }
  // Not shared: a device another program holds is busy, and so is ours to it.
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    FLastOpenError = FDevicePath + ": " + ErrnoText(EBUSY);
    ::close(fd);
    return false;
  }
  ::ioctl(fd, TIOCEXCL);
  // Writes are synchronous; reads never block (VMIN = VTIME = 0 below) and
  // are paced by poll.
  const int flags = ::fcntl(fd, F_GETFL);
  // Only O_NONBLOCK is cleared and the other status flags are kept. If F_GETFL fails, the
  // descriptor stays non-blocking.
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  FHandle = fd;
  return true;
}

bool MakeLineSettings(termios& tio, int baud, int dataBits, const std::string& parity,
                      int stopBits) {
  ::cfmakeraw(&tio);
  tio.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK | ISTRIP);
  // The flags are cleared before being set, so the result does not depend on what tcgetattr
  // returned.
  tio.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CSTOPB | CRTSCTS | CMSPAR);
  tio.c_cflag |= CLOCAL | CREAD;
  switch (dataBits) {
    case 5:
      tio.c_cflag |= CS5;
      break;
    case 6:
      tio.c_cflag |= CS6;
      break;
    case 7:
      tio.c_cflag |= CS7;
      break;
    default:
      tio.c_cflag |= CS8;
      break;
  }
  switch (ParityCode(parity)) {
    case 1:
      tio.c_cflag |= PARENB | PARODD;
      break;
    case 2:
      tio.c_cflag |= PARENB;
      break;
    case 3:
      tio.c_cflag |= PARENB | CMSPAR | PARODD;
      break;  // mark
    case 4:
      tio.c_cflag |= PARENB | CMSPAR;
      break;  // space
    default:
      break;
  }
  // A terminal device knows one or two stop bits only: one and a half
  // becomes two, which every receiver set to one or one and a half accepts.
  if (StopBitsCode(stopBits) != 0) tio.c_cflag |= CSTOPB;
  // With VMIN and VTIME at 0, read returns whatever is buffered, possibly nothing, so all waiting
  // is done by poll in PlatformRead and PlatformDrain.
  tio.c_cc[VMIN] = 0;
  tio.c_cc[VTIME] = 0;
  speed_t speed;
  // The speed is checked last. On false the other flags in tio are already changed, but
  // PlatformApplySettings then skips tcsetattr, so the device keeps its old settings.
  if (!SpeedOf(baud, speed)) return false;
  ::cfsetispeed(&tio, speed);
  ::cfsetospeed(&tio, speed);
  return true;
}

bool TComPort::PlatformApplySettings() {
  termios tio{};
  // Starts from the device's current attributes, so fields that MakeLineSettings does not touch
  // keep their values. Each failure sets FLastOpenError for Open to report.
  if (::tcgetattr(FHandle, &tio) != 0) {
    FLastOpenError = FDevicePath + ": " + ErrnoText(errno);
    return false;
  }
  if (!MakeLineSettings(tio, FBaudRate, FDataBits, FParity, FStopBits)) {
    FLastOpenError = FDevicePath + ": unsupported baud rate " + std::to_string(FBaudRate);
    return false;
  }
  // TCSANOW applies the change at once, without waiting for pending output.
  if (::tcsetattr(FHandle, TCSANOW, &tio) != 0) {
    FLastOpenError = FDevicePath + ": " + ErrnoText(errno);
    return false;
  }
  return true;
}

void TComPort::PlatformClose() {
  if (FHandle < 0) return;
  // The driver's flags are the device's: as they were before us.
  if (FPlatform) RestoreLowLatency(CurrentSerialDriver(), FHandle, &FPlatform->latency);
  // The exclusive mode belongs to the device, not to this descriptor.
  ::ioctl(FHandle, TIOCNXCL);
  ::close(FHandle);  // also drops the lock
}

// Both flushes need an open handle; Purge and PurgeInput check IsOpen first.
bool TComPort::PlatformPurge() { return ::tcflush(FHandle, TCIOFLUSH) == 0; }

bool TComPort::PlatformPurgeInput() { return ::tcflush(FHandle, TCIFLUSH) == 0; }

bool TComPort::PlatformDrain(int quietMs, int maxMs) {
  using Clock = std::chrono::steady_clock;
  // A non-positive maxMs puts the deadline at now, so the first pass returns false.
  const auto deadline = Clock::now() + std::chrono::milliseconds(maxMs > 0 ? maxMs : 0);
  char sink[256];
  while (true) {
    if (FCancel) return true;
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0) return false;
    // Each poll waits the shorter of the time left and quietMs. Example: with quietMs 100 and 250
    // ms left it polls for 100, and silence means quiet long enough. With 40 ms left it polls for
    // 40, and silence only loops back to the deadline check.
    const int wait = static_cast<int>(left < quietMs ? left : quietMs);
    pollfd fds[2] = {{FHandle, POLLIN, 0}, {FPlatform->wakeRead, POLLIN, 0}};
    const int ready = ::poll(fds, 2, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (ready == 0) {
      if (wait >= quietMs) return false;  // quiet for long enough
      continue;                           // the deadline ends it above
    }
    // Any event on the wake pipe means a cancel, and it is checked before reading, so a cancel
    // wins over incoming data.
    if (fds[1].revents != 0 || FCancel) return true;
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(FHandle, sink, sizeof sink);
      // The data is thrown away and the quiet period starts over on the next poll.
      if (n > 0 || (n < 0 && (errno == EINTR || errno == EAGAIN))) continue;
    }
    // An error or hang-up ends the drain as not cancelled, so the delivery still purges input and
    // runs done.
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) return false;
  }
}

void TComPort::PlatformWrite(const Bytes& frame) {
  size_t done = 0;
  while (done < frame.size()) {
    // Loops because write may accept fewer bytes than asked; EINTR retries from the same offset.
    const ssize_t n = ::write(FHandle, frame.data() + done, frame.size() - done);
    if (n < 0) {
      if (errno == EINTR) continue;
      return;  // a failed write shows up as a missing reply
    }
    done += static_cast<size_t>(n);
  }
}

TComPort::ReadResult TComPort::PlatformRead(int count, int timeoutMs) {
  using Clock = std::chrono::steady_clock;
  ReadResult result;
  // The buffer is sized to count up front and each read fills its tail. It is shrunk to the bytes
  // received at the end.
  result.data.resize(static_cast<size_t>(count));
  size_t got = 0;
  // A timeout of 0 or less sets no total limit: the read then ends on the
  // expected count, a failure or Close.
  const bool limited = timeoutMs > 0;
  // The deadline is fixed once at the start, so the timeout bounds the whole read and not each
  // chunk.
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (got < static_cast<size_t>(count)) {
    if (FCancel) {
      result.cancelled = true;
      return result;
    }
    // A wait of -1 makes poll wait without limit when there is no total timeout.
    int wait = -1;
    if (limited) {
      const auto left =
          std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) break;
      wait = static_cast<int>(left);
    }
    const int wake = FPlatform ? FPlatform->wakeRead : -1;
    pollfd fds[2] = {{FHandle, POLLIN, 0}, {wake, POLLIN, 0}};
    // Without a wake pipe only the device is polled.
    const int ready = ::poll(fds, wake >= 0 ? 2 : 1, wait);
    if (ready < 0) {
      if (errno == EINTR) continue;
      result.failed = true;
      break;
    }
    if (ready == 0) continue;  // the deadline check above ends the read
    if (fds[1].revents != 0 || FCancel) {
      result.cancelled = true;
      return result;
    }
    if (fds[0].revents & POLLIN) {
      // Reads at most the bytes still missing, so bytes beyond the expected count stay in the
      // driver.
      const ssize_t n = ::read(FHandle, result.data.data() + got, count - got);
      if (n > 0) {
        got += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
      // Zero bytes without a hang-up counts as no data yet and is retried; with POLLHUP it fails
      // the read.
      if (n == 0 && (fds[0].revents & POLLHUP) == 0) continue;
      result.failed = true;
      break;
    }
    // An error, hang-up or invalid descriptor without readable data fails the read, and Deliver
    // then passes an empty buffer to the short-reply callback.
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      result.failed = true;
      break;
    }
  }
  // A read that timed out keeps the bytes it got, and Deliver passes them on as a short reply.
  result.data.resize(got);
  return result;
}

}  // namespace verdalo
