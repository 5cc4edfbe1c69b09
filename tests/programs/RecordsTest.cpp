// Program records: bytes -> the editors' fields -> bytes, and the list rows.
#include <gtest/gtest.h>

#include "programs/KeyTable.h"
#include "programs/ProgramRecords.h"

using namespace verdalo;
using namespace verdalo::programs;

namespace {

// Each case gives a weekly record, the list-row fields it should show, and what OK stores back.
struct WeeklyCase {
  const char* name;
  Bytes record;
  bool enabled;
  const char* output;
  const char* days;
  const char* starts;
  Bytes storedBack;  // what OK stores with the fields as shown
};

TEST(WeeklyRecord, ShownFieldsAndStoredBack) {
  const WeeklyCase cases[] = {
      {"enabled output 4, M and U",
       {0x13, 0x41, 6, 0, 255, 255, 255, 255, 6, 0, 0},
       true,
       "4",
       "MU",
       "1",
       {0x13, 0x41, 6, 0, 255, 255, 255, 255, 6, 0, 0}},
      {"second start used",
       {0x10, 0x15, 6, 0, 6, 30, 255, 255, 6, 0, 0},
       true,
       "1",
       "MWF",
       "2",
       {0x10, 0x15, 6, 0, 6, 30, 255, 255, 6, 0, 0}},
      {"minute 7 is shown as 05",
       {0x00, 0x00, 6, 7, 255, 255, 255, 255, 0, 0, 0},
       false,
       "1",
       "-",
       "1",
       {0x00, 0x00, 6, 5, 255, 255, 255, 255, 0, 0, 0}},
      {"hour x with a minute is unused",
       {0x10, 0x7F, 6, 0, 200, 30, 255, 255, 0, 0, 0},
       true,
       "1",
       "MTWRFSU",
       "1",
       {0x10, 0x7F, 6, 0, 255, 30, 255, 255, 0, 0, 0}},
      {"out-of-range start 1 shows 00:00",
       {0x2B, 0x01, 30, 70, 255, 255, 255, 255, 255, 3, 232},
       true,
       "12",
       "M",
       "1",
       {0x2B, 0x01, 0, 0, 255, 255, 255, 255, 255, 3, 232}},
  };
  for (const WeeklyCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The row is built from the raw record, not from decoded fields.
    const WeeklyRow row = WeeklyRowOf(c.record);
    EXPECT_EQ(row.Enabled, c.enabled);
    EXPECT_EQ(row.Output, c.output);
    EXPECT_EQ(row.Days, c.days);
    EXPECT_EQ(row.Starts, c.starts);
    // EncodeWeekly takes the original record as its base, so bytes the fields don't hold come from
    // it. Where storedBack differs from the record, the shown value is what gets stored: minute 7
    // as 5, hour 200 as 255 with its minute 30 kept, and an out-of-range start 1 as 0 and 0.
    EXPECT_EQ(EncodeWeekly(DecodeWeekly(c.record), c.record), c.storedBack);
  }
}

TEST(WeeklyRecord, EditedFieldsStore) {
  Bytes r = {0x10, 0, 0, 0, 255, 255, 255, 255, 0, 0, 0, 0x77};  // 12-byte record
  // The start fields hold menu choices rather than clock values; the checks on bytes 4 to 7 show
  // what EncodeWeekly turns each one into.
  WeeklyFields f = DecodeWeekly(r);
  f.TimeMinutes = 1275;
  f.Volume = 1000;
  f.Hour2 = 0;    // "x"
  f.Minute2 = 7;  // 30
  f.Hour3 = 19;   // 18
  f.Minute3 = 1;  // 00
  const Bytes out = EncodeWeekly(f, r);
  EXPECT_EQ(out[8], 255);
  // A volume of 1000 is stored high byte first: 1000 = 3 × 256 + 232.
  EXPECT_EQ(out[9], 3);
  EXPECT_EQ(out[10], 232);
  EXPECT_EQ(out[4], 255);
  EXPECT_EQ(out[5], 30);
  EXPECT_EQ(out[6], 18);
  EXPECT_EQ(out[7], 0);
  EXPECT_EQ(out[11], 0x77) << "the twelfth byte is never touched";
}

TEST(WeeklyRecord, RecordPlaceFollowsTheModel) {
  // Model 52 stores weekly program 2 one byte later than model 20, so an address depends on the
  // model as well as the format and number.
  EXPECT_EQ(RecordAddress(ProgramFormat::Weekly, 20, 2), 34475);
  EXPECT_EQ(RecordAddress(ProgramFormat::Weekly, 52, 2), 34476);
  EXPECT_EQ(RecordAddress(ProgramFormat::Generic, 72, 40), 34772);
  EXPECT_EQ(RecordAddress(ProgramFormat::Dated, 70, 40), 34776);
  // FormatOf picks the record layout from the model alone.
  EXPECT_EQ(FormatOf(26), ProgramFormat::Keys);
  EXPECT_EQ(FormatOf(69), ProgramFormat::Dated);
  EXPECT_EQ(FormatOf(72), ProgramFormat::Generic);
  EXPECT_EQ(FormatOf(20), ProgramFormat::Weekly);
}

TEST(DatedRecord, DecodeEncode) {
  struct Case {
    const char* name;
    Bytes record;
    DatedType type;
    int output;
    Date start;
    int hour, minute;
    Bytes storedBack;
  };
  // Cases one, three and four store back unchanged. Case two reads day 0 as 1 January and stores
  // that date, so bytes 1 and 2 come back changed. The unknown type 0xE5 keeps its bits.
  const Case cases[] = {
      {"0x43 starts in March 2024",
       {0x43, 0x43, 14 * 8 + 1, 2 * 64 + 30, 0, 100, 0x80, 45},
       DatedType::Enabled,
       3,
       {2024, 3, 14},
       6,
       30,
       {0x43, 0x43, 14 * 8 + 1, 2 * 64 + 30, 0, 100, 0x80, 45}},
      {"day 0 shows 1 January",
       {0x02, 0x45, 0x00, 0x00, 0, 0, 0, 0},
       DatedType::Disabled,
       2,
       {2024, 1, 1},
       0,
       0,
       {0x02, 0x41, 0x08, 0x00, 0, 0, 0, 0}},
      {"unknown type keeps its bits",
       {0xE5, 0x11, 8, 0, 0, 0, 0, 0},
       DatedType::Other,
       5,
       {2021, 1, 1},
       0,
       0,
       {0xE5, 0x11, 8, 0, 0, 0, 0, 0}},
      {"output 0",
       {0x40, 0x11, 8, 0, 0, 0, 0, 0},
       DatedType::Enabled,
       0,
       {2021, 1, 1},
       0,
       0,
       {0x40, 0x11, 8, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const DatedFields f = DecodeDated(c.record);
    EXPECT_EQ(f.Type, c.type);
    EXPECT_EQ(f.Output, c.output);
    EXPECT_EQ(f.Start, c.start);
    EXPECT_EQ(f.Hour, c.hour);
    EXPECT_EQ(f.Minute, c.minute);
    EXPECT_EQ(EncodeDated(f, c.record), c.storedBack);
  }
}

TEST(DatedRecord, YearsBeyondTheFieldAreLimited) {
  // Every field keeps its default except the start date.
  DatedFields f;
  f.Start = {2040, 5, 2};
  // 2040 is beyond the field and is stored as 2035: (2035 − 2020) × 16 + 5 = 245 in byte 1.
  EXPECT_EQ(EncodeDated(f, Bytes(8, 0))[1], (2035 - 2020) * 16 + 5);
  GenericFields g;
  g.Start = {1999, 5, 2};
  g.End = {2070, 5, 2};
  const Bytes r = EncodeGeneric(g, Bytes(12, 0));
  // The top six bits of byte 2 hold 0 for a 1999 start, and those of byte 4 hold 63 for a 2070
  // end, the two ends of a six-bit field.
  EXPECT_EQ(r[2] >> 2, 0);
  EXPECT_EQ(r[4] >> 2, 63);
}

TEST(GenericRecord, DecodeEncode) {
  // Weekly, output 3, Monday Wednesday Friday, 14 March 2024 to 31 Dec 2024,
  // 06:15, 500 pulses or 90 minutes.
  const Bytes weekly = {0x63, 0x15, 0x60, 0xCE, 0x63, 0x1F, 6, 15, 0x01, 0xF4, 0x80, 90};
  // Decoding and then encoding the weekly record gives it back byte for byte.
  GenericFields f = DecodeGeneric(weekly);
  EXPECT_EQ(f.Type, GenericType::Weekly);
  EXPECT_EQ(f.Output, 3);
  EXPECT_EQ(f.Days, 0x15);
  EXPECT_EQ(f.Start, (Date{2024, 3, 14}));
  EXPECT_EQ(f.End, (Date{2024, 12, 31}));
  EXPECT_EQ(f.Volume, 500);
  EXPECT_TRUE(f.Pulses);
  EXPECT_EQ(f.TimeMinutes, 90);
  EXPECT_EQ(EncodeGeneric(f, weekly), weekly);

  // Periodic days out of 1..15 come back inside; a bad month shows 1.
  const Bytes periodic = {0x82, 40, 0x60, 0x0E, 0x63, 0x1F, 6, 15, 0, 0, 0, 0};
  f = DecodeGeneric(periodic);
  EXPECT_EQ(f.Type, GenericType::Periodic);
  // A stored 40 days between is read as 15 and also stored back as 15.
  EXPECT_EQ(f.DaysBetween, 15);
  // Byte 3, 0x0E, holds a bad month that reads as January, while the year and day stay.
  EXPECT_EQ(f.Start, (Date{2024, 1, 14}));
  EXPECT_EQ(EncodeGeneric(f, periodic)[1], 15);

  // 14 March 2024 -> 0x60 0xCE.
  f.Start = {2024, 3, 14};
  const Bytes stored = EncodeGeneric(f, periodic);
  EXPECT_EQ(stored[2], 0x60);
  EXPECT_EQ(stored[3], 0xCE);
  f.Type = GenericType::Disabled;
  // Disabling the program changes byte 0 from 0x82 to 0x02.
  EXPECT_EQ(EncodeGeneric(f, periodic)[0], 0x02);
}

TEST(OutputText, EmptyUnknownOrNumber) {
  // Output 0 shows empty, one above the count shows "?", and one at the count shows its number.
  EXPECT_EQ(OutputText(0, 8), "");
  EXPECT_EQ(OutputText(9, 8), "?");
  EXPECT_EQ(OutputText(8, 8), "8");
  // A stored output above the count is kept by OK.
  DatedFields f = DecodeDated(Bytes{0x5F, 0x11, 8, 0, 0, 0, 0, 0});
  // The 0x5F record decodes to output 31, above the count of 8, and encoding writes 0x5F back
  // unchanged.
  EXPECT_EQ(f.Output, 31);
  EXPECT_EQ(EncodeDated(f, Bytes{0x5F, 0x11, 8, 0, 0, 0, 0, 0})[0], 0x5F);
}

TEST(Keys, RecordAndRow) {
  const Bytes r = {1, 2, 3, 4, 5, 6, 7, 3};
  const KeyEntry k = DecodeKey(r);
  EXPECT_EQ(k.Id, "01070605040302");
  EXPECT_EQ(k.Output, 3);
  // Encoding the decoded entry gives back all eight bytes.
  EXPECT_EQ(EncodeKey(k), r);
  EXPECT_EQ(KeyRowText(7, k), "07   01070605040302   3");
  const KeyEntry nine = DecodeKey(Bytes{0, 0, 0, 0, 0, 0, 0, 9});
  // An output byte of 9 reads as 4, and 4 is what is stored back.
  EXPECT_EQ(nine.Output, 4);
  EXPECT_EQ(EncodeKey(nine)[7], 4);
}

TEST(Keys, FileReadAndWrite) {
  KeyTable keys;
  keys[0] = {"ABCDEF01234567", 2};
  const std::string other = "7;" + std::string("bad;") + "\r\n";
  const std::string first = KeyFileLine(12, KeyTable{});
  const std::string second = KeyFileLine(12, keys);
  const std::string file = other + first + "\r\n" + second + "\r\n";

  const KeyFileRead read = ReadKeyFile(file, 12);
  ASSERT_EQ(read.Status, KeyFileRead::Result::Loaded);
  EXPECT_EQ(read.LineNumber, 3) << "the later line of the unit is used";
  EXPECT_EQ(read.Keys, keys);

  // With no line for unit 13, nothing is loaded.
  EXPECT_EQ(ReadKeyFile(file, 13).Status, KeyFileRead::Result::NoLine);

  KeyTable changed = keys;
  changed[1] = {"00000000000001", 1};
  const KeyFileWrite put = PutKeyLine(file, 12, changed);
  EXPECT_TRUE(put.Replaced);
  EXPECT_EQ(put.Text, other + first + "\r\n" + KeyFileLine(12, changed) + "\r\n");
  // A unit with no line gets one appended after the existing text.
  const KeyFileWrite added = PutKeyLine(other, 5, changed);
  EXPECT_FALSE(added.Replaced);
  EXPECT_EQ(added.Text, other + KeyFileLine(5, changed) + "\r\n");
}

TEST(Keys, BadLinesAreRefusedWithTheirLine) {
  std::string line = KeyFileLine(3, KeyTable{});
  struct Case {
    const char* name;
    std::string line;
  };
  std::string notHex = line;
  notHex.replace(2 + 16 * 4 + 4 * 1 + 3, 1, "G");  // inside key 5's identifier
  std::string shortId = line;
  // Sixteen characters from the first key on are replaced by thirteen, which shortens the first
  // identifier.
  shortId.replace(2, 16, "1234567890123");
  const Case cases[] = {
      {"not hexadecimal", notHex},
      {"short identifier", shortId},
      {"missing keys", "3;000000000000000;"},
      {"no output",
       [] {
         std::string l = "3;";
         // Thirty-two fields of the right length with an x where the output digit goes.
         for (int k = 0; k < 32; ++k) l += "000000000000000x;";
         return l;
       }()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const KeyFileRead read = ReadKeyFile("header\n" + c.line + "\n", 3);
    EXPECT_EQ(read.Status, KeyFileRead::Result::Corrupt);
    EXPECT_EQ(read.LineNumber, 2);
    EXPECT_FALSE(read.Error.empty());
  }
}

TEST(ProgramLines, OneLinePerProgram) {
  UnitImage image;
  image.Set(522, 72);
  // All 40 records are written first, and program 2 then gets the weekly record from
  // GenericRecord.DecodeEncode.
  for (int n = 1; n <= 40; ++n) WriteRecord(image, ProgramFormat::Generic, 72, n, Bytes(12, 0));
  WriteRecord(image, ProgramFormat::Generic, 72, 2,
              Bytes{0x63, 0x15, 0x60, 0xCE, 0x63, 0x1F, 6, 15, 0x01, 0xF4, 0x80, 90});
  const auto lines = ProgramLines(image, 72);
  ASSERT_EQ(lines.size(), 40u);
  // The row gives state, output, type with days, dates as year-month-day, start, time and volume,
  // in that order.
  EXPECT_EQ(lines[1],
            " 2  on   output 3  weekly MWF  from 2024-03-14 to 2024-12-31  start 06:15  time 90 "
            "min  volume 500 pulses");
  EXPECT_EQ(lines[0].substr(0, 7), " 1  off");
  UnitImage partial;
  WriteRecord(partial, ProgramFormat::Weekly, 52, 1, Bytes(12, 0));
  EXPECT_EQ(ProgramLines(partial, 52)[1], " 2  unknown (not in the image)");
}

}  // namespace

// ---- the simulated unit's programs and the program file listing ----

#include <cstdlib>
#include <filesystem>
#include <sstream>

#include "cli/CmdProgramShow.h"
#include "formats/ProfileFiles.h"
#include "sim/Programs.h"
#include "sim/UnitSimulator.h"

namespace {

TEST(SimPrograms, AutonomousStateFollowsTheTable) {
  struct Case {
    int model;
    std::uint32_t record;
    Byte enabled;
  };
  // For models above 62 the state is checked at 1344, and for the others as bit 0x04 of 1492; each
  // poke is followed by ProgramsWritten before the check.
  for (const Case& c : {Case{20, 34464, 0x10}, Case{70, 34464, 0x43}, Case{72, 34304, 0x83}}) {
    SCOPED_TRACE(c.model);
    sim::UnitMemory m;
    sim::ProgramsWritten(m, c.model, c.record, 1);
    // While the record is still zero, no program counts as enabled.
    EXPECT_FALSE(sim::AnyProgramEnabled(m, c.model));
    m.Poke(c.record, c.enabled);
    sim::ProgramsWritten(m, c.model, c.record, 1);
    if (c.model > 62)
      EXPECT_EQ(m.Peek(1344), 1);
    else
      EXPECT_EQ(m.Peek(1492) & 4, 4);
    m.Poke(c.record, 0);
    sim::ProgramsWritten(m, c.model, c.record, 1);
    if (c.model > 62)
      EXPECT_EQ(m.Peek(1344), 0);
    else
      EXPECT_EQ(m.Peek(1492) & 4, 0);
  }
}

std::string TempFolder() {
  std::string t = (std::filesystem::temp_directory_path() / "vd_pgm_XXXXXX").string();
  // Gives an empty string if mkdtemp fails, and the caller asserts against that.
  return mkdtemp(t.data()) ? t : std::string();
}

TEST(ProgramShow, EveryFormatOneLineAProgram) {
  const std::string dir = TempFolder();
  ASSERT_FALSE(dir.empty());
  struct Case {
    int model;
    ProgramFormat format;
    Bytes record;
    const char* line;
  };
  const Case cases[] = {
      {20,
       ProgramFormat::Weekly,
       {0x13, 0x41, 6, 0, 18, 30, 255, 255, 6, 3, 232},
       " 1  on   output 4  days MU  starts 06:00 18:30  time 30 min  volume 1000 pulses"},
      {70,
       ProgramFormat::Dated,
       {0x43, 0x43, 14 * 8 + 1, 158, 0, 100, 0x00, 45},
       " 1  on   output 3  date 2024-03-14 06:30  time 45 min  volume 100 m3"},
      {72,
       ProgramFormat::Generic,
       {0x82, 3, 0x60, 0xCE, 0x63, 0x1F, 6, 15, 0, 0, 0, 90},
       " 1  on   output 2  every 3 days  from 2024-03-14 to 2024-12-31  start 06:15  time 90 min"
       "  volume 0 m3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.model);
    TSession s;
    s.Image.Set(522, c.model);
    // Every program slot gets a zero record of the model's size before the first and last are set.
    for (int n = 1; n <= ProgramCount(c.format); ++n)
      WriteRecord(s.Image, c.format, c.model, n, Bytes(RecordSize(c.format, c.model), 0));
    WriteRecord(s.Image, c.format, c.model, 1, c.record);
    // The last program is set too, so a save or load that dropped the final record would fail the
    // check below.
    WriteRecord(s.Image, c.format, c.model, ProgramCount(c.format), c.record);
    const FileResult saved = SaveSluPrograms(dir + "/p" + std::to_string(c.model) + ".pgm", s);
    ASSERT_TRUE(saved.ok) << saved.message;

    // What was saved loads back whole, last program included.
    TSession back;
    back.Image.Set(522, c.model);
    ASSERT_TRUE(LoadSluPrograms(saved.path, back).ok);
    EXPECT_EQ(ReadRecord(back.Image, c.format, c.model, ProgramCount(c.format)), c.record);

    std::ostringstream out, err;
    cli::ProgramShowOptions o;
    o.file = saved.path;
    ASSERT_EQ(cli::RunProgramShow(o, out, err), 0) << err.str();
    std::istringstream lines(out.str());
    std::string first, line;
    std::getline(lines, first);
    // count starts at 1 for the line already read into first, and the listing must have one line
    // per program.
    int count = 1;
    while (std::getline(lines, line)) ++count;
    EXPECT_EQ(first, c.line);
    EXPECT_EQ(count, ProgramCount(c.format));
  }
  std::ostringstream out, err;
  cli::ProgramShowOptions o;
  o.file = dir + "/missing.pgm";
  // A missing file gives exit code 2 and a message on the error stream.
  EXPECT_EQ(cli::RunProgramShow(o, out, err), 2);
  EXPECT_FALSE(err.str().empty());
  std::filesystem::remove_all(dir);
}

}  // namespace
