// The serial port over a pseudo-terminal: what one exchange delivers, how the
// line is set up, and that a pending read never outlives the port.
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

#include "transport/Dispatchers.h"
#include "transport/PtyPair.h"
#include "transport/UComPort.h"
#include "transport/UComPortPosix.h"

namespace verdalo {
namespace {

using testing::PtyPair;
using testing::Responder;
using namespace std::chrono_literals;

// One recorded callback: complete is true when the first callback given to the port ran and false
// when the second ran, and data is the bytes it was handed.
struct Delivery {
  bool complete = false;
  Bytes data;
  // The default is evaluated when a callback builds the Delivery, so it holds the id of the thread
  // that ran that callback, not the fixture's.
  std::thread::id thread = std::this_thread::get_id();  // where the callback ran
};

// Members are destroyed in reverse order, so port_ goes first, before the dispatcher and the
// vector its callbacks use, and the pseudo-terminal goes last.
class PortFixture : public ::testing::Test {
 protected:
  // Each call replaces any earlier port, destroying it first. The first lambda records complete
  // deliveries and the second short ones.
  void MakePort(int timeoutMs) {
    port_.emplace(
        "test",
        [this](TComPort&, const Bytes& d) {
          deliveries_.push_back({true, d});
        },
        [this](TComPort&, const Bytes& d) {
          deliveries_.push_back({false, d});
        },
        dispatcher_);
    // The settings are one space-separated line: device path, baud rate, data bits, parity, stop
    // bits, read timeout in milliseconds. For example, timeoutMs 150 gives "<slave path> 9600 8 N
    // 1 150".
    port_->SetSettings(pty_.SlavePath() + " 9600 8 N 1 " + std::to_string(timeoutMs));
  }
  bool WaitDeliveries(size_t n) {
    // Runs dispatcher work on this thread until n deliveries are recorded, giving up after 2 s of
    // real time.
    return dispatcher_.RunUntil([&] { return deliveries_.size() >= n; }, 2000ms);
  }
  // Nothing further arrives within a short real wait.
  bool NoMoreDeliveries() {
    const size_t before = deliveries_.size();
    // Posted work is run only if some arrives within the wait, so a second delivery would raise
    // the count and make this false.
    if (dispatcher_.WaitForPosted(150ms)) dispatcher_.RunPending();
    return deliveries_.size() == before;
  }

