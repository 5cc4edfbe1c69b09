/*
 * Tests the register codec and the register sequencer. The first tests build read and write frames
 * on a port that is never opened, checking the bytes, the expected reply length and which fields
 * are refused. The fixture tests run lists of steps over a pseudo-terminal. Each request is read
 * back from the master side, each reply is handed to DataReceived, and pauses run on a
 * ManualDispatcher clock. Every fixture test depends on the constructor's settings, slave 5 and a
 * 100 ms step delay.
 */
#include <gtest/gtest.h>
#include <poll.h>
#include <unistd.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "link/UComunicacionModbus.h"
#include "link/USecuenciaModbus.h"
#include "transport/Dispatchers.h"
#include "transport/PtyPair.h"

namespace verdalo {
namespace {

using namespace std::chrono_literals;

// A checksum appended the way the link sends it, low byte first.
Bytes WithCrc(Bytes b) {
  // The checksum covers the whole body and is computed before the two bytes are appended; the
  // value's high byte goes out first, then its low byte.
  const std::uint16_t c = TComunicModbus::CalcCRC(b, b.size());
  b.push_back(static_cast<Byte>(c >> 8));
  b.push_back(static_cast<Byte>(c & 0xFF));
  return b;
}

TEST(ModbusFrames, ReadAndWriteRegisters) {
  ManualDispatcher d;
  TComPort port("test", nullptr, nullptr, d);
  TComunicModbus com(port);

  // Reading 31 registers gives a reply of 3 header bytes, 62 data bytes and 2 checksum bytes, so
  // 67.
  com.BuildReadRegisters(5, 0x2000, 31);
  EXPECT_EQ(com.Frame(), (Bytes{0x05, 0x03, 0x20, 0x00, 0x00, 0x1F, 0x0E, 0x46}));
  EXPECT_EQ(com.ReplyLength(), 67);
  EXPECT_FALSE(com.Idle());

  com.Reset();
  // Four registers take 8 data bytes, so only the first eight of the nine bytes given are framed
  // and the 99 never appears.
  com.BuildWriteRegisters(5, 0x3008, Bytes{0, 1, 2, 3, 4, 5, 6, 7, 99}, 4);
  EXPECT_EQ(com.Frame(),
            (Bytes{0x05, 0x10, 0x30, 0x08, 0x00, 0x04, 0x08, 0, 1, 2, 3, 4, 5, 6, 7, 0x14, 0x27}));
  // The write reply echoes slave, function, address and count (6 bytes) plus 2 checksum bytes, so
  // 8.
  EXPECT_EQ(com.ReplyLength(), 8);
  // A built frame carries its own checksum, so the reply check accepts the request itself.
  EXPECT_TRUE(TComunicModbus::ReplyGood(com.Frame()));
}

// Covers a count of 0 or 256, a slave or an address one past its field, five registers with only 8
// bytes of data, and 128 registers whose 256 bytes overflow the one-byte byte count.
TEST(ModbusFrames, FieldsThatDoNotFitAreRefused) {
  ManualDispatcher d;
  TComPort port("test", nullptr, nullptr, d);
  TComunicModbus com(port);
  const Bytes eight(8, 0);
  EXPECT_THROW(com.BuildReadRegisters(5, 0x2000, 0), std::invalid_argument);
  EXPECT_THROW(com.BuildReadRegisters(5, 0x2000, 256), std::invalid_argument);
  EXPECT_THROW(com.BuildReadRegisters(256, 0x2000, 1), std::invalid_argument);
  EXPECT_THROW(com.BuildReadRegisters(5, 0x10000, 1), std::invalid_argument);
  EXPECT_THROW(com.BuildWriteRegisters(5, 0x3008, eight, 5), std::invalid_argument);
  EXPECT_THROW(com.BuildWriteRegisters(5, 0x3008, Bytes(256, 0), 128), std::invalid_argument);
  // A refused build leaves no partial frame behind, and the codec stays idle.
  EXPECT_TRUE(com.Frame().empty());
  EXPECT_TRUE(com.Idle());
}

// Serves as both the step owner and the close target, counting what each one is told.
class RecordingOwner : public IActionOwner, public IClosingOwner {
 public:
  void ActionAcknowledged(int step) override { acks.push_back(step); }
  void CloseWindow() override { ++closes; }
  std::vector<int> acks;
  int closes = 0;
};

// Keeps status-bar texts apart from error-box texts, so tests can tell where a message went.
class RecordingShell : public IShellHost {
 public:
  void ShowStatus(const std::string& t) override { status.push_back(t); }
  void ShowErrorBox(const std::string& t) override { boxes.push_back(t); }
  std::vector<std::string> status;
  std::vector<std::string> boxes;
};

// The hub monitor's side of the register sequencer, on a pseudo-terminal:
// what goes out is read from the line, replies are handed in as the main
// window routes them, and pauses run on a virtual clock.
class ModbusSequencer : public ::testing::Test {
 protected:
  // Members are built in declaration order, so pty, d and port exist before com and seq take
  // references to them; reordering the fields would hand seq unbuilt objects.
  ModbusSequencer() : port("test", nullptr, nullptr, d), com(port), seq(com, d, shell) {
    port.SetSettings(pty.SlavePath() + " 9600 8 N 1 600000");
    // Every pause below is this 100 ms; AdvanceBy(100) in the tests relies on it.
    com.FStepDelay = 100;
    // Slave 5 is the first byte of every frame the tests expect.
    seq.FSlave = 5;
    seq.Attach(&owner);
    // Both the finished and the timeout events feed one vector, so a test sees their order and
    // their count.
    seq.SetEvents([this](TSecuenciaModbus&, const std::string& m) { events.push_back(m); },
                  [this](TSecuenciaModbus&, const std::string& m) { events.push_back(m); });
  }

