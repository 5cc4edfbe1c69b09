// The port's settings line and the codes its parity and stop-bit fields map to.
#include <gtest/gtest.h>

#include "transport/Dispatchers.h"
#include "transport/UComPort.h"

namespace verdalo {
namespace {

// SettingsField counts fields from 1, and leading, trailing or repeated blanks never make an empty
// field. This line holds six fields, so asking for field 7 or 8 gives "", as does field 1 of an
// empty line.
TEST(SettingsField, TakesBlankSeparatedFieldsAllowingRunsOfBlanks) {
  const std::string line = "  3  9600 8 N 1 500  ";
  const char* expected[] = {"3", "9600", "8", "N", "1", "500", "", ""};
  for (int k = 1; k <= 8; ++k) EXPECT_EQ(SettingsField(line, k), expected[k - 1]) << k;
  EXPECT_EQ(SettingsField("", 1), "");
  EXPECT_EQ(SettingsField("/dev/ttyUSB0 19200", 1), "/dev/ttyUSB0");
}

// Lower-case letters map like upper-case ones. An unknown letter such as X, or an empty string,
// falls back to 0. The whole word Even maps as E does, to 2.
TEST(PortCodes, ParityLetterAndStopBits) {
  const std::pair<const char*, int> parity[] = {{"N", 0}, {"n", 0}, {"O", 1}, {"o", 1},
                                                {"E", 2}, {"e", 2}, {"M", 3}, {"S", 4},
                                                {"s", 4}, {"X", 0}, {"", 0},  {"Even", 2}};
  for (const auto& [letter, code] : parity) EXPECT_EQ(ParityCode(letter), code) << letter;

  // The stop-bit values 15 and 3 both give 1, and 2 gives 2. The values 1, 0 and -1 all give 0.
  const std::pair<int, int> stop[] = {{1, 0}, {2, 2}, {15, 1}, {3, 1}, {0, 0}, {-1, 0}};
  for (const auto& [bits, code] : stop) EXPECT_EQ(StopBitsCode(bits), code) << bits;
}

TEST(PortSettings, ParsesNumberOrPathIntoTheFields) {
  ManualDispatcher d;
  TComPort port("p", nullptr, nullptr, d);

  // A number in the first field sets the port number and names the device one below it, so 3 gives
  // /dev/ttyS2. Two blanks between fields still parse.
  port.SetSettings("3  9600 8 N 1 500");
  EXPECT_EQ(port.PortNumber(), 3);
  EXPECT_EQ(port.DevicePath(), "/dev/ttyS2");
  EXPECT_EQ(port.BaudRate(), 9600);
  EXPECT_EQ(port.DataBits(), 8);
  EXPECT_EQ(port.Parity(), "N");
  EXPECT_EQ(ParityCode(port.Parity()), 0);
  EXPECT_EQ(port.StopBits(), 1);
  EXPECT_EQ(port.Timeout(), 500);

  // A path in the first field is kept as the device and leaves the port number at 0. Parity keeps
  // the letter as written; lower-case e still maps to 2.
  port.SetSettings("/dev/serial/by-id/usb-radio 19200 7 e 15 250");
  EXPECT_EQ(port.PortNumber(), 0);
  EXPECT_EQ(port.DevicePath(), "/dev/serial/by-id/usb-radio");
  EXPECT_EQ(port.BaudRate(), 19200);
  EXPECT_EQ(port.DataBits(), 7);
  EXPECT_EQ(ParityCode(port.Parity()), 2);
  EXPECT_EQ(StopBitsCode(port.StopBits()), 1);
  EXPECT_EQ(port.Timeout(), 250);
}

// Each bad line must throw invalid_argument naming the first field that failed. A line missing its
// sixth field names the read timeout, and an empty line names the port number. After each throw,
// the values of the last good line (1, 9600, 500) must still hold.
TEST(PortSettings, NonNumericFieldIsNamedAndChangesNothing) {
  ManualDispatcher d;
  TComPort port("p", nullptr, nullptr, d);
  port.SetSettings("1 9600 8 N 1 500");
  const std::pair<const char*, const char*> bad[] = {
      {"x 9600 8 N 1 500", "port number"}, {"1 96OO 8 N 1 500", "baud rate"},
      {"1 9600 8.5 N 1 500", "data bits"}, {"1 9600 8 N one 500", "stop bits"},
      {"1 9600 8 N 1", "read timeout"},    {"", "port number"},
  };
  for (const auto& [line, field] : bad) {
    SCOPED_TRACE(line);
    try {
      port.SetSettings(line);
      ADD_FAILURE() << "accepted";
    } catch (const std::invalid_argument& e) {
      EXPECT_NE(std::string(e.what()).find(field), std::string::npos) << e.what();
    }
    EXPECT_EQ(port.PortNumber(), 1);
    EXPECT_EQ(port.BaudRate(), 9600);
    EXPECT_EQ(port.Timeout(), 500);
  }
}

}  // namespace
}  // namespace verdalo
