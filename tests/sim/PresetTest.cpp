/*
 * Checks the unit setups that Preset builds for field and hub models, the history records written
 * into their memory, and the loading of profile files and memory dumps on top of those setups.
 * Values are read back with UnitMemory's Peek, PeekValue and PeekBlock at fixed addresses.
 * Temporary files go under the test temp directory with the process id in their names, and each
 * file test removes its file when done.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <set>

#include "SimLine.h"
#include "sim/HistoryLog.h"
#include "sim/Presets.h"

using namespace verdalo::sim;
using simtest::TestCrc;
using verdalo::Bytes;

namespace {

// Converts the three-byte value at a to megahertz. It divides the value by 0.65536, rounds to a
// whole number, then divides by 10000, which amounts to value / 6553.6 kept to four decimals. For
// example, 5697700 / 0.65536 = 8694000.24, which rounds to 8694000 and gives 869.4.
double Mhz(const UnitMemory& m, std::uint32_t a) {
  return std::round(m.PeekValue(a, 3) / 0.65536) / 10000.0;
}

std::string TempPath(const char* name) {
  return ::testing::TempDir() + name + std::to_string(::getpid());
}

}  // namespace

TEST(Presets, EveryFieldModelIsABelievableUnit) {
  // Every listed model must come out as a field unit. Its model byte at 522 must match, the
  // default station must sit at 0x50, and the serial at 512 must be eight alphanumeric bytes.
  for (int model : {6, 20, 26, 27, 29, 33, 34, 48, 52, 53, 58, 63, 69, 70, 71, 72}) {
    SCOPED_TRACE(model);
    const UnitSetup s = Preset(model);
    const UnitMemory& m = s.memory;
    EXPECT_EQ(s.kind, UnitKind::Field);
    EXPECT_EQ(m.Peek(522), model);
    EXPECT_EQ(m.PeekValue(0x50, 2), kDefaultStation);
    const Bytes serial = m.PeekBlock(512, 8);
    for (auto c : serial) EXPECT_TRUE(std::isalnum(c));
    EXPECT_LE(m.Peek(527), 6);  // a named installer
    // Models below 34 and the later ones keep their radio settings in different layouts, and each
    // branch below checks one of them.
    if (model < 34) {
      // Board codes are a key of the product table; frequencies in 12.5 kHz channels.
      const Bytes key = m.PeekBlock(528, 8);
      const std::set<Bytes> keys = {{18, 0, 0, 0, 17, 0, 0, 0},     {22, 0, 0, 0, 17, 0, 0, 0},
                                    {18, 18, 0, 0, 17, 17, 0, 0},   {22, 22, 0, 0, 17, 17, 0, 0},
                                    {22, 0, 0, 0, 35, 17, 0, 0},    {22, 22, 0, 0, 35, 17, 0, 0},
                                    {22, 22, 0, 0, 35, 35, 17, 17}, {99, 0, 0, 0, 97, 0, 0, 0}};
      EXPECT_TRUE(keys.count(key));
      // The three-byte value at 544 counts 12.5 kHz channels, so multiplying by 0.0125 gives MHz.
      // The byte at 550 adds a number of channels on top, and that upper end must stay below
      // 434.8.
      const double low = m.PeekValue(544, 3) * 0.0125;
      EXPECT_NEAR(low, 433.05, 0.001);
      EXPECT_LT(low + m.Peek(550) * 0.0125, 434.8);
    } else {
      // Models from 63 on keep the frequency block at 706 rather than 642. Both frequencies read
      // through Mhz must fall within 869.4 to 869.65, with the one at freq above the one at freq +
      // 3.
      const std::uint32_t freq = model < 63 ? 642 : 706;
      EXPECT_GE(Mhz(m, freq + 3), 869.4);
      EXPECT_LE(Mhz(m, freq), 869.65);
      EXPECT_GT(Mhz(m, freq), Mhz(m, freq + 3));
      EXPECT_EQ(m.Peek(model < 63 ? 640 : 704) & 0x0F, 4);  // 12.5 kHz spacing
    }
    EXPECT_GT(m.Peek(1311), 94);  // 12 V supply present
    EXPECT_EQ(m.Peek(1309), 55);  // 25 degrees
    EXPECT_NE(m.Peek(1301), 0);   // firmware version
  }
}

TEST(Presets, HubsAndUnsupportedModels) {
  // Hubs keep the model byte at 10 instead of 522. The station is read at 80, which is the same
  // cell as 0x50.
  for (int model : {10, 44, 73}) {
    SCOPED_TRACE(model);
    const UnitSetup s = Preset(model);
    EXPECT_EQ(s.kind, UnitKind::Hub);
    EXPECT_EQ(s.memory.Peek(10), model);
    EXPECT_EQ(s.memory.PeekValue(80, 2), kDefaultStation);
    EXPECT_NE(s.memory.Peek(64000), 0);  // a polling table
    if (model != 73) {
      // Model 44 counts 12.5 kHz steps and model 10 counts 6.25 kHz steps in the three-byte value
      // at 19. Model 73 instead keeps its frequency at 1413 in the Mhz encoding.
      const double step = model == 44 ? 0.0125 : 0.00625;
      EXPECT_NEAR(s.memory.PeekValue(19, 3) * step, 433.05, 0.01);
    } else {
      EXPECT_NEAR(Mhz(s.memory, 1413), 869.4, 0.001);
    }
  }
  // Model 54 still gets a field setup, even though IsSupportedFieldModel reports it as
  // unsupported.
  const UnitSetup odd = Preset(54);
  EXPECT_EQ(odd.kind, UnitKind::Field);
  EXPECT_EQ(odd.memory.Peek(522), 54);
  EXPECT_FALSE(IsSupportedFieldModel(54));
}

TEST(History, RingHoldsDecodableEventsAndHasWrapped) {
  const UnitMemory m = Preset(20).memory;
  // Three two-byte pointers follow kLogPointers: the ring's start, its end and the write position,
  // which must lie within start to end.
  const std::uint32_t begin = m.PeekValue(kLogPointers, 2), end = m.PeekValue(kLogPointers + 2, 2),
                      last = m.PeekValue(kLogPointers + 4, 2);
  ASSERT_LT(begin, end);
  ASSERT_GE(last, begin);
  ASSERT_LE(last, end);
  // Walk the whole ring in write order, from the oldest byte at `last`.
  Bytes ring;
  // Collects end - begin + 1 bytes, starting at last and wrapping from end back to begin. Both
  // ends are inclusive, so every ring byte is taken once, oldest first.
  for (std::uint32_t i = 0, a = last; i <= end - begin; ++i, a = a == end ? begin : a + 1)
    ring.push_back(m.Peek(a));
  std::size_t at = 0;
  while (at < ring.size() && (ring[at] & 0xF0) != 0x80)
    ++at;  // the record cut by the write position
  std::set<int> types;
  while (at < ring.size()) {
    // The low seven bits give the record type, and the type fixes the record's length. An unknown
    // type gives 0 and fails the test.
    const int type = ring[at] & 0x7F;
    const std::size_t size = type == 1   ? 6
                             : type == 2 ? 8
                             : type == 3 ? 12
                             : type == 4 ? 16
                             : type == 5 ? 20
                             : type == 7 ? 28
                                         : 0;
    ASSERT_NE(size, 0u) << "type " << type << " at " << at;
    ASSERT_LE(at + size, ring.size());
    // Only a record's head byte may carry bit 7, which is what lets the scan above find where
    // records start.
    for (std::size_t k = 1; k < size; ++k)
      ASSERT_EQ(ring[at + k] & 0x80, 0) << "data byte with bit 7 at " << at + k;
    types.insert(type);
    at += size;
  }
  // A preset ring must hold at least one record of each of these six types.
  EXPECT_EQ(types, (std::set<int>{1, 2, 3, 4, 5, 7}));
}

TEST(History, EventEncoding) {
  std::tm when{};
  when.tm_year = 124;
  when.tm_mon = 4;
  when.tm_mday = 17;
  when.tm_hour = 13;
  when.tm_min = 42;
  when.tm_sec = 36;
  // The mask 0x41 | 0x80 is 0xC1. Its bit 7 goes to byte 4 as 0x01 and its low seven bits go to
  // byte 5 as 0x41, so no data byte has bit 7 set.
  const Bytes alarmEvent = OverflowEvent(when, 0x0041 | 0x80);  // solenoids 1, 7 and 8
  ASSERT_EQ(alarmEvent.size(), 6u);
  EXPECT_EQ(alarmEvent[0], 0x81);
  // The time is packed across bytes 1 to 3. The day sits in bits 2 to 6 of byte 1, the hour is
  // split into 2 + 3 bits, and the minute into 4 + 2 bits. Seconds are halved into the low five
  // bits of byte 3, so 36 is stored as 18.
  EXPECT_EQ((alarmEvent[1] >> 2) & 0x1F, 17);
  EXPECT_EQ(((alarmEvent[1] & 3) << 3) | ((alarmEvent[2] >> 4) & 7), 13);
  EXPECT_EQ(((alarmEvent[2] & 0x0F) << 2) | ((alarmEvent[3] >> 5) & 3), 42);
  EXPECT_EQ((alarmEvent[3] & 0x1F) * 2, 36);
  EXPECT_EQ(alarmEvent[4], 0x01);
  EXPECT_EQ(alarmEvent[5], 0x41);
  const std::uint16_t values[2] = {2356, 5};
  // The totalizer event packs the time differently. Byte 1 holds 24, which is tm_year 124 minus
  // 100, and the month bits hold 5 for tm_mon 4, so the month is counted from one. Each value is
  // split into two seven-bit halves, so 2356 is stored as 18 * 128 + 52.
  const Bytes totals = TotalizerEvent(2, when, values);
  ASSERT_EQ(totals.size(), 8u);
  EXPECT_EQ(totals[1], 24);
  EXPECT_EQ((totals[2] >> 3) & 0x0F, 5);
  EXPECT_EQ(((totals[2] & 7) << 2) | ((totals[3] >> 5) & 3), 17);
  EXPECT_EQ(totals[3] & 0x1F, 13);
  EXPECT_EQ((totals[4] & 0x7F) * 128 + (totals[5] & 0x7F), 2356);
}

TEST(History, FixedAreaOfLaterModels) {
  const UnitMemory active = Preset(72).memory;
  // The type sits in bits 3 to 7 of the first byte of the history area.
  const int type = (active.Peek(kHistoryArea) >> 3) & 0x1F;
  EXPECT_GE(type, 1);
  EXPECT_LE(type, 6);
  const UnitMemory week = Preset(34).memory;
  // The two-byte word six bytes into the week index keeps the year from bit 9 up, and bits 5 to 8
  // must not be zero.
  const unsigned w = week.PeekValue(kWeekIndex + 6, 2);
  EXPECT_GE(w >> 9, 24u);  // a year from 2024 on
  EXPECT_GE((w >> 5) & 0x0F, 1u);
  const UnitMemory irrigation = Preset(58).memory;
  EXPECT_GT(irrigation.Peek(kHistoryArea) >> 2, 0);  // year after 2000
}

TEST(UnitFiles, ProfileIsLaidOverThePreset) {
  // A classic profile: descriptor, counts, band, configuration 592..637,
  // programs 34464..34727, overflow 34432..34463, checksum.
  std::vector<std::string> lines = {"812", "12",      "12",      "12",      "8",       "2",
                                    "12",  "4347750", "4330500", "4347750", "4330500", ""};
  // Forty-six entries cover 592 to 637. The second entry has eight hex digits, too wide for one
  // byte.
  for (int i = 0; i < 46; ++i) lines.push_back(i == 0 ? "07" : i == 1 ? "FFFFFFFF" : "2A");
  lines.push_back("");
  // Then come 264 program bytes and 32 overflow bytes, each section closed by an empty line.
  for (int i = 0; i < 264; ++i) lines.push_back("11");
  lines.push_back("");
  for (int i = 0; i < 32; ++i) lines.push_back("0C");
  std::string body;
  // Every line, including the empty separators, ends in CR LF. The checksum covers exactly this
  // body and not its own line.
  for (const auto& l : lines) body += l + "\r\n";
  // The checksum line gives the two checksum bytes as the link sends them,
  // low byte first.
  const std::uint16_t sum = TestCrc(verdalo::BytesOf(body));
  char crc[8];
  // For a sum of 0x1234 the line reads 3412.
  std::snprintf(crc, sizeof crc, "%02X%02X", sum & 0xFF, sum >> 8);
  const std::string path = TempPath("profile");
  std::ofstream(path, std::ios::binary) << body << crc << "\r\n";

  std::string error;
  // LoadProfile starts from the model 20 preset and overwrites only the bytes the file lists.
  auto s = LoadProfile(path, 20, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->memory.Peek(522), 20);
  EXPECT_EQ(s->memory.Peek(592), 0x07);
  EXPECT_EQ(s->memory.Peek(593), Preset(20).memory.Peek(593));  // unknown keeps the preset
  EXPECT_EQ(s->memory.Peek(594), 0x2A);
  EXPECT_EQ(s->memory.Peek(34464), 0x11);
  EXPECT_EQ(s->memory.Peek(34432), 0x0C);

  // With 0000 written as the checksum, loading must fail with an error that mentions the checksum.
  std::ofstream(path, std::ios::binary) << body << "0000\r\n";
  EXPECT_FALSE(LoadProfile(path, 20, &error));
  EXPECT_NE(error.find("checksum"), std::string::npos);
  std::remove(path.c_str());
}

TEST(UnitFiles, MemoryDumpRoundTripAndErrors) {
  // A hub preset that is saved and loaded again must come back as a hub with identical cells.
  const UnitMemory original = Preset(44).memory;
  const std::string path = TempPath("dump");
  std::string error;
  ASSERT_TRUE(SaveMemoryDump(original, path, &error)) << error;
  auto s = LoadMemoryDump(path, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->kind, UnitKind::Hub);
  EXPECT_EQ(s->memory.Cells(), original.Cells());

  // A hand-written dump gives a hex address, a colon, then hex bytes stored from that address on.
  // With the byte at 0x20A set, the file loads as a field unit.
  std::ofstream(path) << "20A: 48\n50: 05 01\n";
  s = LoadMemoryDump(path, &error);
  ASSERT_TRUE(s) << error;
  EXPECT_EQ(s->kind, UnitKind::Field);
  EXPECT_EQ(s->memory.Peek(522), 0x48);
  EXPECT_EQ(s->memory.PeekValue(0x50, 2), 0x0501u);

  // Each of these must be rejected: a byte value over FF, an address that is not hex, a line
  // without a colon, and an address the loader refuses.
  for (const char* bad : {"20A: 148\n", "zz: 01\n", "hello\n", "1000000: 01\n"}) {
    std::ofstream(path) << bad;
    EXPECT_FALSE(LoadMemoryDump(path, &error)) << bad;
  }
  std::remove(path.c_str());
  // Once the file has been removed, loading fails.
  EXPECT_FALSE(LoadMemoryDump(path, &error));
}