  PtyPair pty_;
  ManualDispatcher dispatcher_;
  std::vector<Delivery> deliveries_;
  // Held in an optional so a test can destroy the port at a chosen moment and build a fresh one in
  // the next case.
  std::optional<TComPort> port_;
};

// kRequest is what the port sends; the responder is built with its size, 8, as the request length.
// kEight is an 8-byte answer that matches StartReceive(8).
const Bytes kRequest{0x00, 0x00, 0x03, 0x00, 0x50, 0x02, 0xBD, 0x9E};
const Bytes kEight{0x00, 0x00, 0x04, 0x00, 0x50, 0x02, 0x12, 0x34};

TEST_F(PortFixture, ExchangeOutcomesEachDeliverExactlyOneCallback) {
  struct Case {
    const char* name;
    int timeoutMs;
    std::vector<Responder::Chunk> answer;
    bool complete;
    Bytes expected;
  };
  std::vector<Responder::Chunk> trickle;
  // Eight one-byte chunks, each 10 ms after the last, about 80 ms in all, which stays inside the
  // 300 ms timeout.
  for (Byte b : kEight) trickle.push_back({10, Bytes{b}});
  const Case cases[] = {
      {"complete reply", 300, {{0, kEight}}, true, kEight},
      {"five of eight, then silence",
       150,
       {{0, Bytes(kEight.begin(), kEight.begin() + 5)}},
       false,
       Bytes(kEight.begin(), kEight.begin() + 5)},
      {"silence", 100, {}, false, {}},
      {"one byte at a time within the timeout", 300, trickle, true, kEight},
      {"more than expected: only the expected count",
       300,
       {{0, kEight}, {0, Bytes{0x99}}},
       true,
       kEight},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    deliveries_.clear();
    MakePort(c.timeoutMs);
    // The answer ignores the request and returns the case's chunks. The responder lives only for
    // this iteration and ends after the reset below.
    Responder unit(pty_.Master(), kRequest.size(), [&](const Bytes&) { return c.answer; });
    port_->Open();
    ASSERT_TRUE(port_->IsOpen()) << port_->LastOpenError();
    port_->Purge();
    const auto started = std::chrono::steady_clock::now();
    port_->Send(kRequest);
    port_->StartReceive(8);
    // Exactly one callback is required: the first must arrive in time, and none may follow within
    // the short wait.
    ASSERT_TRUE(WaitDeliveries(1));
    const auto took = std::chrono::steady_clock::now() - started;
    EXPECT_TRUE(NoMoreDeliveries());
    ASSERT_EQ(deliveries_.size(), 1u);
    EXPECT_EQ(deliveries_[0].complete, c.complete);
    EXPECT_EQ(deliveries_[0].data, c.expected);
    // On the dispatcher's thread (here the test's), never on the reader's.
    EXPECT_EQ(deliveries_[0].thread, std::this_thread::get_id());
    if (!c.complete) {
      // A short delivery must not come before the read timeout has run out. The 5 ms allows for
      // clock granularity, so a 150 ms case needs at least 145 ms.
      EXPECT_GE(took, std::chrono::milliseconds(c.timeoutMs - 5));
    }
    // The unit saw exactly one 8-byte request, and it matches what was sent.
    ASSERT_EQ(unit.Requests().size(), 1u);
    EXPECT_EQ(unit.Requests()[0], kRequest);
    // The port is destroyed before the responder and before the next case's MakePort, so no two
    // ports hold the slave side at once.
    port_.reset();
  }
}

TEST_F(PortFixture, ZeroCountReusesThePreviousCount) {
  MakePort(300);
  Responder unit(pty_.Master(), kRequest.size(), [&](const Bytes&) {
    return std::vector<Responder::Chunk>{{0, kEight}};
  });
  port_->Open();
  port_->Send(kRequest);
  port_->StartReceive(8);
  ASSERT_TRUE(WaitDeliveries(1));
  port_->Send(kRequest);
  // A count of 0 keeps the count from the previous read, so the second reply is still delivered
  // complete at 8 bytes.
  port_->StartReceive(0);
  ASSERT_TRUE(WaitDeliveries(2));
  EXPECT_EQ(port_->ExpectedCount(), 8);
  EXPECT_TRUE(deliveries_[1].complete);
  EXPECT_EQ(deliveries_[1].data, kEight);
}

TEST_F(PortFixture, ClosedPortRefusesToReceiveAndStartsNothing) {
  MakePort(100);
  try {
    // The port was never opened. The call must throw with exactly this message, and nothing may be
    // posted afterwards.
    port_->StartReceive(8);
    FAIL() << "no exception";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Port not open");
  }
  EXPECT_FALSE(dispatcher_.WaitForPosted(150ms));
}

TEST_F(PortFixture, RequestsAboveTheLimitAreRefusedNotCut) {
  MakePort(100);
  port_->Open();
  ASSERT_TRUE(port_->IsOpen());
  // 4001 lies above the port's limit. Both receiving and sending throw length_error instead of
  // working on a shortened size.
  EXPECT_THROW(port_->StartReceive(4001), std::length_error);
  EXPECT_THROW(port_->Send(Bytes(4001, 0x55)), std::length_error);
  EXPECT_FALSE(dispatcher_.WaitForPosted(150ms));
}

TEST_F(PortFixture, PendingReadEndsSilentlyOnCloseAndOnDestruction) {
  for (bool destroy : {false, true}) {
    SCOPED_TRACE(destroy ? "destroyed" : "closed");
    deliveries_.clear();
    // With a 10 s read timeout, only cancellation can end the read within the 5 s bound checked
    // below.
    MakePort(10000);
    port_->Open();
    port_->StartReceive(8);
    const auto started = std::chrono::steady_clock::now();
    if (destroy) {
      port_.reset();
    } else {
      port_->Close();
      EXPECT_FALSE(port_->IsOpen());
    }
    // Cancelled, not waited out.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 5s);
    // Anything posted before the close or destruction is run here, and it must not reach a
    // callback.
    dispatcher_.RunPending();
    EXPECT_TRUE(NoMoreDeliveries());
    EXPECT_TRUE(deliveries_.empty());
    port_.reset();
  }
}

TEST_F(PortFixture, ResultPostedButNotYetRunIsDroppedWhenThePortGoes) {
  MakePort(100);
  port_->Open();
  port_->StartReceive(8);  // silence: a short delivery gets posted
  // Waits for the short delivery to be posted, without running it, so it is still queued when the
  // port is destroyed.
  ASSERT_TRUE(dispatcher_.WaitForPosted(2s));
  port_.reset();
  // The queued work runs after its port is gone and must leave deliveries_ untouched.
  dispatcher_.RunPending();
  EXPECT_TRUE(deliveries_.empty());
}

// One settings text with the terminal flags it must produce.
struct LineCase {
  const char* settings;
  speed_t speed;
  tcflag_t size;
  tcflag_t parity;  // PARENB | PARODD | CMSPAR bits expected
  bool twoStop;
};
// Parity letters may be lowercase. M is mark and S is space, both through CMSPAR. Stop bits 15
// mean one and a half, set as two. An unknown parity letter X falls back to none, 9 data bits to
// 8, and 0 stop bits to one.
const LineCase kLineCases[] = {
    {"9600 8 N 1", B9600, CS8, 0, false},
    {"19200 7 E 2", B19200, CS7, PARENB, true},
    {"1200 8 o 1", B1200, CS8, PARENB | PARODD, false},
    {"115200 8 M 1", B115200, CS8, PARENB | PARODD | CMSPAR, false},
    {"4800 7 s 15", B4800, CS7, PARENB | CMSPAR, true},  // one and a half -> two
    {"57600 8 X 1", B57600, CS8, 0, false},
    {"300 9 N 0", B300, CS8, 0, false},
};

// Raw line: no hardware or software flow control, receiver enabled with modem lines ignored, no
// canonical input, echo or signal characters, and no output processing.
void ExpectRawWithoutFlowControl(const termios& tio) {
  EXPECT_EQ(tio.c_cflag & CRTSCTS, 0u);
  EXPECT_EQ(tio.c_iflag & (IXON | IXOFF), 0u);
  EXPECT_EQ(tio.c_cflag & (CLOCAL | CREAD), static_cast<tcflag_t>(CLOCAL | CREAD));
  EXPECT_EQ(tio.c_lflag & (ICANON | ECHO | ISIG), 0u);
  EXPECT_EQ(tio.c_oflag & OPOST, 0u);
}

TEST(LineSettings, EachFieldMapsToTheTerminalFlags) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.settings);
    ManualDispatcher d;
    TComPort port("p", nullptr, nullptr, d);
    // The device path is never opened here. Only the parsed fields are used.
    port.SetSettings(std::string("/dev/null ") + c.settings + " 500");
    termios tio{};
    // Leftover flags that MakeLineSettings must clear or replace.
    tio.c_cflag = CRTSCTS | CS5 | PARENB;  // leftovers of another program
    tio.c_iflag = IXON | IXOFF;
    tio.c_lflag = ICANON | ECHO;
    ASSERT_TRUE(
        MakeLineSettings(tio, port.BaudRate(), port.DataBits(), port.Parity(), port.StopBits()));
    EXPECT_EQ(::cfgetospeed(&tio), c.speed);
    EXPECT_EQ(::cfgetispeed(&tio), c.speed);
    EXPECT_EQ(tio.c_cflag & CSIZE, c.size);
    EXPECT_EQ(tio.c_cflag & (PARENB | PARODD | CMSPAR), c.parity);
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStop);
    ExpectRawWithoutFlowControl(tio);
  }
  termios tio{};
  // A baud rate with no matching speed constant makes MakeLineSettings return false.
  EXPECT_FALSE(MakeLineSettings(tio, 12345, 8, "N", 1));
}

