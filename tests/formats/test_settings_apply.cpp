/*
 * Tests that parsed settings values reach the port, both link objects and the session. A value
 * read before a parse failure is applied and an unread value leaves its field as it was, and the
 * shipped settings file fills every delay. ApplyLinkSettings leaves an unread pause line's field
 * as it stands, unless defaults are asked for.
 */
#include <gtest/gtest.h>

#include "formats/SettingsApply.h"
#include "transport/Dispatchers.h"

namespace verdalo {
namespace {

// Members are built in declaration order, so the port exists with its dispatcher before com and
// modbus are built on it.
struct LinkObjects {
  ManualDispatcher d;
  TComPort port{"test", nullptr, nullptr, d};
  TComunic com{port};
  TComunicModbus modbus{port};
  TSession session;
};

TEST(ApplySettings, ValuesReadBeforeAFailureAreAppliedTheRestKeepTheirDefaults) {
  SettingsFile file;
  std::vector<std::string> lines(36, "x");
  // Read as port 3, 19200 baud, parity "E" and an 800 timeout, as the checks below confirm.
  lines[1] = "3 19200 8 E 1 800";
  lines[3] = "0A00";
  lines[7] = "7";
  lines[9] = "9";
  lines[11] = "not a number";
  file.SetLines(lines);
  SettingsLoadResult r = ParseSettings(file);
  ASSERT_EQ(r.error, kSettingsError);

  LinkObjects link;
  // Preset so the checks can show that the unread step delays keep these values.
  link.com.FStepDelay = 33;
  link.modbus.FStepDelay = 44;
  EXPECT_EQ(ApplySettings(r.values, link.port, link.com, link.modbus, link.session), "");
  EXPECT_EQ(link.port.PortNumber(), 3);
  EXPECT_EQ(link.port.BaudRate(), 19200);
  EXPECT_EQ(link.port.Parity(), "E");
  EXPECT_EQ(link.port.Timeout(), 800);
  EXPECT_EQ(link.session.StationAddress, 0x0A00);
  EXPECT_EQ(link.com.FOverhead, 7);
  EXPECT_EQ(link.com.FPerUnit, 9);
  EXPECT_EQ(link.com.FStepDelay, 33);
  EXPECT_EQ(link.modbus.FStepDelay, 44);
}

TEST(ApplySettings, ShippedFileFillsEveryDelay) {
  SettingsFile file;
  // Every delay and the station address are dereferenced below, so the shipped file must set each
  // one.
  SettingsLoadResult r = LoadSettings(std::string(VERDALO_SOURCE_DIR) + "/Data/Config.ini", file);
  ASSERT_EQ(r.error, "");
  LinkObjects link;
  EXPECT_EQ(ApplySettings(r.values, link.port, link.com, link.modbus, link.session), "");
  EXPECT_EQ(link.com.FStepDelay, *r.values.stepDelay);
  EXPECT_EQ(link.com.FOrderDelay, *r.values.orderDelay);
  EXPECT_EQ(link.com.FHubOrderDelay, *r.values.hubOrderDelay);
  EXPECT_EQ(link.modbus.FStepDelay, *r.values.modbusStepDelay);
  EXPECT_EQ(link.session.StationAddress, *r.values.stationAddress);
}

// The command line and the suite share the applier; they differ only in what
// an unread pause line leaves: the link's defaults or the value already there.
TEST(ApplyLinkSettings, UnreadPauseLinesGiveDefaultsOnlyWhenAskedFor) {
  // With no step delay read, Keep leaves 33, 44 and 55 while Defaults puts in the link's default
  // constants; a read step delay of 7 wins in both modes.
  struct Case {
    UnreadLines unread;
    std::optional<int> stepDelay;
    int step, order, hubOrder;
  } cases[] = {
      {UnreadLines::Keep, std::nullopt, 33, 44, 55},
      {UnreadLines::Defaults, std::nullopt, kDefaultStepDelayMs, kDefaultOrderDelayMs,
       kDefaultHubOrderDelayMs},
      {UnreadLines::Keep, 7, 7, 44, 55},
      {UnreadLines::Defaults, 7, 7, kDefaultOrderDelayMs, kDefaultHubOrderDelayMs},
  };
  for (const Case& c : cases) {
    LinkObjects link;
    link.com.FStepDelay = 33;
    link.com.FOrderDelay = 44;
    link.com.FHubOrderDelay = 55;
    link.com.FOverhead = 3;
    link.session.StationAddress = 0x0501;
    SettingsValues v;
    v.stepDelay = c.stepDelay;
    ApplyLinkSettings(v, link.com, link.session, c.unread);
    EXPECT_EQ(link.com.FStepDelay, c.step);
    EXPECT_EQ(link.com.FOrderDelay, c.order);
    EXPECT_EQ(link.com.FHubOrderDelay, c.hubOrder);
    EXPECT_EQ(link.com.FOverhead, 3);  // no default: an unread line keeps it
    EXPECT_EQ(link.session.StationAddress, 0x0501);
  }
}

}  // namespace
}  // namespace verdalo
