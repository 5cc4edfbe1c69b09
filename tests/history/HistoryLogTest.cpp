/*
 * Tests the ring-log history path end to end. It covers planning address frames for a share of the
 * ring, the short texts of frames, shares and pointers, and decoding single records against a
 * clock that supplies year and month. It also covers cutting a byte stream or several read
 * segments into records, and the text, CSV and XML exports with their file name and save.
 * SampleEvents builds one segment with a type 1 and a type 2 record, which the export tests share.
 * A small CSV reader lets the CSV test parse its own output back.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <QXmlStreamReader>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "history/HistoryLog.h"

namespace verdalo::history {
namespace {

TEST(LogPlan, FramesCoverTheLastBytesInWriteOrder) {
  // Pointers are begin, end and last as inclusive addresses, and frames is the exact list
  // expected, in read order.
  struct Case {
    const char* what;
    LogPointers p;
    int percent, frameSize;
    std::vector<Frame> frames;
  };
  // In the first case the single frame 1989..1999 ends at 1999, the byte just before last. In the
  // wrapping case the ring is 1000..1099 and the 30 bytes end at 1009: ten lie at 1000..1009 and
  // twenty at 1080..1099. The twenty are read first, as 16 + 4 because a frame stops at the ring
  // end, and the 10 after the wrap come last.
  const Case cases[] = {
      {"1 % of a 1000-byte ring reads 11 bytes", {1490, 2490, 2000}, 1, 64, {{1989, 11}}},
      {"a share crossing the ring start wraps to the end first",
       {1000, 1099, 1010},
       30,
       16,
       {{1080, 16}, {1096, 4}, {1000, 10}}},
      {"full log, last just after begin: end part first, then the begin byte",
       {1000, 1099, 1001},
       100,
       64,
       {{1001, 64}, {1065, 35}, {1000, 1}}},
      {"a frame ending exactly at the end adds no empty frame",
       {1000, 1063, 1000},
       100,
       32,
       {{1000, 32}, {1032, 32}}},
      {"pointers outside the ring plan nothing", {1000, 1099, 1200}, 100, 64, {}},
      {"end before begin plans nothing", {2000, 1000, 1500}, 100, 64, {}},
  };
  // Besides matching the list, every frame must stay inside begin..end.
  for (const auto& c : cases) {
    EXPECT_EQ(PlanFrames(c.p, c.percent, c.frameSize), c.frames) << c.what;
    for (const auto& f : c.frames) {
      EXPECT_GE(f.address, c.p.begin) << c.what;
      EXPECT_LE(f.address + f.count - 1, c.p.end) << c.what;
    }
  }
  // Every planned frame of a full read reads each ring byte exactly once.
  auto full = PlanFrames({1000, 1099, 1050}, 100, 7);
  std::vector<int> seen(100);
  for (const auto& f : full)
    for (int a = f.address; a < f.address + f.count; ++a) ++seen[a - 1000];
  for (int n : seen) EXPECT_EQ(n, 1);
  EXPECT_EQ(full.front().address, 1050);  // oldest byte first
}

TEST(LogPlan, TextsOfFramesAndShares) {
  // The address is written as four hex digits, then in decimal in brackets, then the byte count.
  EXPECT_EQ(FrameListEntry({1490, 64}), "05D2(1490) 64");
  // Each byte becomes two upper-case hex digits and a space, the last one included.
  EXPECT_EQ(HexLine({0x00, 0x8A, 0xFF}), "00 8A FF ");
  EXPECT_STREQ(ShareAt(0).label, "Full History Log");
  // Position 8 and the much larger 42 both give a 1 % share.
  EXPECT_EQ(ShareAt(8).percent, 1);
  EXPECT_EQ(ShareAt(42).percent, 1);
  // SharePosition maps a percentage back to its place in the list; 7 % is not listed, so it gives
  // -1.
  EXPECT_EQ(SharePosition(20), 4);
  EXPECT_EQ(SharePosition(7), -1);
  // The pointers are three big-endian words, 0x05D2 = 1490, 0x09BA = 2490 and 0x07D0 = 2000. Three
  // bytes are too few and give nothing.
  auto p = ParseLogPointers({0x05, 0xD2, 0x09, 0xBA, 0x07, 0xD0});
  ASSERT_TRUE(p);
  EXPECT_EQ(p->begin, 1490);
  EXPECT_EQ(p->end, 2490);
  EXPECT_EQ(p->last, 2000);
  EXPECT_FALSE(ParseLogPointers({1, 2, 3}));
}

// Type 1 records hold only day and time, so this clock supplies 2026-11 to them.
const DecodeClock kNov2026{2026, 11};  // November has 30 days

TEST(LogRecords, DecodeTable) {
  struct Case {
    const char* what;
    Bytes record;
    bool decoded;
    int type;
    Stamp when;
    std::vector<int> alarms;  // solenoids flagged
    std::vector<int> totals;
  };
  // T = day 5, 13:27:42 -> a = 5<<2 | 13>>3 = 0x15, b = (13&7)<<4 | 27>>2 = 0x56,
  // c = (27&3)<<5 | 21 = 0x75.
  const Case cases[] = {
      {"type 1, A=0x01 B=0x41 flags solenoids 1, 7 and 8",
       {0x81, 0x15, 0x56, 0x75, 0x01, 0x41},
       true,
       1,
       {2026, 11, 5, 13, 27, 42},
       {1, 7, 8},
       {}},
      {"type 1 on day 31 of a 30-day month keeps the time, date zero",
       {0x81, 31 << 2, 0x00, 0x00, 0x00, 0x00},
       true,
       1,
       {1899, 12, 30, 0, 0, 0},
       {},
       {}},
      {"type 2, 0x12 0x34 is 2356; D = 2026-03-14 09h",
       {0x82, 26, 3 << 3 | 14 >> 2, (14 & 3) << 5 | 9, 0x12, 0x34, 0x7F, 0x7F},
       true,
       2,
       {2026, 3, 14, 9, 0, 0},
       {},
       {2356, 16383}},
      {"type 7 carries twelve values",
       {0x87, 26, 1 << 3, 1 << 5, 0, 1, 0, 2, 0, 3,  0, 4,  0, 5,
        0,    6,  0,      7,      0, 8, 0, 9, 0, 10, 0, 11, 0, 12},
       true,
       7,
       {2026, 1, 1, 0, 0, 0},
       {},
       {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}},
      {"month 13 gives the zero date, hour 25 the zero time",
       {0x83, 26, 13 << 3, 25, 0, 1, 0, 2, 0, 3, 0, 4},
       true,
       3,
       {1899, 12, 30, 0, 0, 0},
       {},
       {1, 2, 3, 4}},
      {"type 6 is not decoded", {0x86, 1, 2, 3, 4, 5, 6, 7}, false, 0, {}, {}, {}},
      {"a type 5 record cut short is not decoded", {0x85, 26, 8, 32, 0, 1}, false, 0, {}, {}, {}},
  };
  // Type 1 B bits 0 and 6 flag solenoids 1 and 7, and A bit 0 flags solenoid 8. Seconds are stored
  // halved, so 21 reads as 42. Type 2 stores a year byte, then month<<3 | day>>2, then (day&3)<<5
  // | hour. Totals use seven bits per byte, so 0x12 0x34 is 18*128 + 52 = 2356 and 0x7F 0x7F is
  // 16383.
  for (const auto& c : cases) {
    auto ev = DecodeRecord(c.record, kNov2026);
    ASSERT_EQ(ev.has_value(), c.decoded) << c.what;
    if (!ev) continue;
    EXPECT_EQ(ev->type, c.type) << c.what;
    EXPECT_EQ(ev->when, c.when) << c.what;
    std::vector<int> alarms, totals;
    // The fourteen overflow flags become 1-based solenoid numbers, and only the event's own
    // totalizerCount entries are compared.
    for (int s = 0; s < 14; ++s)
      if (ev->overflow[s]) alarms.push_back(s + 1);
    for (int t = 0; t < ev->totalizerCount; ++t) totals.push_back(ev->totalizers[t]);
    EXPECT_EQ(alarms, c.alarms) << c.what;
    EXPECT_EQ(totals, c.totals) << c.what;
  }
}

TEST(LogRecords, ZeroDateIsDayZeroOfTheCalendar) {
  // Day zero is 1899-12-30, so noon on 1900-01-01 is 2.5 days later.
  EXPECT_DOUBLE_EQ(Stamp{}.Days(), 0.0);
  EXPECT_DOUBLE_EQ((Stamp{1900, 1, 1, 12, 0, 0}.Days()), 2.5);
}

TEST(LogRecords, CutByRingStartAndByGaps) {
  const Bytes type1 = {0x81, 0x15, 0x56, 0x75, 0x00, 0x01};
  const Bytes type2 = {0x82, 26, 0x19, 0x29, 0x00, 0x05, 0x00, 0x06};
  // The log begins with the tail of a record whose head was overwritten.
  Bytes log = {0x12, 0x34, 0x7F};
  log.insert(log.end(), type2.begin(), type2.end());
  log.insert(log.end(), type1.begin(), type1.end());
  // The three bytes before the first head byte 0x82 count as a leading fragment and are not
  // decoded.
  const CutResult cut = CutRecords(log);
  EXPECT_EQ(cut.leadingFragment, 3);
  ASSERT_EQ(cut.records.size(), 2u);
  EXPECT_EQ(cut.records[0], type2);
  EXPECT_EQ(cut.records[1], type1);

  // A gap between two segments: the record cut by it is skipped, the rest
  // decodes; the newest event comes first.
  Bytes first = type1;
  // The first segment stops five bytes into a type 2 record and the second starts with that
  // record's last two bytes. The cut record is skipped, and those two bytes are the leading
  // fragment. The second segment's type 1 has A = 0x02, which flags solenoid 9.
  first.insert(first.end(), type2.begin(), type2.begin() + 5);
  const Bytes second = {0x00, 0x06, 0x81, 0x15, 0x56, 0x75, 0x02, 0x00};
  const Unpacked u = Unpack({first, second}, kNov2026);
  ASSERT_EQ(u.events.size(), 2u);
  EXPECT_EQ(u.skipped, 1);
  EXPECT_EQ(u.leadingFragment, 2);
  EXPECT_EQ(u.events[0].overflow[8], 1);  // the newer type 1: solenoid 9
  EXPECT_EQ(u.events[1].overflow[0], 1);
}

std::vector<HistoryEvent> SampleEvents() {
  // One segment holds a type 1 event flagging solenoids 1, 7 and 8, then a type 2 event on
  // 2026-03-05 at 09h with totals 2356 and 6. Unpack returns them newest first, so index 0 is the
  // type 2 event.
  auto u =
      Unpack({{0x81, 0x15, 0x56, 0x75, 0x01, 0x41, 0x82, 26, 0x19, 0x29, 0x12, 0x34, 0x00, 0x06}},
             kNov2026);
  return u.events;
}

TEST(LogGrids, ColumnsAndAlarmText) {
  const auto ev = SampleEvents();
  // The column count is the largest totalizerCount among the events, 2 here and 0 for no events.
  EXPECT_EQ(TotalizerColumns(ev), 2);
  EXPECT_EQ(TotalizerColumns({}), 0);
  EXPECT_EQ(AlarmText(ev[1]), "1,7,8");
  // An event with no overflow flag gives the re-arm text rather than an empty list.
  EXPECT_EQ(AlarmText(HistoryEvent{}), "Erase alarms and re-arm");
}

TEST(LogExports, TextLayout) {
  // Events are numbered from 1 in newest-first order and every line ends in CRLF. A type 1 event
  // lists all fourteen solenoids with YES or NO.
  const std::string text = ExportText(SampleEvents());
  EXPECT_EQ(text.rfind("Event Number : 1\r\nEvent Type : 2\r\nEvent Date : 2026-03-05\r\n"
                       "Event Time : 09:00:00\r\nTotalizer 1 : 2356\r\n",
                       0),
            0u);
  EXPECT_NE(text.find("Totalizer 2 : 6\r\nEvent Number : 2\r\n"), std::string::npos);
  EXPECT_NE(text.find("Overflow in Solenoid 8 : YES\r\nOverflow in Solenoid 9 : NO"),
            std::string::npos);
  EXPECT_NE(text.find("Overflow in Solenoid 14 : NO\r\n"), std::string::npos);
}

// A small RFC 4180 reader for the test.
std::vector<std::vector<std::string>> ReadCsv(const std::string& s) {
  // The reader starts with one empty field, so the first character always has a field to go into.
  // A CRLF outside quotes opens a new row, and a doubled quote inside quotes stands for one quote.
  std::vector<std::vector<std::string>> rows(1, std::vector<std::string>(1));
  bool quoted = false;
  for (std::size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (quoted) {
      if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
        rows.back().back() += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        rows.back().back() += c;
      }
    } else if (c == '"') {
      quoted = true;
    } else if (c == ',') {
      rows.back().emplace_back();
    } else if (c == '\r' && i + 1 < s.size() && s[i + 1] == '\n') {
      ++i;
      rows.emplace_back(1);
    } else {
      rows.back().back() += c;
    }
  }
  // The CRLF after the last row leaves an empty row, which is removed here.
  if (rows.back().size() == 1 && rows.back()[0].empty()) rows.pop_back();
  return rows;
}

TEST(LogExports, CsvReadsBack) {
  // Expect a header and two event rows of 29 fields each, with AS1..AS14 at columns 3 to 16 and
  // T1..T12 at columns 17 to 28.
  const auto rows = ReadCsv(ExportCsv(SampleEvents()));
  ASSERT_EQ(rows.size(), 3u);
  for (const auto& r : rows) EXPECT_EQ(r.size(), 29u);
  EXPECT_EQ(rows[0][28], "T12");
  EXPECT_EQ(rows[1][0], "2");
  EXPECT_EQ(rows[1][3], "");       // AS1 empty for a totalizer event
  EXPECT_EQ(rows[1][17], "2356");  // T1
  EXPECT_EQ(rows[1][19], "");      // T3 beyond the event's own count
  EXPECT_EQ(rows[2][3], "YES");
  EXPECT_EQ(rows[2][17], "");
  // Fields with separators, quotes and line ends survive.
  const std::string odd = "a,b \"c\"\r\nd";
  // CsvField has to quote a field holding a comma, quote or CRLF and double its quotes; otherwise
  // the reader would split it or cut it short.
  const auto back = ReadCsv(CsvField(odd) + "," + CsvField("plain") + "\r\n");
  ASSERT_EQ(back.size(), 1u);
  EXPECT_EQ(back[0], (std::vector<std::string>{odd, "plain"}));
}

TEST(LogExports, XmlParsesBackWhateverTheBytes) {
  const auto events = SampleEvents();
  std::string hostile = "<&\"'>";
  for (int c = 0; c < 0x20; ++c) hostile.push_back(static_cast<char>(c));
  hostile += "\x7F\xE9";
  // The address pair {7, 200} goes into the root's Address and ExtendedAddress attributes, and the
  // stamp becomes the root's text in day/month/year order. The Missing list gets the XML specials,
  // every control byte, DEL and a lone 0xE9 byte, and the document must still parse.
  const std::string xml = ExportXml(events, {7, 200}, {2026, 12, 13, 5, 6, 7}, {hostile});
  EXPECT_EQ(xml.substr(0, 38), "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
  QXmlStreamReader r(QByteArray::fromStdString(xml));
  int events_ = 0;
  QStringList types, missing;
  QString rootText;
  while (!r.atEnd()) {
    r.readNext();
    if (r.isStartElement() && r.name() == u"SLU_History") {
      EXPECT_EQ(r.attributes().value("Address"), u"7");
      EXPECT_EQ(r.attributes().value("ExtendedAddress"), u"200");
    }
    // The first non-blank character run read is taken as the root's text.
    if (r.isCharacters() && rootText.isEmpty() && !r.isWhitespace()) rootText = r.text().toString();
    if (r.isStartElement() && r.name() == u"Event") ++events_;
    if (r.isStartElement() && r.name() == u"Type") types << r.readElementText();
    if (r.isStartElement() && r.name() == u"Missing") missing << r.readElementText();
  }
  ASSERT_FALSE(r.hasError()) << r.errorString().toStdString();
  EXPECT_EQ(events_, 2);
  EXPECT_EQ(types, (QStringList{"2", "1"}));
  EXPECT_EQ(rootText.trimmed(), "13/12/2026 05:06:07");
  // Of the control bytes only tab, LF and CR come back, DEL is gone, the specials come back as
  // written, and the lone 0xE9 returns as the two UTF-8 bytes of é.
  ASSERT_EQ(missing.size(), 1);
  EXPECT_EQ(missing[0], QString::fromUtf8("<&\"'>\t\n\n\xC3\xA9"));  // a parser reads CR as LF
}

TEST(LogExports, FileNameAndAtomicSave) {
  // The name is SLU_, both address parts, then yyyymmdd_hhmmss. An extension given as ../x still
  // yields x.
  EXPECT_EQ(ExportFileName({7, 200}, {2026, 1, 2, 3, 4, 5}, "csv"),
            "SLU_7_200_20260102_030405.csv");
  EXPECT_EQ(ExportFileName({7, 200}, {2026, 1, 2, 3, 4, 5}, "../x"), "SLU_7_200_20260102_030405.x");
  char dir[] = "/tmp/vdhistXXXXXX";
  ASSERT_TRUE(::mkdtemp(dir));
  const std::string path = std::string(dir) + "/out.txt";
  // An empty result means the save worked. The second save replaces the first file's content, and
  // a path into a missing directory returns a non-empty message.
  EXPECT_EQ(SaveExport(path, "one"), "");
  EXPECT_EQ(SaveExport(path, "two"), "");
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), "two");
  EXPECT_NE(SaveExport(std::string(dir) + "/no/such/dir/x.txt", "x"), "");
  std::remove(path.c_str());
  ::rmdir(dir);
}

}  // namespace
}  // namespace verdalo::history