  // Starts a list as the hub monitor does, with the clock it sets.
  void Start(const std::string& list) {
    StepValues values;
    // These eight bytes become the eight data bytes of ClockFrame.
    values.Clock = {0, 1, 2, 3, 4, 5, 6, 7};
    IStepOwner* who = seq.Owner() != nullptr ? seq.Owner() : &owner;
    // A running list must be released first, or Start would refuse the new one.
    if (seq.Running()) seq.Release(who);
    seq.Start(list, who, values);
  }

  // Everything the port has sent since the last call.
  Bytes Sent() {
    Bytes out;
    // A zero timeout makes poll return at once, so Sent never blocks when nothing was written.
    pollfd p{pty.Master(), POLLIN, 0};
    while (::poll(&p, 1, 0) > 0 && (p.revents & POLLIN) != 0) {
      Byte buf[256];
      ssize_t n = ::read(pty.Master(), buf, sizeof buf);
      if (n <= 0) break;
      out.insert(out.end(), buf, buf + n);
    }
    return out;
  }

  Bytes ClockFrame() {
    return WithCrc({0x05, 0x10, 0x30, 0x08, 0x00, 0x04, 0x08, 0, 1, 2, 3, 4, 5, 6, 7});
  }
  // The reply to the clock write is the first six bytes of the request echoed back, with their own
  // checksum.
  Bytes ClockReply() { return WithCrc({0x05, 0x10, 0x30, 0x08, 0x00, 0x04}); }
  static Bytes Broken(Bytes b) {
    // Flipping one bit of the address field leaves the length right but the checksum wrong.
    b[2] ^= 0x01;
    return b;
  }

