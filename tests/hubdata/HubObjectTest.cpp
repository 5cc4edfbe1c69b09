/*
 * Tests the hub object THCUG3Object and its serial clients against a simulated hub. It covers
 * value decoders, the read plan chosen per model and firmware, the decoded tables after a full
 * read, error and cancel handling, order words, and how the Quilbus and Modbus clients treat
 * dropped, late, split or overlong replies. Rig links a UnitSimulator preset through a SimPort to
 * the hub, sets the default station and marks the hub connected. Tests then read or write through
 * the hub and compare with the simulator's registers. SimPort records each written frame, plants
 * bytes in the input, and can split replies into pieces.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <string>

#include "SimPort.h"
#include "hubdata/HCUObject.h"
#include "hubdata/HubDataTable.h"
#include "hubdata/MapaMemoriaHCU.h"
#include "sim/HubTables.h"
#include "sim/UnitSimulator.h"

namespace verdalo::hubdata {
namespace {

using hubtest::SimPort;

TEST(HubDecoders, Values) {
  // Counter32 joins two words as hi*10000 + lo, so 12 and 3456 give 123456. Two all-ones words
  // give 0x7FFFFFFF rather than 65535*10000 + 65535.
  EXPECT_EQ(Counter32(0xFFFF, 0xFFFF), 0x7FFFFFFFU);
  EXPECT_EQ(Counter32(12, 3456), 123456U);
  // On model 10 a channel is 6250 Hz wide (69427*6250 = 433918750). On model 59 it is 12500 Hz
  // wide with the remainder dropped (433920000/12500 = 34713.6 gives 34713). Model 73 passes the
  // value through.
  EXPECT_EQ(ChannelToHz(10, 69427), 433918750U);
  EXPECT_EQ(HzToChannel(59, 433920000), 34713U);
  EXPECT_EQ(ChannelToHz(73, 1234), 1234U);
  // VersionText prints the two nibbles with a dot between them. A raw temperature or supply of
  // zero gives exactly 0.
  EXPECT_EQ(VersionText(0x17), "1.7");
  EXPECT_EQ(Hex4Text(0x120A), "120A");
  EXPECT_EQ(HubTemperature(0), 0.0);
  EXPECT_DOUBLE_EQ(HubTemperature(101), 21.44);
  EXPECT_EQ(HubSupply(0), 0.0);
  EXPECT_DOUBLE_EQ(HubSupply(172), 12.4);
  // Model 16 has 512 slots, the other listed models 128, and codes 0 and 11 have none.
  for (auto [model, slots] :
       {std::pair{10, 128}, {16, 512}, {44, 128}, {59, 128}, {73, 128}, {0, 0}, {11, 0}})
    EXPECT_EQ(SlotCountOf(static_cast<std::uint8_t>(model)), slots) << model;
}

TEST(HubDecoders, CounterStates) {
  struct Case {
    std::uint16_t state;
    std::uint32_t counter;
    std::uint8_t code;
    std::int32_t value;
  };
  // A set high bit gives code 255 and value -1. Otherwise the code is the state's bits from 10 up
  // (0x0C05 gives 3), and the value ends in the low ten bits as three decimal digits (5 gives
  // 12005, 998 gives 11998).
  const Case cases[] = {
      {0x8000, 5000, 255, -1},
      {0x0C05, 12998, 3, 12005},
      {0x03E6, 12004, 0, 11998},
      {0x0400 | 10, 12990, 1, 12010},
  };
  for (const auto& c : cases) {
    std::uint8_t code = 0;
    std::int32_t value = 0;
    MergeCounterState(c.state, c.counter, &code, &value);
    EXPECT_EQ(code, c.code) << c.state;
    EXPECT_EQ(value, c.value) << c.state;
  }
}

TEST(HubDecoders, OrderWordsRoundTrip) {
  for (std::uint16_t w : {0x0000, 0x8000, 0x2155, 0xFFFF, 0x5C00}) {
    // Value is the low ten bits, and Bit13Inverted is 1 when bit 13 is clear. Encoding the decoded
    // record returns the same word for each sample.
    const TOrderRecord r = DecodeOrderWord(w);
    EXPECT_EQ(EncodeOrderWord(r), w);
    EXPECT_EQ(r.Value, w & 0x3FF);
    EXPECT_EQ(r.Bit13Inverted, (w & 0x2000) ? 0 : 1);
  }
}

// A hub object talking to a simulated hub of the given model and firmware.
struct Rig {
  // Members are built in declaration order, so unit and port already exist when the body
  // configures hub.
  Rig(int model, std::uint8_t firmware) : unit(sim::HubPreset(model, firmware)), port(&unit) {
    hub.SetPort(&port);
    hub.SetStationAddress(sim::kDefaultStation);
    hub.SetConnected(1);
  }
  void ReadLikeTheView() {
    // This follows the view: the plan comes from the model code read off the hub, the serial table
    // is switched on, then the full read runs.
    hub.SetReadPlan(hub.ReadModelCode());
    hub.Plan().ReadSerials = 1;
    hub.ReadAll(0, 0, 0, 1, 0);
  }
  // The check looks for an 8-byte Modbus function 3 request whose start register, big-endian in
  // bytes 2-3, is reg.
  bool Requested(std::uint16_t reg) {
    for (const auto& f : port.Written)
      if (f.size() == 8 && f[1] == 3 && ((f[2] << 8) | f[3]) == reg) return true;
    return false;
  }
  sim::UnitSimulator unit;
  SimPort port;
  THCUG3Object hub;
};

struct PlanCase {
  int model;
  std::uint8_t firmware;
  // These are the expected plan flags: 16-bit or 32-bit counters, the counter state table, and the
  // 0x8300 table.
  bool counters16, counters32, states, table8300;
};

class ReadPlan : public ::testing::TestWithParam<PlanCase> {};

TEST_P(ReadPlan, ReadsTheTablesOfTheModelAndDecodesThem) {
  const PlanCase c = GetParam();
  Rig rig(c.model, c.firmware);
  ASSERT_NO_THROW(rig.ReadLikeTheView());
  const TReadPlan& p = rig.hub.Decoded().Plan;
  EXPECT_EQ(p.Counters16, c.counters16);
  EXPECT_EQ(p.Counters32, c.counters32);
  EXPECT_EQ(p.ReadCounterStates, c.states);
  EXPECT_EQ(p.ReadTable8300, c.table8300);
  // The 0xA000 table is requested exactly when states are planned. The 32-bit counter table starts
  // at 0x4400 on model 16 and at 0xB000 on the others.
  EXPECT_EQ(rig.Requested(0xA000), c.states);
  EXPECT_EQ(rig.Requested(c.model == 16 ? 0x4400 : 0xB000), c.counters32);
  if (c.model != 16) {  // on 16 the 0x8200 table runs through 0x8300
    EXPECT_EQ(rig.Requested(0x8300), c.table8300);
  }

  const THubDecoded& d = rig.hub.Decoded();
  const int slots = sim::HubSlotCount(c.model);
  EXPECT_EQ(d.SlotsDecoded, slots);
  EXPECT_EQ(d.ModelCode, c.model);
  EXPECT_EQ(d.FirmwareText, VersionText(c.firmware));
  EXPECT_EQ(d.HubSerial.substr(0, 2), "HC");
  std::vector<bool> used(static_cast<std::size_t>(slots), false);
  for (int i : sim::HubSlotsInUse(c.model)) used[static_cast<std::size_t>(i)] = true;
  for (int i = 0; i < slots; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(d.Present[i], used[static_cast<std::size_t>(i)] ? 1 : 0);
    if (!used[static_cast<std::size_t>(i)]) continue;
    // In register 0x7300+i the low byte is the error count. The high byte is the signal, mapped
    // through kHubRssiTable on models 10 and 16 and taken raw on the rest.
    const std::uint16_t es = rig.unit.PeekRegister(static_cast<std::uint16_t>(0x7300 + i));
    EXPECT_EQ(d.ErrorCount[i], es & 0xFF);
    EXPECT_EQ(d.SignalAtHub[i],
              (c.model == 10 || c.model == 16) ? int{kHubRssiTable[es >> 8]} : es >> 8);
    EXPECT_EQ(d.UnitType[i], rig.unit.PeekRegister(static_cast<std::uint16_t>(0x8200 + i)) >> 8);
    const std::uint16_t w1 = rig.unit.PeekRegister(static_cast<std::uint16_t>(0x6500 + i));
    EXPECT_EQ(d.Serials[i][0], w1 >> 8);
    EXPECT_EQ(d.Serials[i][1], w1 & 0xFF);
    // 32-bit counters are hi*10000 + lo from base + 2i and base + 2i + 1, with base 0x4000 on
    // model 16 and 0xB000 elsewhere. 16-bit counters are the single register 0x4000 + i.
    const unsigned base = c.model == 16 ? 0x4000 : c.counters32 ? 0xB000 : 0x4000;
    const std::uint32_t counter =
        c.counters32 ? rig.unit.PeekRegister(static_cast<std::uint16_t>(base + 2 * i)) * 10000U +
                           rig.unit.PeekRegister(static_cast<std::uint16_t>(base + 2 * i + 1))
                     : rig.unit.PeekRegister(static_cast<std::uint16_t>(base + i));
    EXPECT_EQ(d.Counters[0][i], counter);
    if (c.states) {
      EXPECT_NE(d.CounterStateCode[0][i], 255);
      // With the state table read, each used slot has a real code and a non-negative value.
      // Without it, the code stays 255.
      EXPECT_GE(d.CounterValue[0][i], 0);
    } else {
      EXPECT_EQ(d.CounterStateCode[0][i], 255);
    }
  }
}

// On model 10 firmware changes the plan: 0x14 reads 16-bit counters only, and 0x15 adds states.
// 0x17 switches to 32-bit counters with states and the 0x8300 table, while 0x20 keeps 32-bit and
// 0x8300 without states. Model 16 moves to 32-bit at 0x17, and 44, 59 and 73 read 32-bit counters
// only.
INSTANTIATE_TEST_SUITE_P(ByModelAndFirmware, ReadPlan,
                         ::testing::Values(PlanCase{10, 0x14, true, false, false, false},
                                           PlanCase{10, 0x15, true, false, true, false},
                                           PlanCase{10, 0x17, false, true, true, true},
                                           PlanCase{10, 0x20, false, true, false, true},
                                           PlanCase{16, 0x16, true, false, false, false},
                                           PlanCase{16, 0x17, false, true, false, false},
                                           PlanCase{44, 0x12, false, true, false, false},
                                           PlanCase{59, 0x10, false, true, false, false},
                                           PlanCase{73, 0x21, false, true, false, false}));

TEST(HubObject, IdentityAndFrequencies) {
  Rig rig(10, 0x17);
  rig.ReadLikeTheView();
  const THubDecoded& d = rig.hub.Decoded();
  EXPECT_EQ(d.HubSerial, "HC102030");
  EXPECT_EQ(d.LoaderCode, "120A");
  EXPECT_EQ(d.FirmwareCode, "4C31");
  EXPECT_EQ(d.Frequencies[0], 433918750U);
  EXPECT_EQ(d.Frequencies[2], 433050000U);
  // The two-byte station 0x0501 prints as 0501.
  EXPECT_EQ(d.StationText, "0501");
  EXPECT_DOUBLE_EQ(d.TemperatureC, 21.44);

  // A frequency written goes to the hub as a channel number, big-endian.
  rig.hub.WriteTxFrequency(433920000);
  // 433920000 / 6250 = 69427.2 is stored as channel 69427 in the three bytes at 0x0055..0x0057.
  // Reading back therefore gives 69427*6250 = 433918750, not the value written.
  EXPECT_EQ(rig.unit.Peek(0x0055) << 16 | rig.unit.Peek(0x0056) << 8 | rig.unit.Peek(0x0057),
            433920000 / 6250);
  EXPECT_EQ(rig.hub.ReadTxFrequency(), 433920000U / 6250 * 6250);
}

TEST(HubObject, UnknownModelReadsNoTable) {
  Rig rig(10, 0x17);
  // Zeroing the model code at 0x000A makes the model unknown with no slots. The full read then
  // sends only 8-byte function 3 frames to slave 5 for single registers.
  rig.unit.Poke(0x000A, 0);
  EXPECT_EQ(rig.hub.ReadModelCode(), 0);
  EXPECT_EQ(rig.hub.SlotCount(), 0);
  rig.hub.SetReadPlan(0);
  rig.port.Written.clear();
  ASSERT_NO_THROW(rig.hub.ReadAll(0, 0, 0, 1, 0));
  int modbusReads = 0;
  for (const auto& f : rig.port.Written)
    if (f.size() == 8 && f[0] == 5 && f[1] == 3) ++modbusReads;
  EXPECT_EQ(modbusReads, 2);  // the two single registers
  EXPECT_EQ(rig.hub.Decoded().SlotsDecoded, 0);
}

TEST(HubObject, CorruptedModbusReplyIsRetriedNotTakenAsZeros) {
  Rig rig(44, 0x12);
  rig.hub.SetReadPlan(rig.hub.ReadModelCode());
  // Spoil the reply to the first table read of the full read.
  rig.unit.FailExchange(rig.unit.ExchangeCount() + 17, sim::FaultKind::Corrupt);
  rig.hub.ReadAll(0, 0, 0, 1, 0);
  const THubDecoded& d = rig.hub.Decoded();
  for (int i : sim::HubSlotsInUse(44))
    EXPECT_EQ(d.Words2000[i], static_cast<std::int16_t>(
                                  rig.unit.PeekRegister(static_cast<std::uint16_t>(0x2000 + i))));
  EXPECT_EQ(rig.hub.Decoded().Present[0], 1);
}

TEST(HubObject, FailedTriesRaiseAnAbortedRead) {
  Rig rig(44, 0x12);
  rig.hub.SetReadPlan(rig.hub.ReadModelCode());
  rig.hub.SetModbusTimeout(40);
  const int next = rig.unit.ExchangeCount() + 1;
  // Twenty corrupt exchanges in a row, from that same first table read on, outlast the retries, so
  // ReadAll throws.
  for (int k = 0; k < 20; ++k) rig.unit.FailExchange(next + 16 + k, sim::FaultKind::Corrupt);
  try {
    rig.hub.ReadAll(0, 0, 0, 1, 0);
    FAIL() << "no error";
  } catch (const EHubIOError& e) {
    const std::string m = e.what();
    // The message starts with the port error text, names the CRC fault and carries the abort note.
    // Afterwards the hub is idle, not busy and back at protocol 0.
    EXPECT_EQ(m.rfind("Error lectura puerto serie HCU.", 0), 0U) << m;
    EXPECT_NE(m.find("wrong CRC"), std::string::npos) << m;
    EXPECT_NE(m.find(" Lectura HCU abortada."), std::string::npos) << m;
  }
  EXPECT_EQ(rig.hub.ActivityState(), 0);
  EXPECT_FALSE(rig.hub.Busy());
  EXPECT_EQ(rig.hub.GetProtocol(), 0);
}

TEST(HubObject, ExceptionReplyIsAFailureThatNamesIt) {
  Rig rig(10, 0x14);
  // With protocol 1, reading 0xE000 draws an exception reply, and the thrown error must carry its
  // name.
  rig.hub.SetProtocol(1);
  try {
    rig.hub.LeeRegConReintentos(0xE000, 4, 3);
    FAIL() << "no error";
  } catch (const EHubIOError& e) {
    EXPECT_NE(std::string(e.what()).find("Illegal data address"), std::string::npos) << e.what();
  }
}

TEST(HubObject, StopFlagEndsTheReadBetweenTransactions) {
  Rig rig(16, 0x17);
  std::atomic<bool> stop{false};
  rig.hub.SetStopFlag(&stop);
  rig.hub.SetReadPlan(rig.hub.ReadModelCode());
  int tables = 0;
  // The callback raises the flag after the third table. The hub sees it before the next
  // transaction and throws EHubCancelled, so progress never reaches 4.
  rig.hub.OnProgress = [&](int done, int) {
    tables = done;
    if (done == 3) stop = true;
  };
  EXPECT_THROW(rig.hub.ReadAll(0, 0, 0, 1, 0), EHubCancelled);
  EXPECT_EQ(tables, 3);
  EXPECT_EQ(rig.hub.ActivityState(), 0);
}

TEST(HubObject, ProgressCountsEveryTable) {
  Rig rig(10, 0x17);
  rig.hub.SetReadPlan(rig.hub.ReadModelCode());
  rig.hub.Plan().ReadSerials = 1;
  int last = -1, total = -1;
  // done must rise by exactly one from 0 and end equal to the total, which is the planned table
  // count.
  rig.hub.OnProgress = [&](int done, int all) {
    EXPECT_EQ(done, last + 1);
    last = done;
    total = all;
  };
  rig.hub.ReadAll(0, 0, 0, 1, 0);
  EXPECT_EQ(last, total);
  EXPECT_EQ(total, rig.hub.PlannedTableCount());
  EXPECT_GT(total, 10);
}

TEST(HubObject, OrderWordsReadAndWrite) {
  Rig rig(10, 0x17);
  rig.hub.ReadModelCode();
  rig.hub.ReadOrders();
  // Slot i's order word is read from register i.
  EXPECT_EQ(rig.hub.Orders()[0].Raw, rig.unit.PeekRegister(0));
  EXPECT_EQ(rig.hub.Orders()[100].Bit15, 1);  // no unit there
  rig.hub.Orders()[5].Value = 777;
  rig.hub.Orders()[5].Bit13Inverted = 1;
  rig.hub.PendingOrders()[5] = 1;
  rig.hub.Orders()[40].Bit14 = 1;
  rig.hub.PendingOrders()[40] = 1;
  // Slots 5 and 40 are marked pending and written. Slot 5's register becomes 777 with bit 13 clear
  // because Bit13Inverted is 1, and its pending mark is cleared afterwards.
  EXPECT_TRUE(rig.hub.WriteOrders(false));
  EXPECT_EQ(rig.unit.PeekRegister(5), 777);
  EXPECT_EQ(rig.unit.PeekRegister(40), EncodeOrderWord(rig.hub.Orders()[40]));
  EXPECT_EQ(rig.hub.PendingOrders()[5], 0);
}

TEST(HubObject, ModbusReadFailureHandsZeros) {
  Rig rig(10, 0x14);
  rig.hub.SetModbusTimeout(30);
  TSerialModbusClient& mb = rig.hub.Modbus();
  mb.Slave = 5;
  std::array<std::uint16_t, 4> dest{1, 2, 3, 4};
  rig.unit.FailNext(sim::FaultKind::Drop);
  // With the reply dropped, ReadBlock fails and zeroes the whole destination instead of keeping
  // the old values, and the next try succeeds.
  EXPECT_FALSE(mb.ReadBlock(0x7300, 4, 3, dest.data()));
  EXPECT_EQ(dest, (std::array<std::uint16_t, 4>{}));
  EXPECT_TRUE(mb.ReadBlock(0x7300, 4, 3, dest.data()));
  EXPECT_EQ(dest[0], rig.unit.PeekRegister(0x7300));
}

TEST(HubClients, LateReplyWaitingInTheInputIsNotTaken) {
  Rig rig(10, 0x14);
  TSerialModbusClient& mb = rig.hub.Modbus();
  mb.Slave = 5;
  // The reply to an earlier read of 0x7300 (same length) arrives late.
  std::array<std::uint16_t, 2> dest{};
  ASSERT_TRUE(mb.ReadBlock(0x7300, 2, 3, dest.data()));
  // A well-formed reply for the earlier 0x7300 read, with the same slave, function and length, is
  // planted before the 0x8200 request. It must not be taken, so the values match 0x8200 and
  // 0x8201.
  std::vector<std::uint8_t> stale = {5, 3, 4, 0xDE, 0xAD, 0xBE, 0xEF};
  stale.resize(9);
  PutCrc(stale.data(), 7);
  rig.port.Plant(stale);
  ASSERT_TRUE(mb.ReadBlock(0x8200, 2, 3, dest.data()));
  EXPECT_EQ(dest[0], rig.unit.PeekRegister(0x8200));
  EXPECT_EQ(dest[1], rig.unit.PeekRegister(0x8201));

  TSerialQuilbusClient& qb = rig.hub.Quilbus();
  qb.Station = sim::kDefaultStation;
  // The same holds for Quilbus: a stale reply giving 0x63 for the model address is ignored, and
  // the real model 10 is read.
  std::vector<std::uint8_t> late = {0x05, 0x01, 0x04, 0x00, 0x0A, 0x01, 0x63};
  late.resize(9);
  PutCrc(late.data(), 7);
  rig.port.Plant(late);
  std::uint8_t model = 0;
  ASSERT_TRUE(qb.ReadBlock(0x000A, 1, 3, &model));
  EXPECT_EQ(model, 10);
}

TEST(HubClients, QuilbusReplyInPiecesAndOverlong) {
  Rig rig(10, 0x14);
  TSerialQuilbusClient& qb = rig.hub.Quilbus();
  qb.Station = sim::kDefaultStation;
  qb.SetWaitBudget(3);
  std::array<std::uint8_t, 8> serial{};
  rig.port.PieceSize = 3;
  // Replies split into 3-byte pieces still assemble the serial HC102030 from Quilbus address 0.
  ASSERT_TRUE(qb.ReadBlock(0, 8, 3, serial.data()));
  EXPECT_EQ(std::string(serial.begin(), serial.end()), "HC102030");
  // One byte too many never makes a reply.
  rig.port.PieceSize = 1000;
  // The unit is silenced so that the only reply the client sees is the one AfterWrite plants.
  rig.unit.SetSilent(true);
  std::vector<std::uint8_t> reply = {0x05, 0x01, 0x04, 0x00, 0x00, 0x01, 0x42};
  reply.resize(9);
  PutCrc(reply.data(), 7);
  reply.push_back(0x00);
  // The planted bytes must arrive after the request: plant them from Write.
  class AfterWrite : public hubtest::SimPort {
   public:
    AfterWrite(sim::UnitSimulator* u, std::vector<std::uint8_t> r) : SimPort(u), R(std::move(r)) {}
    bool Write(const std::uint8_t* d, std::size_t n) override {
      SimPort::Write(d, n);
      Plant(R);
      return true;
    }
    std::vector<std::uint8_t> R;
  } port(&rig.unit, reply);
  // A fresh client is opened on the new port. A reply one byte longer than expected fails the
  // read, and the same reply without the extra byte gives 0x42.
  TSerialQuilbusClient fresh;
  fresh.SetPort(&port);
  fresh.Open();
  fresh.SetWaitBudget(3);
  std::uint8_t b = 0;
  EXPECT_FALSE(fresh.ReadBlock(0, 1, 3, &b));
  reply.pop_back();
  port.R = reply;
  EXPECT_TRUE(fresh.ReadBlock(0, 1, 3, &b));
  EXPECT_EQ(b, 0x42);
}

TEST(HubClients, ClosedPortAndOpenFailure) {
  sim::UnitSimulator unit(sim::HubPreset(10, 0x14));
  SimPort port(&unit);
  port.FCanOpen = false;
  TSerialQuilbusClient qb;
  qb.SetPort(&port);
  std::uint8_t b = 0;
  // Without Open the read fails and nothing is written to the port.
  EXPECT_FALSE(qb.ReadBlock(0, 1, 3, &b));
  EXPECT_TRUE(port.Written.empty());
  EXPECT_FALSE(qb.Open());
  // A refused open leaves this error text in LastError.
  EXPECT_EQ(qb.LastError(), "No puedo abrir el puerto.");
  TSerialModbusClient mb;
  mb.SetPort(&port);
  EXPECT_FALSE(mb.Open());
  port.FCanOpen = true;
  // Open succeeds once the port allows it.
  EXPECT_TRUE(mb.Open());
  EXPECT_FALSE(mb.Open());  // already open
}

}  // namespace
}  // namespace verdalo::hubdata
