/*
 * Drives UnitSimulator end to end through its pty, the way a master would. SimulatorTest starts a
 * simulated unit of one model and opens a Line on its slave path. Tests then exchange frames built
 * with SimLine.h and check replies, stored memory, recorded requests, orders and status counters.
 * Other tests cover fault injection, silence, transcripts, Start and Stop, line pacing and
 * statistics, the terminal link helpers, Respond without a terminal, and the firmware loader. A
 * short timeout with an empty result stands for no answer.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>

#include "SimLine.h"
#include "sim/HistoryLog.h"
#include "sim/TerminalLink.h"
#include "sim/UnitSimulator.h"

using namespace verdalo::sim;
using namespace simtest;

namespace {

constexpr unsigned kStation = kDefaultStation;  // 0x0501

class SimulatorTest : public ::testing::Test {
 protected:
  // Start must succeed before SlavePath names a terminal to open. A failed ASSERT here returns
  // only from Open.
  void Open(int model) {
    unit = std::make_unique<UnitSimulator>(model);
    std::string error;
    ASSERT_TRUE(unit->Start(&error)) << error;
    line = std::make_unique<Line>(unit->SlavePath());
    ASSERT_TRUE(line->Ok());
  }
  // A read reply is six header bytes, n data bytes and two CRC bytes, hence n + 8, and the data
  // starts at offset 6. A short reply yields an empty result after the failed expectations.
  Bytes ReadBack(unsigned address, unsigned n) {
    const Bytes reply = line->Exchange(Read(kStation, address, n), n + 8);
    EXPECT_EQ(reply.size(), n + 8);
    EXPECT_TRUE(GoodCrc(reply));
    if (reply.size() != n + 8) return {};
    return Bytes(reply.begin() + 6, reply.end() - 2);
  }
  // Joins the two bytes big-endian. 0xFFFFFFFF marks a failed read, since no two-byte word can
  // take that value.
  unsigned Word(unsigned address) {
    const Bytes b = ReadBack(address, 2);
    return b.size() == 2 ? (b[0] << 8) | b[1] : 0xFFFFFFFF;
  }
  // A write is acknowledged with eight bytes: the request's first six echoed, followed by a CRC.
  void Ack(const Bytes& frame) {
    const Bytes reply = line->Exchange(frame, 8);
    ASSERT_EQ(reply.size(), 8u);
    EXPECT_TRUE(std::equal(reply.begin(), reply.begin() + 6, frame.begin()));
    EXPECT_TRUE(GoodCrc(reply));
  }

  std::unique_ptr<UnitSimulator> unit;
  std::unique_ptr<Line> line;
};

}  // namespace

TEST_F(SimulatorTest, ReadReplyLayoutAndStationDetection) {
  Open(72);
  // Station 0 reaches the unit whatever its address. The reply echoes station 0 with function 4
  // and carries the unit's 0x0501 as data.
  const Bytes request = Read(0, 0x50, 2);
  const Bytes reply = line->Exchange(request, 10);
  // station, function 4, address, count, data, checksum low byte first
  ASSERT_EQ(reply.size(), 10u);
  EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 6), (Bytes{0, 0, 4, 0, 0x50, 2}));
  EXPECT_EQ(reply[6], 0x05);
  EXPECT_EQ(reply[7], 0x01);
  EXPECT_TRUE(GoodCrc(reply));
  EXPECT_EQ(ReadBack(522, 1), Bytes{72});
  // Requests holds the raw request frames in the order they arrived.
  EXPECT_EQ(unit->Requests().front(), request);
}

TEST_F(SimulatorTest, OtherStationsGetNoAnswer) {
  Open(20);
  // The 150 ms timeout only has to be long enough to observe silence.
  EXPECT_TRUE(line->Exchange(Read(0x0502, 0x50, 2), 10, 150).empty());
  EXPECT_TRUE(line->Exchange(Read(0x0601, 0x50, 2), 10, 150).empty());
  EXPECT_EQ(line->Exchange(Read(kStation, 0x50, 2), 10).size(), 10u);
  // The request to another station is still recorded, but not counted.
  EXPECT_EQ(unit->Requests().size(), 3u);
  EXPECT_EQ(unit->ExchangeCount(), 1);
  // The unit answers to a new address as soon as its memory holds it.
  unit->SetStationAddress(0x0A02);
  EXPECT_EQ(line->Exchange(Read(0x0A02, 0x50, 2), 10).size(), 10u);
}

TEST_F(SimulatorTest, WriteAndLongWriteEchoTheHeaderAndStore) {
  Open(63);
  // Ack checks the echo, and reading the eight bytes back shows they were stored.
  Ack(Write(kStation, 0x0218, {1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(ReadBack(0x0218, 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));

  const Bytes frame = LongWrite(kStation, 0x01234D, {0xAA, 0xBB});
  // A long write has a seven-byte header, so its acknowledgement is nine bytes: the seven echoed
  // plus the CRC.
  const Bytes reply = line->Exchange(frame, 9);
  ASSERT_EQ(reply.size(), 9u);
  EXPECT_TRUE(std::equal(reply.begin(), reply.begin() + 7, frame.begin()));
  EXPECT_TRUE(GoodCrc(reply));
  EXPECT_EQ(unit->Peek(0x01234D), 0xAA);
  EXPECT_EQ(unit->Peek(0x01234E), 0xBB);
}

TEST_F(SimulatorTest, FramesInPiecesGarbageAndBadChecksums) {
  Open(72);
  const Bytes frame = Read(kStation, 522, 1);
  // The unit answers only once the frame is whole, with 6 header bytes, 1 data byte and 2 CRC
  // bytes, which makes 9.
  line->Send(Bytes(frame.begin(), frame.begin() + 3));
  EXPECT_TRUE(line->Receive(1, 50).empty());
  line->Send(Bytes(frame.begin() + 3, frame.end()));
  EXPECT_EQ(line->Receive(9).size(), 9u);

  line->Send({0x13, 0x37, 0xFF});  // noise on the line
  EXPECT_EQ(line->Exchange(frame, 9).size(), 9u);

  Bytes bad = frame;
  // Flipping a bit in the CRC's high byte makes the frame fail its check.
  bad.back() ^= 0x01;
  EXPECT_TRUE(line->Exchange(bad, 9, 150).empty());  // no answer, as a real unit
  EXPECT_EQ(line->Exchange(frame, 9).size(), 9u);
}

TEST_F(SimulatorTest, TheSuiteMayCloseAndReopenTheTerminal) {
  Open(72);
  // After the suite's side is closed and the slave path reopened, the running unit must still be
  // reachable.
  line.reset();
  line = std::make_unique<Line>(unit->SlavePath());
  ASSERT_TRUE(line->Ok());
  EXPECT_EQ(line->Exchange(Read(0, 0x50, 2), 10).size(), 10u);
}

TEST_F(SimulatorTest, FieldUnitOrdersChangeTheUnit) {
  Open(20);
  // The confirmation parameter repeats kConfirmationByte in each of its three bytes.
  const unsigned confirmed = kConfirmationByte * 0x010101u;

  Ack(Order(kStation, 1, 0));
  EXPECT_TRUE(unit->Status().txTest);
  Ack(Order(kStation, 0, 0));
  EXPECT_FALSE(unit->Status().txTest);

  Ack(Order(kStation, 4, 0x0009));  // outputs 1 and 4 on
  EXPECT_EQ(Word(1488), 0x0009u);
  EXPECT_EQ(Word(1490), 0x0009u);

  // The measurement cells are zeroed first, so the values read back must have been filled in by
  // the order.
  unit->PokeBlock(1310, {0, 0});
  Ack(Order(kStation, 5, 16));  // supply measurement
  EXPECT_GE(ReadBack(1310, 1)[0], 127);
  EXPECT_GT(ReadBack(1311, 1)[0], 94);
  unit->PokeBlock(1316, {0, 0});
  Ack(Order(kStation, 5, 1));  // analog input 1
  EXPECT_LE(Word(1316), 32767u);

  // Order 17 without the confirmation is refused and counted as such. With it the unit restarts,
  // and order 14 then adds a second restart.
  Ack(Order(kStation, 17, 0));  // no confirmation: nothing happens
  EXPECT_EQ(unit->Status().restarts, 0);
  EXPECT_EQ(unit->Status().refusedRestarts, 1);
  Ack(Order(kStation, 17, confirmed));
  Ack(Order(kStation, 14, 0));
  EXPECT_EQ(unit->Status().restarts, 2);

  Ack(Order(kStation, 16, 0));  // RAM cleared: outputs off, alarms gone
  EXPECT_EQ(Word(1488), 0u);
  EXPECT_EQ(Word(1486), 0u);
  EXPECT_EQ(unit->Status().ramClears, 1);

  // A long write of kPageMarkerByte to address 1 counts as a page mark.
  const Bytes marker = line->Exchange(LongWrite(kStation, 1, {kPageMarkerByte}), 9);
  EXPECT_EQ(marker.size(), 9u);
  EXPECT_EQ(unit->Status().pageMarks, 1);

  // Nine orders were sent above, and index 2 is the one that switched the outputs.
  ASSERT_EQ(unit->Orders().size(), 9u);
  EXPECT_EQ(unit->Orders()[2].code, 4);
  EXPECT_EQ(unit->Orders()[2].parameter, 0x0009u);
}

TEST_F(SimulatorTest, FieldUnitReceiveTestMovesTheRssiUntilAReset) {
  Open(72);
  unit->Poke(1308, 72);
  EXPECT_EQ(ReadBack(1308, 1), Bytes({72}));  // no test: the last RSSI stays
  Ack(Order(kStation, 2, 0));
  EXPECT_TRUE(unit->Status().rxTest);
  std::set<int> seen;
  // During the receive test every read of 1308 falls within 62 to 98, and twenty reads must show
  // more than three different values.
  for (int i = 0; i < 20; ++i) {
    const Bytes b = ReadBack(1308, 1);
    ASSERT_EQ(b.size(), 1u);
    EXPECT_GE(b[0], 62);
    EXPECT_LE(b[0], 98);
    seen.insert(b[0]);
  }
  EXPECT_GT(seen.size(), 3u);
  // Order 19 ends the test and counts both a reset and a restart.
  Ack(Order(kStation, 19, 0));
  EXPECT_FALSE(unit->Status().rxTest);
  EXPECT_EQ(unit->Status().resets, 1);
  EXPECT_EQ(unit->Status().restarts, 1);
}

TEST_F(SimulatorTest, ClearingTheHistoryEmptiesTheRing) {
  Open(20);
  const Bytes pointers = ReadBack(kLogPointers, 6);
  ASSERT_EQ(pointers.size(), 6u);
  const unsigned begin = (pointers[0] << 8) | pointers[1];
  // The write position must differ from the ring start, so the preset ring holds records before
  // the clear.
  EXPECT_NE((pointers[4] << 8) | pointers[5], static_cast<int>(begin));
  // Order 24 moves the write position back to the ring start and zeroes at least the first 16
  // bytes.
  Ack(Order(kStation, 24, 0));
  EXPECT_EQ(Word(kLogPointers + 4), begin);
  EXPECT_EQ(ReadBack(begin, 16), Bytes(16, 0));
  EXPECT_EQ(unit->Status().historyClears, 1);
}

TEST_F(SimulatorTest, ClockWriteSetsTheUnitClock) {
  Open(72);
  Ack(Write(kStation, 1472, {0, 5, 30, 14, 24, 12, 21, 5}));  // 14:30:05, 24 Dec 2021
  // Reading from 1473 shifts the indexes by one against the written bytes. clock[0] is not
  // checked.
  const Bytes clock = ReadBack(1473, 7);
  ASSERT_EQ(clock.size(), 7u);
  EXPECT_EQ(clock[1], 30);  // minutes: a test taking a minute is already broken
  EXPECT_EQ(clock[2], 14);
  EXPECT_EQ(clock[3], 24);
  EXPECT_EQ(clock[4], 12);
  EXPECT_EQ(clock[5], 21);
  EXPECT_EQ(clock[6], 5);
}

TEST_F(SimulatorTest, HubOrdersAndConfigurationTakeEffectOnRestart) {
  Open(44);
  // Order 15 with a nonzero parameter starts the hub's transmit test, and with 0 stops it. Order
  // 18 works the same way for the receive test.
  Ack(Order(kStation, 15, 0x001200));
  EXPECT_TRUE(unit->Status().hubTxTest);
  Ack(Order(kStation, 15, 0));
  EXPECT_FALSE(unit->Status().hubTxTest);
  Ack(Order(kStation, 18, 1));
  EXPECT_TRUE(unit->Status().hubRxTest);
  EXPECT_EQ(ReadBack(1361, 1).size(), 1u);
  Ack(Order(kStation, 18, 0));
  EXPECT_FALSE(unit->Status().hubRxTest);

  // After 0x11 is written over the polling table, order 22 puts the saved contents back.
  const Bytes table = unit->PeekBlock(64000, 64);
  Ack(Write(kStation, 64000, Bytes(64, 0x11)));
  Ack(Order(kStation, 22, 0));
  EXPECT_EQ(unit->PeekBlock(64000, 64), table);

  // Configuration goes to its shadow page, the markers, then the restart.
  Bytes config = unit->PeekBlock(80, 47);
  // Byte 10 of the 47-byte block from 80 is cell 90. It must change only after the confirmed
  // restart.
  config[10] = 0x3C;
  Ack(Write(kStation, 65104, config));
  // These two marker writes into the page map are what the pageMarks count of 2 reflects.
  Ack(Write(kStation, 64639, {kPageMarkerByte}));
  Ack(Write(kStation, 64637, {kPageMarkerByte}));
  EXPECT_NE(unit->Peek(90), 0x3C);
  Ack(Order(kStation, 17, kConfirmationByte * 0x010101u));
  EXPECT_EQ(unit->Peek(90), 0x3C);
  EXPECT_EQ(unit->Status().pageMarks, 2);
}

TEST_F(SimulatorTest, ModbusReadAndWriteOnAHub) {
  Open(10);
  // A reply to 31 registers is slave, function, byte count 62, the 62 data bytes and the CRC, 67
  // bytes in all. Register 0x2000 carries the value of cell 1360.
  const Bytes reply = line->Exchange(ModbusRead(5, 0x2000, 31), 67);
  ASSERT_EQ(reply.size(), 67u);
  EXPECT_EQ(reply[0], 5);
  EXPECT_EQ(reply[1], 3);
  EXPECT_EQ(reply[2], 62);
  EXPECT_TRUE(GoodCrc(reply));
  EXPECT_EQ((reply[3] << 8) | reply[4], unit->Peek(1360));  // temperature first

  const Bytes clock = {0, 5, 30, 14, 24, 12, 21, 5};
  // The acknowledgement echoes slave, function, register and a register count of 4 for the 8
  // bytes.
  const Bytes ack = line->Exchange(ModbusWrite(5, 0x3008, clock), 8);
  ASSERT_EQ(ack.size(), 8u);
  EXPECT_EQ(Bytes(ack.begin(), ack.begin() + 6), (Bytes{5, 16, 0x30, 0x08, 0, 4}));
  EXPECT_TRUE(GoodCrc(ack));
  // The clock written through the registers appears in hub memory from 1377, shifted by one index
  // as in ClockWriteSetsTheUnitClock.
  const Bytes hubClock = ReadBack(1377, 7);
  ASSERT_EQ(hubClock.size(), 7u);
  EXPECT_EQ(hubClock[2], 14);
  EXPECT_EQ(hubClock[3], 24);
  EXPECT_EQ(hubClock[5], 21);

  EXPECT_TRUE(line->Exchange(ModbusRead(6, 0x2000, 1), 7, 150).empty());  // another slave
}

TEST_F(SimulatorTest, ModbusRegistersTheHubDoesNotHoldGiveAnException) {
  Open(73);
  struct Case {
    Bytes request;
    std::uint8_t function;
  };
  // An exception reply is five bytes: the slave, the function with bit 7 set (0x83 for a read,
  // 0x90 for a write), exception code 2 and the CRC.
  const Case cases[] = {
      {ModbusRead(5, 0x1000, 1), 0x83},              // nothing there
      {ModbusRead(5, 0x2100, 1), 0x83},              // between the slot tables
      {ModbusRead(5, 0xFFFF, 2), 0x83},              // past the end of the register space
      {ModbusWrite(5, 0x4000, {0, 1}), 0x90},        // nothing there
      {ModbusWrite(5, 0x300F, {0, 1, 2, 3}), 0x90},  // runs past the clock registers
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(verdalo::HexText(c.request));
    const Bytes reply = line->Exchange(c.request, 5);
    ASSERT_EQ(reply.size(), 5u);
    EXPECT_EQ(Bytes(reply.begin(), reply.begin() + 3), (Bytes{5, c.function, 0x02}));
    EXPECT_TRUE(GoodCrc(reply));
  }
  EXPECT_EQ(unit->PeekRegister(0x300F), 0u);  // a refused write changes nothing
  // A read of the four clock registers still works: 3 header bytes, 8 data bytes and 2 CRC bytes
  // make 13.
  EXPECT_EQ(line->Exchange(ModbusRead(5, 0x3008, 4), 13).size(), 13u);
}

TEST_F(SimulatorTest, FieldUnitsIgnoreModbus) {
  Open(72);
  EXPECT_TRUE(line->Exchange(ModbusRead(5, 0x2000, 1), 7, 150).empty());
}

TEST_F(SimulatorTest, EveryFaultMode) {
  Open(72);
  // A late reply is held for 250 ms, longer than the 150 ms the loop waits.
  unit->SetLateDelay(250);
  const Bytes request = Read(kStation, 512, 8);
  // The clean reply is 16 bytes: 6 header, 8 data and 2 CRC.
  const Bytes clean = line->Exchange(request, 16);
  ASSERT_EQ(clean.size(), 16u);

  struct Case {
    FaultKind kind;
    const char* name;
  };
  for (const Case& c :
       {Case{FaultKind::Drop, "drop"}, Case{FaultKind::Corrupt, "corrupt"},
        Case{FaultKind::Truncate, "truncate"}, Case{FaultKind::Garbage, "garbage"},
        Case{FaultKind::Late, "late"}, Case{FaultKind::WrongStation, "wrongstation"},
        Case{FaultKind::WrongAddress, "wrongaddress"}}) {
    SCOPED_TRACE(c.name);
    // Each case checks that the injected fault covers one reply only, by comparing the following
    // exchange with the clean reply.
    unit->FailNext(c.kind);
    const Bytes got = line->Exchange(request, 64, 150);
    switch (c.kind) {
      case FaultKind::Drop:
        EXPECT_TRUE(got.empty());
        break;
      case FaultKind::Corrupt:
        ASSERT_EQ(got.size(), 16u);
        EXPECT_NE(got, clean);
        EXPECT_FALSE(GoodCrc(got));
        break;
      case FaultKind::Truncate:
        EXPECT_GE(got.size(), 1u);
        EXPECT_LT(got.size(), 16u);
        break;
      case FaultKind::Garbage:
        ASSERT_GT(got.size(), 16u);
        // The garbage comes before an untouched reply, so the last 16 bytes received are the clean
        // reply.
        EXPECT_EQ(Bytes(got.end() - 16, got.end()), clean);
        break;
      case FaultKind::Late: {
        EXPECT_TRUE(got.empty());                   // not within the master's timeout...
        // Waiting up to 1000 ms collects the late reply, so it does not leak into the next
        // exchange.
        EXPECT_EQ(line->Receive(16, 1000), clean);  // ...but it does come
        break;
      }
      case FaultKind::WrongStation:
        ASSERT_EQ(got.size(), 16u);
        EXPECT_TRUE(GoodCrc(got));
        EXPECT_NE((got[0] << 8) | got[1], static_cast<int>(kStation));
        break;
      case FaultKind::WrongAddress:
        ASSERT_EQ(got.size(), 16u);
        EXPECT_TRUE(GoodCrc(got));
        EXPECT_EQ((got[3] << 8) | got[4], 513);  // not the 512 asked for
        break;
      default:
        break;
    }
    EXPECT_EQ(line->Exchange(request, 16), clean);  // the next one is clean again
  }
}

TEST_F(SimulatorTest, FailExchangeByNumberAndRates) {
  Open(72);
  // Exchanges are numbered from 1, so only the third one is dropped.
  unit->FailExchange(3, FaultKind::Drop);
  const Bytes request = Read(0, 0x50, 2);
  EXPECT_EQ(line->Exchange(request, 10).size(), 10u);
  EXPECT_EQ(line->Exchange(request, 10).size(), 10u);
  EXPECT_TRUE(line->Exchange(request, 10, 150).empty());
  EXPECT_EQ(line->Exchange(request, 10).size(), 10u);

  FaultRates always;
  always.drop = 1.0;
  // A drop rate of 1.0 drops the next reply, and ClearFaults makes the unit answer again.
  unit->SetFaultRates(always, 7);
  EXPECT_TRUE(line->Exchange(request, 10, 100).empty());
  unit->ClearFaults();
  EXPECT_EQ(line->Exchange(request, 10).size(), 10u);
}

TEST_F(SimulatorTest, SilentUnitReadsButNeverAnswers) {
  Open(72);
  // In silent mode requests are still recorded, but the unit neither answers nor stores the
  // written byte.
  unit->SetSilent(true);
  EXPECT_TRUE(line->Exchange(Read(0, 0x50, 2), 10, 150).empty());
  EXPECT_TRUE(line->Exchange(Write(kStation, 0x0218, {9}), 8, 100).empty());
  EXPECT_NE(unit->Peek(0x0218), 9);
  EXPECT_EQ(unit->Requests().size(), 2u);
}

TEST_F(SimulatorTest, TranscriptShowsRequestAndReply) {
  std::mutex mu;
  std::vector<std::string> lines;
  unit = std::make_unique<UnitSimulator>(72);
  // The lock guards the vector. Stop returns before lines is read.
  unit->SetTranscript([&](const std::string& l) {
    std::lock_guard<std::mutex> lock(mu);
    lines.push_back(l);
  });
  ASSERT_TRUE(unit->Start());
  line = std::make_unique<Line>(unit->SlavePath());
  const Bytes reply = line->Exchange(Read(0, 0x50, 2), 10);
  unit->Stop();  // joins: every line is in
  ASSERT_EQ(lines.size(), 2u);
  // The transcript holds one Rx line with the request's hex bytes and one Tx line with the reply.
  EXPECT_NE(lines[0].find("Rx : 00 00 03 00 50 02 "), std::string::npos);
  EXPECT_NE(lines[1].find("Tx : " + verdalo::HexText(reply)), std::string::npos);
}

TEST(UnitSimulatorLifetime, StopIsSafeToRepeatAndRestartWorks) {
  UnitSimulator unit(6);
  // Calling Stop before Start, or twice in a row, is harmless. After Stop, SlavePath is empty, and
  // a second Start gives a working terminal again.
  unit.Stop();
  ASSERT_TRUE(unit.Start());
  const std::string first = unit.SlavePath();
  EXPECT_FALSE(first.empty());
  unit.Stop();
  unit.Stop();
  EXPECT_TRUE(unit.SlavePath().empty());
  ASSERT_TRUE(unit.Start());
  Line line(unit.SlavePath());
  EXPECT_EQ(line.Exchange(Read(0, 0x50, 2), 10).size(), 10u);
}

TEST(Mbpoll, ReadsHoldingRegistersFromTheSimulatedHub) {
  if (::access("/usr/bin/mbpoll", X_OK) != 0) GTEST_SKIP() << "mbpoll is not installed";
  UnitSimulator hub(73);
  ASSERT_TRUE(hub.Start());
  // Polls once, with -1, 31 holding registers (-t 4) from 8192, which is 0x2000. It uses
  // zero-based references (-0), slave 5, RTU at 9600 baud without parity and a one-second timeout,
  // while timeout 10 bounds the whole run.
  const std::string command =
      "timeout 10 /usr/bin/mbpoll -m rtu -a 5 -b 9600 -P none -0 -r 8192 -c 31 -t 4 -1 -o 1 " +
      hub.SlavePath() + " 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buf[256];
  while (std::fgets(buf, sizeof buf, pipe)) output += buf;
  const int status = ::pclose(pipe);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << output;
  // mbpoll prints each register as its address in brackets, a colon, a tab and the value. The
  // first must equal cell 1360, and the last is 8222, which is 8192 + 30.
  const std::string temperature = "[8192]: \t" + std::to_string(hub.Peek(1360));
  EXPECT_NE(output.find(temperature), std::string::npos) << output;
  EXPECT_NE(output.find("[8222]:"), std::string::npos) << output;
}

TEST(WireTime, EveryBitOfEveryByteCounts) {
  struct Case {
    std::size_t bytes;
    int baud, bitsPerByte, ms;
  };
  // The results show the wire time rounded up to whole milliseconds, with 0 when baud is 0. For
  // example, 8 bytes of 10 bits at 19200 baud is 4.17 ms, which rounds up to 5.
  const Case cases[] = {
      {10, 9600, 10, 11},                    // 8N1: 100 bits = 10.4 ms, rounded up
      {10, 9600, 11, 12},                    // 8E1: a parity bit per byte
      {120, 1200, 11, 1100},                 // 120 bytes of 11 bits at 1200 baud
      {8, 19200, 10, 5},     {8, 0, 10, 0},  // no line realism
  };
  for (const Case& c : cases)
    EXPECT_EQ(WireTimeMs(c.bytes, c.baud, c.bitsPerByte), c.ms)
        << c.bytes << " bytes at " << c.baud << " baud, " << c.bitsPerByte << " bits";
}

// At a slow rate both directions take their time on the wire: a reply
// comes no sooner than request + reply would take, and the run's statistics
// count what crossed the line, other stations' frames included.
TEST_F(SimulatorTest, RequestsAndRepliesArePacedAndCounted) {
  Open(72);
  unit->SetBaud(1200);                             // 10 bits a byte: 8.33 ms each
  const Bytes request = Read(kStation, 0x50, 32);  // 8 bytes out, 40 back
  const auto start = std::chrono::steady_clock::now();
  const Bytes reply = line->Exchange(request, 40, 2000);
  const auto took = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - start)
                        .count();
  ASSERT_EQ(reply.size(), 40u);
  // The 8 request bytes and the 40 reply bytes are both paced, and 48 bytes of 10 bits at 1200
  // baud take 400 ms. The 1 ms slack allows for rounding.
  EXPECT_GE(took, WireTimeMs(48, 1200, 10) - 1);
  line->Send(Read(0x0777, 0x50, 2));  // another station's: heard, not answered
  // This only waits long enough for the unit to take in the other station's frame.
  line->Receive(1, 150);
  const LineStats stats = unit->Stats();
  EXPECT_EQ(stats.requests, 2);
  EXPECT_EQ(stats.replies, 1);
  // The byte counts include both 8-byte requests, and the wire time adds both requests to the one
  // reply.
  EXPECT_EQ(stats.requestBytes, 16u);
  EXPECT_EQ(stats.replyBytes, 40u);
  EXPECT_EQ(stats.wireUs, 2 * WireTimeUs(8, 1200, 10) + WireTimeUs(40, 1200, 10));
  EXPECT_EQ(stats.baud, 1200);
  unit->ClearStats();
  EXPECT_EQ(unit->Stats().requests, 0);
}

TEST(TerminalLink, ReplacesOnlyALinkAndRemovesOnlyItsOwn) {
  // A new directory named with the process id keeps separate runs apart.
  const std::string dir = ::testing::TempDir() + "simlink" + std::to_string(::getpid());
  ASSERT_EQ(::mkdir(dir.c_str(), 0700), 0);
  const std::string link = dir + "/unit", file = dir + "/notes.txt";
  std::string error;

  ASSERT_TRUE(MakeTerminalLink(link, "/dev/pts/98", &error)) << error;
  // The second call replaces the existing symlink with the new target.
  ASSERT_TRUE(MakeTerminalLink(link, "/dev/pts/99", &error)) << error;  // an earlier run's link
  char target[64] = {};
  ASSERT_GT(::readlink(link.c_str(), target, sizeof target - 1), 0);
  EXPECT_STREQ(target, "/dev/pts/99");

  RemoveTerminalLink(link, "/dev/pts/98");  // another run's terminal: kept
  struct stat st {};
  EXPECT_EQ(::lstat(link.c_str(), &st), 0);
  RemoveTerminalLink(link, "/dev/pts/99");
  EXPECT_NE(::lstat(link.c_str(), &st), 0);

  // A user's file at that path is never deleted.
  std::ofstream(file) << "field notes";
  // A regular file at the path makes the call fail with the path in the error, and
  // RemoveTerminalLink then leaves the file alone.
  EXPECT_FALSE(MakeTerminalLink(file, "/dev/pts/99", &error));
  EXPECT_NE(error.find(file), std::string::npos);
  RemoveTerminalLink(file, "/dev/pts/99");
  std::string kept;
  std::getline(std::ifstream(file), kept);
  EXPECT_EQ(kept, "field notes");

  std::remove(file.c_str());
  ::rmdir(dir.c_str());
}

TEST(UnitSimulatorRespond, AnswersALineWithoutTheTerminal) {
  UnitSimulator unit(72);
  // A read for another station, garbage, then a write to this unit followed
  // by a read of what it wrote; the stream is longer than one read of the
  // serving thread, so the frames straddle its pieces.
  Bytes heard = Read(0x0999, 522, 1);
  heard.insert(heard.end(), 700, 0xEE);
  for (const Bytes& f : {Write(kStation, 0x8000, {1, 2, 3}), Read(kStation, 0x8000, 3)})
    heard.insert(heard.end(), f.begin(), f.end());

  // The frame for 0x0999 is recorded but not answered, so three requests give two replies.
  const std::vector<Bytes> replies = unit.Respond(heard);
  ASSERT_EQ(replies.size(), 2u);
  // The write is acknowledged with 05 01 0E 80 00 03, and the read reply uses function 4 and
  // carries the three bytes just written.
  EXPECT_EQ(replies[0], WithCrc({0x05, 0x01, 0x0E, 0x80, 0x00, 3}));
  EXPECT_EQ(replies[1], WithCrc({0x05, 0x01, 0x04, 0x80, 0x00, 3, 1, 2, 3}));
  EXPECT_EQ(unit.Requests().size(), 3u);
  EXPECT_EQ(unit.ExchangeCount(), 2);
  // Respond works without Start, and the unit is still not running afterwards.
  EXPECT_FALSE(unit.Running());
}

TEST(UnitSimulatorLoader, KeepsAnImageOnlyWhenItsPageMapMatches) {
  UnitSimulator unit(34);  // 16-bit addresses: the map is 128 bytes at 0xFC00
  const unsigned st = unit.StationAddress();
  const unsigned confirmed = 0xA5A5A5;
  const std::uint8_t version = unit.Peek(1301);
  const Bytes setupBefore = unit.PeekBlock(512, 204);
  // Counting bytes 1 to 100 makes the image easy to recognize when it is read back.
  Bytes block(100);
  for (std::size_t k = 0; k < block.size(); ++k) block[k] = static_cast<std::uint8_t>(k + 1);
  // A block at 0x01F0 runs over into page 1.
  auto transfer = [&](bool markPage1) {
    Bytes map(128, 0);
    map[0] = kPageMarkerByte;
    if (markPage1) map[1] = kPageMarkerByte;
    Bytes heard;
    // Each transfer sends order 16 with the confirmation, then the block in two writes with the
    // second sent twice. Next comes the 128-byte map in writes of 110 and 18 bytes. Last is order
    // 17, whose parameter carries kLoaderClosingByte above 0x1234.
    for (const Bytes& f :
         {Order(st, 16, confirmed), Write(st, 0x01F0, Bytes(block.begin(), block.begin() + 64)),
          Write(st, 0x0230, Bytes(block.begin() + 64, block.end())),
          Write(st, 0x0230, Bytes(block.begin() + 64, block.end())),  // repeated
          Write(st, 0xFC00, Bytes(map.begin(), map.begin() + 110)),
          Write(st, 0xFC00 + 110, Bytes(map.begin() + 110, map.end())),
          Order(st, 17, (kLoaderClosingByte << 16) | 0x1234)})
      heard.insert(heard.end(), f.begin(), f.end());
    return unit.Respond(heard);
  };

  // A map without page 1: the closing order gets no reply, the loader stays.
  EXPECT_EQ(transfer(false).size(), 6u);
  EXPECT_TRUE(unit.Status().loader);
  EXPECT_EQ(unit.Status().refusedImages, 1);
  EXPECT_TRUE(unit.FirmwareImage().Empty());

  // Again from the start with the right map: kept, new version, restarted.
  EXPECT_EQ(transfer(true).size(), 7u);
  const UnitStatus s = unit.Status();
  EXPECT_FALSE(s.loader);
  // Both transfers entered the loader, which is why loaderEntries is 2.
  EXPECT_EQ(s.loaderEntries, 2);
  EXPECT_EQ(s.firmwareUpdates, 1);
  EXPECT_EQ(unit.FirmwareImage().PeekBlock(0x01F0, 100), block);
  // The low 16 bits of the closing parameter, 0x1234, land at 1298 and 1299, high byte first.
  EXPECT_EQ(unit.Peek(1298), 0x12);
  EXPECT_EQ(unit.Peek(1299), 0x34);
  EXPECT_EQ(unit.Peek(1301), static_cast<std::uint8_t>(version + 1));
  // The image went to the program memory, not over the unit's setup.
  EXPECT_EQ(unit.PeekBlock(512, 204), setupBefore);
  EXPECT_EQ(s.ramClears, 0);
}