  testing::PtyPair pty;
  ManualDispatcher d;
  TComPort port;
  TComunicModbus com;
  RecordingShell shell;
  RecordingOwner owner;
  TSecuenciaModbus seq;
  std::vector<std::string> events;
};

TEST_F(ModbusSequencer, ClockWriteIsAcknowledgedThenFinishesAtOnce) {
  Start("150");
  EXPECT_EQ(Sent(), ClockFrame());
  EXPECT_EQ(port.ExpectedCount(), 8);

  // The acknowledgement for step 150 comes straight from DataReceived, before any dispatcher work
  // runs.
  seq.DataReceived(ClockReply());
  EXPECT_EQ(owner.acks, std::vector<int>{150});
  EXPECT_EQ(com.Reply(), ClockReply());
  EXPECT_TRUE(events.empty());

  // No frame follows: the pause separates nothing and is not waited.
  d.RunPending();
  EXPECT_EQ(events, std::vector<std::string>{"secuenciaAcabada"});
  EXPECT_TRUE(com.Idle());
  EXPECT_TRUE(com.Frame().empty());
  // Finishing empties the step list.
  EXPECT_EQ(seq.StepCount(), 0);
  EXPECT_TRUE(Sent().empty());
}

TEST_F(ModbusSequencer, StatusReadLeavesTheRegistersInTheCodec) {
  Start("131");
  EXPECT_EQ(Sent(), WithCrc({0x05, 0x03, 0x20, 0x00, 0x00, 0x1F}));
  EXPECT_EQ(port.ExpectedCount(), 67);
  // A byte count of 62 covers 31 registers, matching the 67-byte expected length.
  Bytes reply = {0x05, 0x03, 62};
  for (int i = 0; i < 62; ++i) reply.push_back(static_cast<Byte>(i));
  reply = WithCrc(reply);
  seq.DataReceived(reply);
  EXPECT_EQ(com.Reply(), reply);
  // A read step acknowledges nothing to the owner.
  EXPECT_TRUE(owner.acks.empty());
}

TEST_F(ModbusSequencer, BadReplyRetriesTheStepAndClosesThePortAtTheEnd) {
  Start("150");
  ASSERT_EQ(Sent(), ClockFrame());
  seq.DataReceived(Broken(ClockReply()));
  // The step goes out again once the line is quiet, and the rebuilt list
  // ends with step 0.
  ASSERT_TRUE(d.RunUntil([&] { return !com.Idle(); }, 2s));
  EXPECT_EQ(Sent(), ClockFrame());
  // The rebuilt list holds the failed step followed by a closing step 0.
  EXPECT_EQ(seq.StepCount(), 2);
  EXPECT_EQ(seq.StepAt(2), 0);

  seq.DataReceived(ClockReply());
  EXPECT_TRUE(port.IsOpen());
  // Once the step delay has passed, step 0 runs and closes the port.
  d.AdvanceBy(100);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(events, std::vector<std::string>{"secuenciaAcabada"});
  EXPECT_EQ(owner.acks, std::vector<int>{150});
}

TEST_F(ModbusSequencer, ThreeFailuresInARowGiveOneTimeout) {
  Start("150");
  seq.DataReceived(Broken(ClockReply()));
  // The bad reply counts as one failure and this timeout as a second; false means the sequencer
  // keeps going.
  EXPECT_FALSE(seq.RetryStep());  // a timeout the owner retries
  EXPECT_TRUE(events.empty());
  // The third failure gives up and returns true.
  EXPECT_TRUE(seq.RetryStep());
  EXPECT_EQ(events, std::vector<std::string>{"secuenciaTimeout"});
  EXPECT_TRUE(owner.acks.empty());
}

TEST_F(ModbusSequencer, AGoodReplyStartsTheFailureCountAgain) {
  Start("150,150");
  seq.DataReceived(Broken(ClockReply()));
  seq.DataReceived(Broken(ClockReply()));
  // The good reply resets the count, so three fresh failures are needed before the timeout
  // appears.
  seq.DataReceived(ClockReply());
  d.AdvanceBy(100);
  seq.DataReceived(Broken(ClockReply()));
  seq.DataReceived(Broken(ClockReply()));
  EXPECT_TRUE(events.empty());
  seq.DataReceived(Broken(ClockReply()));
  EXPECT_EQ(events, std::vector<std::string>{"secuenciaTimeout"});
}

TEST_F(ModbusSequencer, LocalStepsClearMarksAndGoOn) {
  Start("138,139");
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(owner.acks, std::vector<int>{138});
  // These steps send no frame, but the second one still waits for the pause of the first.
  d.AdvanceBy(1000);
  EXPECT_EQ(owner.acks, (std::vector<int>{138, 139}));
  EXPECT_EQ(events, std::vector<std::string>{"secuenciaAcabada"});
}

TEST_F(ModbusSequencer, Step132ClosesThePortAndTheMonitor) {
  RecordingOwner monitor;
  // The close request goes to FCloseOwner, not to the attached owner.
  seq.FCloseOwner = &monitor;
  Start("150,132");
  seq.DataReceived(ClockReply());
  d.AdvanceBy(100);
  EXPECT_FALSE(port.IsOpen());
  EXPECT_EQ(monitor.closes, 1);
  EXPECT_EQ(owner.closes, 0);
}

TEST_F(ModbusSequencer, RepeatedCallsWhileAReplyIsPendingStopTheListAndSayWhy) {
  Start("150");
  // Three repeated calls while a reply is due leave the list in place; the fourth clears it,
  // closes the port and reports the step.
  for (int i = 0; i < 3; ++i) seq.NextStep();
  EXPECT_EQ(seq.StepCount(), 1);
  seq.NextStep();
  EXPECT_EQ(seq.StepCount(), 0);
  EXPECT_TRUE(com.Frame().empty());
  EXPECT_FALSE(port.IsOpen());
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].find("150"), std::string::npos) << events[0];
}

