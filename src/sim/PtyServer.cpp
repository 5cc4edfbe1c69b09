/*
 * Serves the simulator's serial line on a pseudo-terminal. Start opens and configures the pty and
 * a self-pipe, then runs Serve on its own thread. Serve polls the master and the pipe, feeds the
 * bytes to the FrameReader and hands out each frame that is complete or closed by kFrameGapMs of
 * silence. Stop writes one byte into the pipe, which wakes any poll in Serve, Wait, WaitUntil or
 * Send, then joins the thread and closes every descriptor. Handlers run on the serving thread, and
 * Send and the waits are called from there.
 */
#include "sim/PtyServer.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace verdalo::sim {

namespace {

// Quiet time after which a partial frame is given up.
constexpr int kFrameGapMs = 100;

std::int64_t MsSince(PtyServer::Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(PtyServer::Clock::now() - t).count();
}

}  // namespace

PtyServer::~PtyServer() { Stop(); }

bool PtyServer::Start(Handlers handlers, std::string* error) {
  if (thread_.joinable()) return true;
  // Every failure closes what was opened so far, leaving all four descriptors at -1, so Start can
  // be tried again.
  auto fail = [&](const char* what) {
    if (error) *error = std::string(what) + ": " + std::strerror(errno);
    CloseAll();
    return false;
  };
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) return fail("posix_openpt");
  if (::grantpt(master_) != 0) return fail("grantpt");
  if (::unlockpt(master_) != 0) return fail("unlockpt");
  char name[128];
  if (::ptsname_r(master_, name, sizeof name) != 0) return fail("ptsname");
  // Held open for the whole run, so the master never sees a hang-up when
  // the suite closes and reopens the terminal between conversations.
  slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) return fail("open pty slave");
  termios tio{};
  if (::tcgetattr(slave_, &tio) != 0) return fail("tcgetattr");
  ::cfmakeraw(&tio);
  // cfmakeraw does not set these, so the line ignores modem control and receives.
  tio.c_cflag |= CLOCAL | CREAD;
  if (::tcsetattr(slave_, TCSANOW, &tio) != 0) return fail("tcsetattr");
  int pipeFds[2];
  // The wake-up channel: Stop writes to it and every poll below watches its read end.
  // Non-blocking, so that write never stalls Stop.
  if (::pipe2(pipeFds, O_CLOEXEC | O_NONBLOCK) != 0) return fail("pipe");
  wakeRead_ = pipeFds[0];
  wakeWrite_ = pipeFds[1];
  // Non-blocking master: a read after poll cannot hang, and Send waits for POLLOUT on EAGAIN
  // instead of blocking.
  const int flags = ::fcntl(master_, F_GETFL);
  ::fcntl(master_, F_SETFL, flags | O_NONBLOCK);
  {
    std::lock_guard<std::mutex> lock(pathMu_);
    slavePath_ = name;
  }
  handlers_ = std::move(handlers);
  // Cleared so a server that was stopped can serve again.
  stopping_ = false;
  thread_ = std::thread([this] { Serve(); });
  return true;
}

void PtyServer::Stop() {
  if (thread_.joinable()) {
    stopping_ = true;
    const char wake = 1;
    // The byte's value does not matter. Nothing ever drains the pipe, so from then on every poll
    // on wakeRead_ reports at once.
    [[maybe_unused]] const ssize_t n = ::write(wakeWrite_, &wake, 1);
    thread_.join();
  }
  CloseAll();
  std::lock_guard<std::mutex> lock(pathMu_);
  slavePath_.clear();
}

std::string PtyServer::SlavePath() const {
  std::lock_guard<std::mutex> lock(pathMu_);
  return slavePath_;
}

// Each descriptor goes back to -1, so a second Stop or the destructor closes nothing twice.
void PtyServer::CloseAll() {
  for (int* fd : {&master_, &slave_, &wakeRead_, &wakeWrite_}) {
    if (*fd >= 0) ::close(*fd);
    *fd = -1;
  }
}

