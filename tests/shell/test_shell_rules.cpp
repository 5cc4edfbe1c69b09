// Main-window rules that need no widget.
#include <gtest/gtest.h>

#include "shell/ShellRules.h"
#include "workflows/RemoteAddress.h"

using namespace verdalo;

// Names must match exactly, case included: "fmonitor" gets no route. An empty name also gets
// PortRoute::None.
TEST(RouteOf, TableOfWindowNames) {
  EXPECT_EQ(RouteOf("fEstablecerConexion"), PortRoute::DataAndTimeout);
  EXPECT_EQ(RouteOf("fConfigHcu"), PortRoute::DataAndTimeout);
  EXPECT_EQ(RouteOf("fCreaPerfil"), PortRoute::DataAndTimeout);  // the offline window reads too
  EXPECT_EQ(RouteOf("FProgramSLUG6STD"), PortRoute::DataAndTimeout);  // Send gives up
  EXPECT_EQ(RouteOf("FProgramSLUFec"), PortRoute::DataAndTimeout);
  EXPECT_EQ(RouteOf("FHistoricoG5"), PortRoute::DataOnly);
  EXPECT_EQ(RouteOf("fConfigSlu"), PortRoute::None);  // an editor never talks to a unit
  EXPECT_EQ(RouteOf("fmonitor"), PortRoute::None);    // names are exact
  EXPECT_EQ(RouteOf(""), PortRoute::None);
}

// Each model code chooses three window class names. The rows for -1 and 71 show the fallback names
// TfProgramSlu, TfHistorico and TfMonitor.
TEST(FieldUnitButtons, WindowByModelCode) {
  struct Case {
    int model;
    const char* program;
    const char* history;
    const char* monitor;
  };
  const Case cases[] = {
      {6, "TfProgramSlu", "TfHistorico", "TfMonitor"},
      {26, "TfProgramSluBtn", "TfHistorico", "TfMonitorBtn"},
      {27, "TfProgramSlu", "TfHistorico", "TfMonitoreSeep"},
      {34, "TfProgramSlu", "TFHistoricoG5", "TfMonitor"},
      {48, "TfProgramSlu", "TFHistoricoG5", "TfMonitor"},
      {52, "TfProgramSlu", "TFHistoricoG5Esp", "TfMonitor"},
      {58, "TfProgramSlu", "TFHistoricoG5Esp", "TfMonitor"},
      {63, "TFProgramSLUFec", "TFHistoricoG5ACTIVE", "TfMonitor"},
      {69, "TFProgramSLUFec", "TFHistoricoG5ACTIVE", "TfMonitor"},
      {70, "TFProgramSLUFec", "TFHistoricoG5ACTIVE", "TfMonitor"},
      {71, "TfProgramSlu", "TfHistorico", "TfMonitor"},
      {72, "TFProgramSLUG6STD", "TFHistoricoG5ACTIVE", "TfMonitor"},
      {-1, "TfProgramSlu", "TfHistorico", "TfMonitor"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ProgramWindowFor(c.model), c.program) << c.model;
    EXPECT_EQ(HistoryWindowFor(c.model), c.history) << c.model;
    EXPECT_EQ(MonitorWindowFor(c.model), c.monitor) << c.model;
  }
}

