// One action per cycle: which request goes first, what stays pending, and
// the payloads the action steps write.
#include <gtest/gtest.h>

#include "monitors/MonitorActions.h"
#include "monitors/MonitorDisplay.h"

namespace verdalo::monitor {
namespace {

// 522 holds the model code. 1352 set to 0 means no manual output control, which the outputs test
// shows blocks an output send.
UnitImage Unit(int model) {
  UnitImage image;
  image.Set(522, model);
  image.Set(1352, 0);
  return image;
}

TEST(MonitorActions, PollWhenNothingIsPending) {
  MonitorRequests r;
  UnitImage image = Unit(72);
  // Model 52 polls with an extra step 899 ahead of 900 and 901.
  EXPECT_EQ(ChooseCycle(r, image, 72, 4).Steps, "900, 901");
  image.Set(522, 52);
  EXPECT_EQ(ChooseCycle(r, image, 52, 4).Steps, "899, 900, 901");
}

TEST(MonitorActions, LaterRequestGoesFirstAndTheOtherWaits) {
  MonitorRequests r;
  UnitImage image = Unit(72);
  r.AnalogRequest[1] = true;
  r.Voltage = true;
  // The voltage step 931 goes before analog request 2, and is repeated each cycle until
  // Acknowledge clears it.
  EXPECT_EQ(ChooseCycle(r, image, 72, 4).Steps, "931");
  // Not yet answered: sent again.
  EXPECT_EQ(ChooseCycle(r, image, 72, 4).Steps, "931");
  Acknowledge(r, 931);
  CycleChoice next = ChooseCycle(r, image, 72, 4);
  EXPECT_EQ(next.Steps, "905");
  // Index is 1-based: AnalogRequest[1] is reported as 2.
  EXPECT_EQ(next.Index, 2);
  Acknowledge(r, 905);
  EXPECT_FALSE(r.AnyPending());
}

TEST(MonitorActions, AlarmResetIsKeptUntilItIsSent) {
  MonitorRequests r;
  UnitImage image = Unit(72);
  image.Set(1510, 0x00);
  // WordAt reads 1510 as the high byte, so 0x0006 holds bits 1 and 2, the alarms of outputs 2 and
  // 3.
  image.Set(1511, 0x06);  // overflow alarms of outputs 2 and 3
  r.ResetOverflow[1] = true;
  r.SetTime = true;
  EXPECT_EQ(ChooseCycle(r, image, 72, 4).Steps, "930");
  // The reset waits, and its alarm is still in the image.
  EXPECT_TRUE(r.ResetOverflow[1]);
  EXPECT_EQ(WordAt(image, 1510), 0x0006);
  Acknowledge(r, 930);
  // Resetting output 2 clears bit 1, and 0x0006 becomes 0x0004.
  EXPECT_EQ(ChooseCycle(r, image, 72, 4).Steps, "928,929");
  EXPECT_FALSE(r.ResetOverflow[1]);
  EXPECT_EQ(WordAt(image, 1510), 0x0004);
}

TEST(MonitorActions, OverpressureResetInTheSharedAlarmWord) {
  MonitorRequests r;
  UnitImage image = Unit(34);
  image.Set(1486, 0x0C);
  // The word at 1486 is 0x0C01. Resetting overpressure 2 clears bit 11, which gives 0x0401.
  image.Set(1487, 0x01);  // overpressure 1 and 2, overflow 1
  r.ResetOverpressure[1] = true;
  EXPECT_EQ(ChooseCycle(r, image, 34, 4).Steps, "933");
  EXPECT_EQ(WordAt(image, 1486), 0x0401);
}

TEST(MonitorActions, OutputsNeedEveryRowAndNoManualLock) {
  MonitorRequests r;
  UnitImage image = Unit(72);
  r.Outputs[0] = Choice::On;
  r.Outputs[1] = Choice::Off;
  r.Outputs[2] = Choice::On;
  // The word stays -1 until every one of the 4 rows has a choice. 0x5 sets bits 0 and 2 for the On
  // outputs 1 and 3.
  EXPECT_EQ(OutputCommandWord(r, 4), -1);
  r.Outputs[3] = Choice::Off;
  EXPECT_EQ(OutputCommandWord(r, 4), 0x5);
  r.SendOutputs = true;
  CycleChoice c = ChooseCycle(r, image, 72, 4);
  EXPECT_EQ(c.Steps, "903");
  EXPECT_EQ(c.OutputWord, 0x5);

  image.Set(1352, 1);  // the unit is under manual output control
  EXPECT_FALSE(OutputsSendable(r, image, 4));
  // A blocked send falls back to polling and drops SendOutputs instead of keeping it pending.
  EXPECT_EQ(ChooseCycle(r, image, 72, 4).Steps, "900, 901");
  EXPECT_FALSE(r.SendOutputs);

  image.Set(1352, 0);
  r.SendOutputs = true;
  r.Outputs[3] = Choice::None;
  EXPECT_EQ(ChooseCycle(r, image, 72, 4).Steps, "900, 901");
  EXPECT_FALSE(r.SendOutputs);
}

TEST(MonitorActions, TotalizerAndClockPayloads) {
  // 12345678 is split into decimal halves 1234 (0x04D2) and 5678 (0x162E). Without the extended
  // flag only 9999 (0x270F) is sent. Totalizers 2 and 3 share address 1364.
  OwnerWrite ext = TotalizerPayload(2, 12345678, true);
  EXPECT_EQ(ext.Address, 1364);
  EXPECT_EQ(ext.Data, (Bytes{0x04, 0xD2, 0x16, 0x2E}));
  OwnerWrite early = TotalizerPayload(3, 9999, false);
  EXPECT_EQ(early.Address, 1364);
  EXPECT_EQ(early.Data, (Bytes{0x27, 0x0F}));
  // A nine-digit value is written as four zero bytes.
  EXPECT_EQ(TotalizerPayload(1, 100000000, true).Data, (Bytes{0, 0, 0, 0}));
  // Digits are zero-padded to 8 with the flag and to 4 without it.
  EXPECT_EQ(SpacedDigits(120345, true), "0 0 1 2 0 3 4 5");
  EXPECT_EQ(SpacedDigits(42, false), "0 0 4 2");

  std::tm t{};
  t.tm_sec = 7;
  t.tm_min = 8;
  t.tm_hour = 23;
  t.tm_mday = 31;
  t.tm_mon = 11;
  t.tm_year = 126;
  t.tm_wday = 0;  // Sunday
  // Month 11 goes out as 12, year 126 as 26, and Sunday (tm_wday 0) as 7.
  EXPECT_EQ(ClockPayload(t, 999), (Bytes{254, 7, 8, 23, 31, 12, 26, 7}));
  t.tm_wday = 1;
  EXPECT_EQ(ClockPayload(t, 0)[7], 1);
}

TEST(MonitorActions, TotalizerWriteWinsOverEverythingElse) {
  MonitorRequests r;
  UnitImage image = Unit(72);
  r.SetTime = true;
  r.TotalizerPending[4] = true;
  r.TotalizerValue[4] = 77;
  CycleChoice c = ChooseCycle(r, image, 72, 4);
  // A pending totalizer beats SetTime, and TotalizerPending[4] reports Index 5.
  EXPECT_EQ(c.Steps, "916");
  EXPECT_EQ(c.Index, 5);
  TotalizerWritten(r, 5);
  EXPECT_EQ(ChooseCycle(r, image, 72, 4).Steps, "930");
}

}  // namespace
}  // namespace verdalo::monitor
