/*
 * Checks the G5 history decoders and text builders. They cover which history kind a model code
 * selects, packed date words and the week index, the hour records of a day block and its CSV,
 * active and irrigation records with their list, detail and CSV texts, the read count a share
 * plans, and export file names. Each test builds raw bytes by hand, often with the same shifts the
 * decoder undoes, and compares the decoded fields or the exact text.
 */
#include <gtest/gtest.h>

#include "history/HistoryG5.h"

namespace verdalo::history {
namespace {

TEST(G5Views, KindByModelCode) {
  // Codes 34 and 48 give Week, 52 and 58 Irrigation, and 63, 69, 70 and 72 Active. Code 71, which
  // lies among the Active codes, and code 20 both give Ring.
  const std::pair<int, HistoryKind> cases[] = {
      {34, HistoryKind::Week},       {48, HistoryKind::Week},   {52, HistoryKind::Irrigation},
      {58, HistoryKind::Irrigation}, {63, HistoryKind::Active}, {69, HistoryKind::Active},
      {70, HistoryKind::Active},     {72, HistoryKind::Active}, {71, HistoryKind::Ring},
      {20, HistoryKind::Ring}};
  for (auto [code, kind] : cases) EXPECT_EQ(HistoryKindOf(code), kind) << code;
}

TEST(G5Views, WeekIndexDates) {
  // The word packs the year since 2000 from bit 9 up, the month in bits 5 to 8 and the day in bits
  // 0 to 4: 0x3021 is 24<<9 | 1<<5 | 1. A zero word yields no date, and a well-formed word for an
  // impossible day yields an empty Stamp.
  EXPECT_EQ(DecodeDateWord(0x3021), (Stamp{2024, 1, 1, 0, 0, 0}));
  EXPECT_FALSE(DecodeDateWord(0));
  EXPECT_EQ(DecodeDateWord((24 << 9) | (2 << 5) | 30), Stamp{});  // 30 February
  // Day d's word sits big-endian at offset 6 + 2*d, so day 0 uses bytes 6-7 and day 6 uses bytes
  // 18-19. 0x3027 is day 7 of January 2024, and the zero words of days 1 to 5 give no date.
  Bytes idx(20, 0);
  idx[6] = 0x30;
  idx[7] = 0x21;
  idx[18] = 0x30;
  idx[19] = 0x27;
  const auto week = DecodeWeekIndex(idx);
  EXPECT_TRUE(week[0]);
  for (int d = 1; d < 6; ++d) EXPECT_FALSE(week[d]) << d;
  EXPECT_EQ(week[6]->day, 7);
  // A short reply leaves the days it does not hold without data.
  EXPECT_FALSE(DecodeWeekIndex(Bytes(10, 0x30))[3]);
}

TEST(G5Views, DayBlockCells) {
  Bytes block(kG5DayBytes, 0);
  // Hour records lie 42 bytes apart, so hour 1 starts at byte 42. Inside a record, totalizers
  // start at 0, one-byte analog values at 12, and output words at 36, 38 and 40.
  std::uint8_t* h1 = block.data() + 42;
  h1[0] = 0x80;                                            // totalizer 2 missing
  h1[4] = 0x01, h1[5] = 0x02, h1[6] = 0x03, h1[7] = 0x04;  // (258)*10000 + 772
  h1[12] = 1;                                              // A1 at minute 00 missing
  h1[13] = 200;
  h1[36] = 0x80;  // output 00 missing
  h1[38] = 0x12, h1[39] = 0x34;
  const auto day = DecodeDayBlock(block);
  ASSERT_TRUE(day);
  const HourRecord& r = (*day)[1];
  // A high bit in the first byte turns the whole first totalizer cell into eight X's, where a real
  // value would print in plain decimal.
  EXPECT_EQ(TotalizerCell(r.totalizers[0]), "XXXXXXXX");
  EXPECT_EQ(TotalizerCell(r.totalizers[1]), "2580772");
  EXPECT_EQ(AnalogCell(r.analog[0]), "A1:XX A2:200 A3:0 A4:0");
  EXPECT_EQ(OutputCell(r.outputs[0]), "--------");
  // The output word prints as sixteen binary digits between O: and b, so 0x1234 is
  // 0001001000110100. A high bit in its first byte prints dashes instead.
  EXPECT_EQ(OutputCell(r.outputs[1]), "O:0001001000110100b");
  // 84 bytes hold only two hour records, which is too short for a day block, so no day is
  // returned.
  EXPECT_FALSE(DecodeDayBlock(Bytes(84, 0)));
  // Each row is the date, the hour, three totalizers, then six Ana_ groups of four analog values
  // and three Out_ groups of one output word, each field ending in a semicolon. Hour 0 is all
  // zeros here.
  const std::string csv = G5DayCsv("01/01/2024", *day);
  EXPECT_EQ(
      csv.substr(0, csv.find("\r\n")),
      "01/01/2024;0;0;0;0;Ana_0min;0;0;0;0;Ana_10min;0;0;0;0;Ana_20min;0;0;0;0;Ana_30min;0;0;0;0;"
      "Ana_40min;0;0;0;0;Ana_50min;0;0;0;0;Out_0min;O:0000000000000000b;Out_20min;"
      "O:0000000000000000b;Out_40min;O:0000000000000000b;");
  EXPECT_NE(csv.find("01/01/2024;1;XXXXXXXX;2580772;0;Ana_0min;XX;200;"), std::string::npos);
}

TEST(G5Views, ActiveRecords) {
  const std::uint8_t t1[8] = {0x08, 0x41, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00};
  // The second argument is the record number, echoed as 0003 in the list line and as the first CSV
  // field.
  const ActiveRecord r = DecodeActive(t1, 3);
  EXPECT_EQ(r.type, 1);
  EXPECT_EQ(r.year, 2004);
  EXPECT_EQ(r.month, 1);
  EXPECT_EQ(ActiveListLine(r), "0003 - Change on solenoid state/alarm.");
  // The detail depends on the model code: 63 prints the solenoid state in ten binary digits, and
  // 72 prints the alarm line in sixteen.
  const auto d = ActiveDetail(r, 63);
  EXPECT_EQ(d[7], "State solenoid       : 0000000101");
  EXPECT_EQ(ActiveDetail(r, 72)[8], "State overflow/press alarm : 0000000000000000");

  // Type 3: daily totalizer 11 with value 1*2560000 + 2*10000 + 3*256 + 4.
  const std::uint8_t t3[8] = {0x18 | 3, 0x25, 0x28, 0x0A, 1, 2, 3, 4};
  // The detail shows this total plainly as 2580772, while the CSV pads it to eight digits as
  // 02580772.
  const ActiveRecord r3 = DecodeActive(t3, 10);
  EXPECT_EQ(r3.type, 3);
  EXPECT_EQ(r3.year, 2050);
  EXPECT_EQ(r3.day, 5);
  EXPECT_EQ(ActiveDetail(r3, 63).back(), "Totalizer 11   : 2580772");
  const std::uint8_t t2[8] = {0x10, 0x11, 0x08, 0x45, 0, 7, 0, 9};
  // Type 2 carries two words, bytes 4-5 and 6-7. The detail pads the second to four digits, and
  // the CSV writes both as 0007;0009.
  EXPECT_EQ(ActiveDetail(DecodeActive(t2, 1), 63).back(), "Totalizer 12    : 0009");
  const std::uint8_t bad[8] = {0x38, 0, 0, 0, 0, 0, 0, 0};
  // A record whose type byte is 0x38 gives an empty list line and an invalid-record detail.
  EXPECT_EQ(ActiveListLine(DecodeActive(bad, 4)), "");
  EXPECT_EQ(ActiveDetail(DecodeActive(bad, 4), 63).back(), "Historical record invalid");

  // Records are grouped by type under a //Type record line, each group with a column header and a
  // blank line after it. The type 6 header appears even though no type 6 record is passed.
  const std::string csv = ActiveCsv({r, r3, DecodeActive(t2, 11)});
  EXPECT_NE(
      csv.find("//Type record 1 - Change on solenoid state/Alarm.\r\nReg Number;Type;Year;Month;"
               "Day;Hour;Minute;State solenoid;State alarm overflow\r\n3;1;2004;1;0;0;0;"
               "0000000101;0000000000\r\n\r\n"),
      std::string::npos);
  EXPECT_NE(csv.find("\r\n10;3;2050;5;5;11;02580772\r\n"), std::string::npos);
  EXPECT_NE(csv.find("\r\n11;2;2001;1;1;1;Totalizer 11-12;0007;0009\r\n"), std::string::npos);
  EXPECT_NE(csv.find("//Type record 6 - State Direct Mode."), std::string::npos);
}

TEST(G5Views, PlannedReads) {
  // 100 % of Active plans 128 reads, 75 % of Irrigation plans 48, and a 1 % share still plans one
  // read.
  EXPECT_EQ(PlannedReads(1, kActiveReads), 1);
  EXPECT_EQ(PlannedReads(100, kActiveReads), 128);
  EXPECT_EQ(PlannedReads(75, kIrrigationReads), 48);
  EXPECT_EQ(PlannedReads(1, kIrrigationReads), 1);
}

TEST(G5Views, IrrigationRecords) {
  const std::uint8_t zero[8] = {};
  const auto z = DecodeIrrigation(zero, 1);
  EXPECT_FALSE(z.valid);
  EXPECT_EQ(IrrigationMemo(z, "").back(), "Register of irrigation invalid");
  // 2025-06-15 10:45, sector 3, pressure 70, duration 300, volume 4660.
  const std::uint8_t rec[8] = {(25 << 2) | (6 >> 2),
                               ((6 & 3) << 6) | (15 << 1) | (10 >> 4),
                               ((10 & 15) << 4) | (45 >> 2),
                               ((45 & 3) << 6) | (3 << 2) | (70 >> 5),
                               ((70 & 31) << 3) | (300 >> 8),
                               300 & 255,
                               0x12,
                               0x34};
  const auto r = DecodeIrrigation(rec, 2);
  ASSERT_TRUE(r.valid);
  EXPECT_EQ(r.when, (Stamp{2025, 6, 15, 10, 45, 0}));
  EXPECT_EQ(r.sector, 3);
  EXPECT_EQ(r.pressure, 70);
  EXPECT_EQ(r.duration, 300);
  EXPECT_EQ(r.volume, 4660);
  // The invalid record is left out and rows are numbered in output order, so record 2 appears as
  // row 1.
  EXPECT_EQ(IrrigationCsv({z, r}),
            "Number of irrigation;Date;Sector;Pressure;Duration;Volume\r\n"
            "1;2025-06-15 10:45:00;3;70;300;4660;\r\n");
}

TEST(G5Views, FileNameKeepsSafeCharacters) {
  // '/', both dots and byte 0x01 each become an underscore while A, B, 1 and 2 stay; the stamp
  // follows as yyyymmdd_hhmmss.
  EXPECT_EQ(G5FileName({'A', 'B', '/', '.', '.', 0x01, '1', '2'}, {2026, 12, 13, 5, 6, 7}),
            "SLU_AB____12_20261213_050607.csv");
}

}  // namespace
}  // namespace verdalo::history