// Only the "111N" and "113N" prefixes appear as needed, and a lower-case n counts the same.
// Boundaries: 111N9150 is needed but 9151 is not, 9501 is needed but 9502 is not, 113N9549 is
// needed but 9550 is not. A serial with the wrong length, a non-digit, or that is empty is never
// needed.
TEST(RadioRegisterCorrection, SerialNumberRanges) {
  struct Case {
    const char* serial;
    bool needed;
  };
  const Case cases[] = {
      {"111N9100", true},  {"111N9200", false}, {"111N9001", true},  {"111N9000", false},
      {"111N9150", true},  {"111N9151", false}, {"111N9500", true},  {"111N9501", true},
      {"111N9502", false}, {"113N9250", true},  {"113N9549", true},  {"113N9550", false},
      {"113N9100", false}, {"111n9100", true},  {"112N9100", false}, {"111N91x0", false},
      {"111N910", false},  {"", false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NeedsRadioRegisterCorrection(c.serial), c.needed) << c.serial;
}

// The serial number is read from image bytes 512 to 519. An empty image gives no serial, so the
// answer is false.
TEST(RadioRegisterCorrection, SerialNumberReadFromTheImage) {
  UnitImage image;
  EXPECT_FALSE(NeedsRadioRegisterCorrection(image));  // nothing read yet
  const std::string serial = "113n9300";
  for (int i = 0; i < 8; ++i) image.Set(512 + i, static_cast<unsigned char>(serial[i]));
  EXPECT_TRUE(NeedsRadioRegisterCorrection(image));
  // The -1 at 516 replaces the fifth character, the first of the four digits, so "113n9300" no
  // longer matches.
  image.Set(516, -1);  // an unknown digit is a blank, not a digit
  EXPECT_FALSE(NeedsRadioRegisterCorrection(image));
}

TEST(RemoteAddress, FormsOfTheTypedAddress) {
  struct Case {
    const char* text;
    int address;  // -1: refused
  };
  // "3-7" gives 3 × 256 + 7 = 775. "5" alone is the high byte, 5 × 256 = 1280. A missing part
  // before the dash counts as 0, so "-4" gives 4. Text that is not a number is refused.
  const Case cases[] = {{"3-7", 775}, {"5", 1280}, {"-4", 4},  {"0-1", 1},
                        {"x", -1},    {"", -1},    {"3-x", -1}};
  for (const auto& c : cases) {
    const auto got = workflows::ParseRemoteAddress(c.text);
    EXPECT_EQ(got ? *got : -1, c.address) << c.text;
  }
}

TEST(PortLine, ReadAndMake) {
  // Field 1 is the port, field 2 the baud rate, fields 3 to 5 the format, and field 6 the
  // time-out.
  const PortLineView view = ReadPortLine("3 19200 8 E 1 800");
  EXPECT_EQ(view.port, "3");
  EXPECT_EQ(view.baud, "19200");
  EXPECT_EQ(view.format, "8 E 1");
  // MakePortLine replaces the first five fields but keeps the old line's sixth field, 800. It
  // writes single blanks even when the old line had runs of them.
  EXPECT_EQ(MakePortLine("5", "19200", "8 E 1", "3 19200 8 E 1 800"), "5 19200 8 E 1 800");

  // Runs of blanks between the first fields; a device path in field 1.
  const PortLineView path = ReadPortLine("/dev/ttyUSB0   9600 8 N 1 500");
  EXPECT_EQ(path.port, "/dev/ttyUSB0");
  EXPECT_EQ(path.format, "8 N 1");
  EXPECT_EQ(MakePortLine("/dev/ttyUSB0", "9600", "7 E 2", "3  9600 8 N 1   1500"),
            "/dev/ttyUSB0 9600 7 E 2 1500");

  // Only 1 to 30 count as a COM number; anything else, a device path included, gives 0.
  EXPECT_EQ(ComPortNumber("30"), 30);
  EXPECT_EQ(ComPortNumber("31"), 0);
  EXPECT_EQ(ComPortNumber("0"), 0);
  EXPECT_EQ(ComPortNumber("/dev/ttyS0"), 0);
}

// A typed number from 1 to 255 has its blanks and leading zeros dropped, so " 012 " gives "12". A
// path starting with "/" is trimmed and kept. Anything else is refused as "".
TEST(PortLine, TypedPort) {
  struct Case {
    const char* typed;
    const char* field;  // "" when refused
  } cases[] = {
      {"7", "7"},
      {" 012 ", "12"},
      {"255", "255"},
      {"256", ""},
      {"0", ""},
      {"/dev/pts/5", "/dev/pts/5"},
      {"  /dev/serial/by-id/usb-FTDI_FT232R-if00-port0 ",
       "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
      {"/dev/my port", ""},  // a blank would split line 1's fields
      {"ttyUSB0", ""},
      {"COM 3", ""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TypedPortField(c.typed), c.field) << c.typed;
}