// A pseudo-terminal keeps 8 data bits and drops the parity enable, so only
// the rest is read back from the device itself.
TEST_F(PortFixture, LineSettingsReachTheDevice) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.settings);
    MakePort(100);
    port_->SetSettings(pty_.SlavePath() + " " + c.settings + " 500");
    port_->Open();
    ASSERT_TRUE(port_->IsOpen()) << port_->LastOpenError();
    termios tio{};
    // Reads back through the slave descriptor that PtyPair keeps open alongside the port's.
    ASSERT_EQ(::tcgetattr(pty_.Slave(), &tio), 0);
    EXPECT_EQ(::cfgetospeed(&tio), c.speed);
    // PARENB is masked out of the comparison, leaving only the odd and mark/space bits.
    EXPECT_EQ(tio.c_cflag & (PARODD | CMSPAR), c.parity & (PARODD | CMSPAR));
    EXPECT_EQ((tio.c_cflag & CSTOPB) != 0, c.twoStop);
    ExpectRawWithoutFlowControl(tio);
    port_.reset();
  }
}

TEST_F(PortFixture, OpenOnAnOpenPortReappliesTheSettings) {
  MakePort(100);
  port_->Open();
  port_->SetSettings(pty_.SlavePath() + " 19200 8 E 1 100");
  // A second Open on an open port applies the new settings to the device; the stop-bit and speed
  // checks show each change took effect.
  port_->Open();
  EXPECT_TRUE(port_->IsOpen());
  termios tio{};
  ASSERT_EQ(::tcgetattr(pty_.Slave(), &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B19200));
  EXPECT_EQ(tio.c_cflag & CSTOPB, 0u);
  port_->SetSettings(pty_.SlavePath() + " 4800 8 E 2 100");
  port_->Open();
  ASSERT_EQ(::tcgetattr(pty_.Slave(), &tio), 0);
  EXPECT_EQ(::cfgetospeed(&tio), static_cast<speed_t>(B4800));
  EXPECT_NE(tio.c_cflag & CSTOPB, 0u);
}

