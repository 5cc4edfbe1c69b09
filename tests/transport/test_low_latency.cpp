// A USB adapter's low-latency mode against a stand-in driver: set where the
// driver takes it, put back at close, and where refused, one note that
// never fails the open.
#include <gtest/gtest.h>

#include <cerrno>
#include <optional>
#include <vector>

#include "transport/Dispatchers.h"
#include "transport/PtyPair.h"
#include "transport/UComPort.h"
#include "transport/UComPortPosix.h"

namespace verdalo {
namespace {

// A driver that answers from a script and remembers what it was asked to set.
struct FakeDriver : SerialDriver {
  int getError = 0;  // errno of TIOCGSERIAL, 0 = succeeds
  int setError = 0;  // errno of TIOCSSERIAL
  int flags = 0;     // the device's flags
  int timerMs = -1;  // sysfs latency_timer; -1 none
  std::vector<int> setFlags;

  int GetSerial(int, serial_struct* info) override {
    if (getError != 0) {
      errno = getError;
      return -1;
    }
    *info = serial_struct{};
    info->flags = flags;
    return 0;
  }
  int SetSerial(int, const serial_struct* info) override {
    if (setError != 0) {
      errno = setError;
      return -1;
    }
    setFlags.push_back(info->flags);
    flags = info->flags;
    return 0;
  }
  int LatencyTimerMs(const std::string&) override { return timerMs; }
};

TEST(LowLatency, FlagLogicAgainstTheDriver) {
  struct Case {
    const char* what;
    int getError, setError, flags, timerMs;
    bool changed;        // the port set the flag (and puts the old ones back)
    const char* inNote;  // "" = no note
  };
  const Case cases[] = {
      {"FTDI adapter takes it", 0, 0, 0x10, 16, true, ""},
      {"already low", 0, 0, ASYNC_LOW_LATENCY, 1, false, ""},
      {"pseudo-terminal has no serial info", ENOTTY, 0, 0, -1, false, "not available"},
      {"driver refuses, timer 16 ms", 0, EPERM, 0, 16, false, "latency timer is 16 ms"},
      {"driver refuses, timer already 1 ms", 0, EINVAL, 0, 1, false, "latency timer is 1 ms"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeDriver d;
    d.getError = c.getError;
    d.setError = c.setError;
    d.flags = c.flags;
    d.timerMs = c.timerMs;
    LowLatencyState state;
    const std::string note = EnableLowLatency(d, 3, "/dev/ttyUSB0", &state);
    EXPECT_EQ(state.set, c.changed);
    if (*c.inNote == '\0') {
      EXPECT_EQ(note, "");
    } else {
      EXPECT_NE(note.find(c.inNote), std::string::npos) << note;
      EXPECT_NE(note.find("/dev/ttyUSB0"), std::string::npos) << note;
      EXPECT_EQ(note.find(kLatencyDocPage) != std::string::npos, c.timerMs > 1) << note;
    }
    if (c.changed) {
      EXPECT_EQ(d.flags, c.flags | ASYNC_LOW_LATENCY);
      // Asked again while set (the open re-applies settings): nothing more.
      EXPECT_EQ(EnableLowLatency(d, 3, "/dev/ttyUSB0", &state), "");
      EXPECT_EQ(d.setFlags.size(), 1u);
    }
    RestoreLowLatency(d, 3, &state);
    EXPECT_EQ(d.flags, c.flags);  // as the port found it
    EXPECT_FALSE(state.set);
  }
}

class LowLatencyPort : public ::testing::Test {
 protected:
  LowLatencyPort() { SetSerialDriver(&driver_); }
  ~LowLatencyPort() override { SetSerialDriver(nullptr); }

  FakeDriver driver_;
  testing::PtyPair pty_;
  ManualDispatcher dispatcher_;
};

// A pty refuses the serial ioctls: the port opens all the same and says so
// once, however often it is opened again.
TEST_F(LowLatencyPort, ARefusingDeviceStillOpensAndSaysSoOnce) {
  driver_.getError = ENOTTY;
  TComPort port("t", {}, {}, dispatcher_);
  std::vector<std::string> notes;
  port.SetOnLineNote([&notes](TComPort&, const std::string& n) { notes.push_back(n); });
  port.SetSettings(pty_.SlavePath() + " 9600 8 N 1 500");
  for (int i = 0; i < 3; ++i) {
    port.Open();
    EXPECT_TRUE(port.IsOpen()) << port.LastOpenError();
    EXPECT_EQ(port.LastOpenError(), "");
    EXPECT_NE(port.LineNote().find("not available"), std::string::npos);
    port.Open();  // open already: settings again
    port.Close();
  }
  EXPECT_EQ(notes.size(), 1u);
}

TEST_F(LowLatencyPort, FlagsSetAtOpenArePutBackAtClose) {
  driver_.flags = 0x40;
  TComPort port("t", {}, {}, dispatcher_);
  port.SetSettings(pty_.SlavePath() + " 9600 8 N 1 500");
  port.Open();
  ASSERT_TRUE(port.IsOpen());
  EXPECT_EQ(driver_.flags, 0x40 | ASYNC_LOW_LATENCY);
  EXPECT_EQ(port.LineNote(), "");
  port.Close();
  EXPECT_EQ(driver_.flags, 0x40);
  {
    TComPort other("t2", {}, {}, dispatcher_);
    other.SetSettings(pty_.SlavePath() + " 9600 8 N 1 500");
    other.Open();
    ASSERT_TRUE(other.IsOpen());
  }  // destroyed while open
  EXPECT_EQ(driver_.flags, 0x40);
}

}  // namespace
}  // namespace verdalo