TEST_F(ModbusSequencer, BadStepListsReachTheCaller) {
  // Loading stops at the bad entry: 150 stays loaded and the exception reaches the caller.
  EXPECT_THROW(seq.LoadSteps("150, x, 0"), std::invalid_argument);
  EXPECT_EQ(seq.StepCount(), 1);
  std::string longList = "138";
  for (int i = 0; i < 20; ++i) longList += ",139";
  // The list has 21 entries; twenty are kept and the one past the limit throws.
  EXPECT_THROW(seq.LoadSteps(longList), std::invalid_argument);
  EXPECT_EQ(seq.StepCount(), 20);
}

TEST_F(ModbusSequencer, AnErrorInTheReplyHandlerStopsTheListAndSaysSo) {
  struct FailingOwner : RecordingOwner {
    void ActionAcknowledged(int) override { throw std::runtime_error("button gone"); }
  } failing;
  seq.Attach(&failing);
  Start("150,131");
  ASSERT_EQ(Sent(), ClockFrame());
  // It must not escape into the event loop that delivered the reply.
  EXPECT_NO_THROW(seq.DataReceived(ClockReply()));
  ASSERT_EQ(shell.status.size(), 1u);
  EXPECT_NE(shell.status[0].find("150"), std::string::npos) << shell.status[0];
  d.AdvanceBy(1000);
  EXPECT_TRUE(Sent().empty());
  // The owner hears why, not silence.
  EXPECT_EQ(events, shell.status);
}

TEST_F(ModbusSequencer, ASendFailureStopsAtTheStepAndSaysSo) {
  // With no such device the send fails at once, inside Start.
  port.SetSettings("/nonexistent/tty 9600 8 N 1 500");
  Start("150");
  EXPECT_EQ(shell.status,
            std::vector<std::string>{"Could not recover from a sequence send exception = 150"});
  d.AdvanceBy(1000);
  ASSERT_EQ(events.size(), 1u);
  EXPECT_NE(events[0].find("Port not open: /nonexistent/tty"), std::string::npos) << events[0];
}

}  // namespace
}  // namespace verdalo