TEST_F(PortFixture, FailedOpenIsSilentButSaysWhy) {
  MakePort(100);
  port_->Open();
  ASSERT_TRUE(port_->IsOpen());

  TComPort second("second", nullptr, nullptr, dispatcher_);
  second.SetSettings(pty_.SlavePath() + " 9600 8 N 1 100");
  // Open does not throw on failure. IsOpen stays false and LastOpenError holds the reason, here
  // one containing "busy" while the first port holds the device.
  second.Open();
  EXPECT_FALSE(second.IsOpen());
  EXPECT_NE(second.LastOpenError().find("busy"), std::string::npos) << second.LastOpenError();

  // Closing frees the device for the other one.
  port_->Close();
  second.Open();
  EXPECT_TRUE(second.IsOpen()) << second.LastOpenError();

  TComPort missing("missing", nullptr, nullptr, dispatcher_);
  missing.SetSettings("/dev/no-such-serial-device 9600 8 N 1 100");
  missing.Open();
  EXPECT_FALSE(missing.IsOpen());
  // The reason includes the system's error text for a missing path.
  EXPECT_NE(missing.LastOpenError().find("No such file"), std::string::npos);

  // An ordinary file is never written to as if it were a line.
  const auto file = std::filesystem::temp_directory_path() / "verdalo-not-a-line.txt";
  // The temporary stream closes at the end of the statement, so the file exists with its content
  // before Open.
  std::ofstream(file) << "keep";
  TComPort plain("plain", nullptr, nullptr, dispatcher_);
  plain.SetSettings(file.string() + " 9600 8 N 1 100");
  plain.Open();
  EXPECT_FALSE(plain.IsOpen());
  EXPECT_FALSE(plain.LastOpenError().empty());
  std::filesystem::remove(file);
}

}  // namespace
}  // namespace verdalo