bool PtyServer::Wait(int ms) {
  if (stopping_.load()) return true;
  pollfd p{wakeRead_, POLLIN, 0};
  const int r = ::poll(&p, 1, ms);
  return r > 0 || stopping_.load();
}

bool PtyServer::WaitUntil(Clock::time_point when) {
  // To the microsecond: at high rates a frame lasts less than a millisecond.
  const auto left = std::chrono::ceil<std::chrono::microseconds>(when - Clock::now()).count();
  // A deadline already past returns at once: false unless stopping.
  if (left <= 0 || stopping_.load()) return stopping_.load();
  pollfd p{wakeRead_, POLLIN, 0};
  // Microseconds split for ppoll: 1500 gives 0 s and 1 500 000 ns.
  const timespec ts{static_cast<time_t>(left / 1000000), static_cast<long>(left % 1000000) * 1000};
  const int r = ::ppoll(&p, 1, &ts, nullptr);
  return r > 0 || stopping_.load();
}

void PtyServer::Serve() {
  FrameReader reader;
  Clock::time_point lastByte = Clock::now();
  Clock::time_point frameHeard = lastByte;  // first bytes of the frame in the reader
  std::uint8_t buffer[512];
  while (!stopping_.load()) {
    // Runs before every poll, so the reader knows whom the unit answers before new bytes are fed.
    handlers_.target(reader);
    int timeout = -1;
    // With a partial frame pending, poll waits only for what remains of the gap (30 ms after the
    // last byte it waits 70 ms). With nothing pending it waits for bytes without limit.
    if (reader.Pending() > 0)
      timeout = static_cast<int>(std::max<std::int64_t>(0, kFrameGapMs - MsSince(lastByte)));
    pollfd fds[2] = {{master_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
    const int r = ::poll(fds, 2, timeout);
    if (r < 0 && errno != EINTR) break;
    if (fds[1].revents != 0 || stopping_.load()) break;
    if (fds[0].revents & POLLIN) {
      const ssize_t n = ::read(master_, buffer, sizeof buffer);
      if (n > 0) {
        lastByte = Clock::now();
        // Set only when the reader was empty, so it marks a frame's first bytes, not its latest.
        if (reader.Pending() == 0) frameHeard = lastByte;
        reader.Feed(buffer, static_cast<std::size_t>(n));
      } else if (n < 0 && errno != EAGAIN && errno != EINTR) {
        // The other side went away for a moment; wait without spinning.
        if (Wait(20)) break;
      }
    } else if (fds[0].revents & (POLLHUP | POLLERR)) {
      if (Wait(20)) break;
    }
    // Tells Next that the pending bytes have been quiet for the whole gap.
    const bool gapExpired = reader.Pending() > 0 && MsSince(lastByte) >= kFrameGapMs;
    while (auto frame = reader.Next(gapExpired)) {
      handlers_.frame(*frame, frameHeard);
      // Stop was asked during the handler; it does the joining and closing itself.
      if (stopping_.load()) return;
      // What is left in the reader came with the last read.
      frameHeard = lastByte;
      handlers_.target(reader);
    }
  }
}

// Writes until all bytes are out, waiting up to 100 ms a round for room when the pty is full. It
// returns quietly on the wake byte or any other write error, so a reply can be cut short.
void PtyServer::Send(const Bytes& bytes) {
  std::size_t sent = 0;
  while (sent < bytes.size() && !stopping_.load()) {
    const ssize_t n = ::write(master_, bytes.data() + sent, bytes.size() - sent);
    if (n > 0) {
      sent += static_cast<std::size_t>(n);
    } else if (n < 0 && (errno == EAGAIN || errno == EINTR)) {
      pollfd fds[2] = {{master_, POLLOUT, 0}, {wakeRead_, POLLIN, 0}};
      ::poll(fds, 2, 100);
      if (fds[1].revents != 0) return;
    } else {
      return;
    }
  }
}

}  // namespace verdalo::sim