namespace verdalo {
namespace {

TEST(PortSafety, ReadTimeoutOfZeroOrLessIsRaisedToTheMinimum) {
  ManualDispatcher d;
  TComPort port("p", nullptr, nullptr, d);
  for (const char* timeout : {"0", "-5", "1"}) {
    port.SetSettings(std::string("/dev/null 9600 8 N 1 ") + timeout);
    // Each of "0", "-5" and "1" reads back as kMinReadTimeoutMs, while 500 is kept as given.
    EXPECT_EQ(port.Timeout(), kMinReadTimeoutMs) << timeout;
  }
  port.SetSettings("/dev/null 9600 8 N 1 500");
  EXPECT_EQ(port.Timeout(), 500);
}

TEST(PortSafety, UnsupportedBaudRateIsRefusedAtOpen) {
  PtyPair pty;
  ManualDispatcher d;
  TComPort port("p", nullptr, nullptr, d);
  port.SetSettings(pty.SlavePath() + " 12345 8 N 1 100");
  port.Open();
  EXPECT_FALSE(port.IsOpen());
  EXPECT_NE(port.LastOpenError().find("unsupported baud rate 12345"), std::string::npos)
      << port.LastOpenError();
  // An open port told to change to such a speed closes rather than keep the
  // old one.
  port.SetSettings(pty.SlavePath() + " 9600 8 N 1 100");
  port.Open();
  ASSERT_TRUE(port.IsOpen());
  port.SetSettings(pty.SlavePath() + " 12345 8 N 1 100");
  // Reopening with a speed that cannot be set leaves the port closed, not running at 9600.
  port.Open();
  EXPECT_FALSE(port.IsOpen());
}

TEST(PortSafety, WithoutItsWakeUpPipeThePortDoesNotOpen) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizer's runtime needs descriptors of its own while none are left.
  GTEST_SKIP() << "not under AddressSanitizer";
#endif
  PtyPair pty;
  ManualDispatcher d;
  // Use up every descriptor, so that the port cannot make its pipe.
  std::vector<int> held;
  // dup runs until it fails, which must be from a full descriptor table.
  for (int fd; (fd = ::dup(pty.Slave())) >= 0;) held.push_back(fd);
  ASSERT_EQ(errno, EMFILE);
  std::optional<TComPort> port;
  port.emplace("p", nullptr, nullptr, d);
  // The descriptors are freed after the port is built and before Open, yet Open is expected to
  // fail and name the wake-up pipe.
  for (int fd : held) ::close(fd);
  port->SetSettings(pty.SlavePath() + " 9600 8 N 1 100");
  port->Open();
  EXPECT_FALSE(port->IsOpen());
  EXPECT_NE(port->LastOpenError().find("wake-up pipe"), std::string::npos);
}

TEST(PortSafety, ClosingUnderAPendingReadTellsWhoWaited) {
  PtyPair pty;
  ManualDispatcher d;
  int aborted = 0, delivered = 0;
  TComPort port(
      "p", [&](TComPort&, const Bytes&) { ++delivered; },
      [&](TComPort&, const Bytes&) { ++delivered; }, d);
  // The aborted callback fires on Close only when a read or quiet wait is pending. A plain Close,
  // a cancelled read and a cancelled quiet wait give 0, 1 and 2.
  port.SetOnReadAborted([&](TComPort&) { ++aborted; });
  port.SetSettings(pty.SlavePath() + " 9600 8 N 1 10000");
  port.Open();
  port.Close();  // nothing pending: nobody to tell
  EXPECT_EQ(aborted, 0);
  port.Open();
  port.StartReceive(8);
  port.Close();
  EXPECT_EQ(aborted, 1);
  port.Open();
  bool quiet = false;
  port.WaitQuiet(5, 10000, [&] { quiet = true; });
  port.Close();
  EXPECT_EQ(aborted, 2);
  // After the close, neither the quiet callback nor a delivery may run, even once posted work is
  // drained.
  d.RunPending();
  EXPECT_FALSE(quiet);
  EXPECT_EQ(delivered, 0);
}

TEST(PortSafety, QuietWaitDiscardsWhatArrivesUntilTheLineFallsQuiet) {
  PtyPair pty;
  ManualDispatcher d;
  TComPort port("p", nullptr, nullptr, d);
  port.SetSettings(pty.SlavePath() + " 9600 8 N 1 2000");
  port.Open();
  const Bytes stray{1, 2, 3, 4};
  // Bytes written to the master arrive as input on the slave side the port reads.
  ASSERT_EQ(::write(pty.Master(), stray.data(), stray.size()), 4);
  bool quiet = false;
  port.WaitQuiet(20, 2000, [&] { quiet = true; });
  ASSERT_TRUE(d.RunUntil([&] { return quiet; }, 2000ms));
  EXPECT_FALSE(port.ReadPending());
  // Nothing of the stray bytes is left for the next read.
  int n = 0;
  // FIONREAD on the slave reports the bytes still queued for reading, which must be none.
  ASSERT_EQ(::ioctl(pty.Slave(), FIONREAD, &n), 0);
  EXPECT_EQ(n, 0);
}

}  // namespace
}  // namespace verdalo
