// The send lists by model, the bytes they write and read back, the change
// count shown before SEND, and the naming of the backup taken before it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "formats/ProfileFiles.h"
#include "formats/SettingsFile.h"
#include "workflows/SendCore.h"
#include "workflows/SendLists.h"

namespace verdalo {
namespace {

TEST(SendLists, FieldUnitListByModel) {
  struct Case {
    int model;
    const char* steps;
  };
  const Case cases[] = {
      {70, "800,801,802,803,804,805,809,821,822,823,825,826,827,828,829,830,710,831,832,833,0"},
      {52, "800,801,820,821,822,823,824,818,819,825,826,827,828,829,830,710,831,832,833,834,711,0"},
      {20, "800,801,820,821,822,823,824,825,826,827,828,829,830,831,832,833,834,0"},
      {72,
       "800,801,802,803,804,805,809,821,822,823,836,837,825,826,827,828,829,830,710,831,832,833,"
       "838,0"},
      // The e-Seep writes its extra configuration bytes.
      {27, "800,801,820,821,822,823,824,835,825,826,827,828,829,830,831,832,833,834,0"},
      // Model 63 has the active layout but the short configuration write.
      {63, "800,801,820,821,822,823,825,826,827,828,829,830,710,831,832,833,0"},
      // Model 71 restarts like the G6 family and reads its radio block back.
      {71, "800,801,802,803,804,805,809,821,822,823,825,826,827,828,829,830,710,831,832,833,0"},
  };
  for (const auto& c : cases) EXPECT_EQ(SluSendSteps(c.model), c.steps) << "model " << c.model;
}

TEST(SendLists, HubListsDifferOnlyByTheDetectionAfterRestart) {
  EXPECT_EQ(std::string(kHcuSerialSteps), "1200,1218,0");
  auto remote = ParseSteps(kHcuRemoteSendSteps);
  auto local = ParseSteps(kHcuSendSteps);
  ASSERT_EQ(local.size(), remote.size() + 1);
  EXPECT_EQ(local[9], 1210);
  local.erase(local.begin() + 9);
  EXPECT_EQ(local, remote);
}

TEST(SendCore, WrittenBytesByModel) {
  // Classic: configuration 592..638, programs 34464..34727, overflow apart.
  EXPECT_EQ(ListWrites(SluSendSteps(20), 20),
            (std::vector<ImageSpan>{{ImageArea::Slu, 592, 47},
                                    {ImageArea::Slu, 34464, 264},
                                    {ImageArea::Overflow, 34432, 32}}));
  // Model 52: configuration, the hardware bytes, programs short of one byte,
  // over-pressure.
  EXPECT_EQ(ListWrites(SluSendSteps(52), 52),
            (std::vector<ImageSpan>{{ImageArea::Slu, 536, 8},
                                    {ImageArea::Slu, 592, 47},
                                    {ImageArea::Slu, 34464, 287},
                                    {ImageArea::Slu, 34800, 10},
                                    {ImageArea::Overflow, 34432, 32}}));
  // Model 72: long configuration write, five program blocks back to back.
  EXPECT_EQ(ListWrites(SluSendSteps(72), 72),
            (std::vector<ImageSpan>{{ImageArea::Slu, 589, 114}, {ImageArea::Slu, 34304, 480}}));
  EXPECT_EQ(ListWrites(kHcuSendSteps, 10),
            (std::vector<ImageSpan>{{ImageArea::Hub, 80, 47}, {ImageArea::Hub, 64000, 511}}));
}

UnitImage ClassicImage() {
  UnitImage image;
  for (int a = 512; a <= 715; ++a) image.Set(a, a & 0x7F);
  for (int a = 34304; a <= 34784; ++a) image.Set(a, 0x11);
  for (int a = 34432; a <= 34463; ++a) image.SetOverflow(a, 0x22);
  image.Set(522, 20);
  return image;
}

TEST(SendCore, ChangeCountCoversOnlyWhatTheListWrites) {
  const std::string steps = SluSendSteps(20);
  const UnitImage read = ClassicImage();
  UnitImage edited = read;
  EXPECT_EQ(CountChanges(steps, 20, read, edited), 0);
  edited.Set(600, 0x99);         // configuration: written
  edited.Set(34500, 0x98);       // program: written
  edited.SetOverflow(34440, 0);  // overflow: written, though inside program addresses
  edited.Set(520, 0x55);         // firmware version: never written
  edited.Set(34440, 0x11);       // program entry equal to before: no change
  EXPECT_EQ(CountChanges(steps, 20, read, edited), 3);
  // An unknown entry goes out as 0xFF: no change against a read 0xFF.
  UnitImage a = read, b = read;
  a.Set(600, 0xFF);
  b.Set(600, -1);
  EXPECT_EQ(CountChanges(steps, 20, a, b), 0);
}

TEST(SendCore, ReadBackComparesWhatWasWrittenAndReadAgain) {
  const std::string steps = SluSendSteps(20);
  const UnitImage sent = ClassicImage();
  UnitImage back = sent;
  EXPECT_TRUE(CompareReadBack(steps, 20, sent, back).empty());
  // The last program byte of a classic unit is written but not read back.
  back.Set(34727, 0);
  EXPECT_TRUE(CompareReadBack(steps, 20, sent, back).empty());
  back.SetOverflow(34433, 7);
  back.Set(34726, -1);  // never came back
  const auto diff = CompareReadBack(steps, 20, sent, back);
  ASSERT_EQ(diff.size(), 2u);
  EXPECT_EQ(diff[0].Area, ImageArea::Slu);
  EXPECT_EQ(diff[0].Address, 34726);
  EXPECT_EQ(diff[0].ReadBack, -1);
  EXPECT_EQ(diff[1].Area, ImageArea::Overflow);
  EXPECT_EQ(diff[1].Sent, 0x22);
  EXPECT_EQ(diff[1].ReadBack, 7);
}

std::vector<int> Serial(const std::string& s) {
  std::vector<int> v;
  for (unsigned char c : s) v.push_back(c);
  return v;
}

TEST(SendCore, BackupNameIsSafeWhateverTheSerialHolds) {
  std::tm when{};
  when.tm_year = 2026 - 1900;
  when.tm_mon = 2;
  when.tm_mday = 7;
  when.tm_hour = 9;
  when.tm_min = 5;
  when.tm_sec = 3;
  struct Case {
    std::vector<int> serial;
    const char* name;
  };
  const Case cases[] = {
      {Serial("111N9100"), "111N9100_20260307-090503_SLU.pfl"},
      {Serial("  AB12  "), "AB12_20260307-090503_SLU.pfl"},
      {Serial("../../x."), "______x__20260307-090503_SLU.pfl"},
      {Serial("a/b\\c\n\t"), "a_b_c___20260307-090503_SLU.pfl"},
      {{0x80, 0xFF, 'Z', 0, 1, 2, 3, 4}, "__Z______20260307-090503_SLU.pfl"},
      {{-1, -1, -1, -1, -1, -1, -1, -1}, "NOSERIAL_20260307-090503_SLU.pfl"},
      {Serial("..//...."), "NOSERIAL_20260307-090503_SLU.pfl"},
  };
  for (const auto& c : cases) {
    const std::string name = BackupFileName(c.serial, when, false);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(name.find('/'), std::string::npos);
    EXPECT_EQ(name.find(".."), std::string::npos);
  }
  EXPECT_EQ(BackupFileName(Serial("HUB1"), when, true), "HUB1_20260307-090503_HCU.pfl");
}

TEST(SendCore, BackupFolder) {
  EXPECT_EQ(BackupDirectory("/data", "/home/u"), "/data/verdalo/Backups");
  EXPECT_EQ(BackupDirectory(nullptr, "/home/u"), "/home/u/.local/share/verdalo/Backups");
  // A relative XDG_DATA_HOME is not a valid setting and is ignored.
  EXPECT_EQ(BackupDirectory("data", "/home/u"), "/home/u/.local/share/verdalo/Backups");
  EXPECT_EQ(BackupDirectory("", nullptr), "");
}

TEST(SendCore, BackupNeverOverwritesAnEarlierOne) {
  char tmpl[] = "/tmp/vd_send_XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::string dir = std::string(tmpl) + "/a/Backups";
  ASSERT_EQ(MakeDirectories(dir), "");
  std::tm when{};
  when.tm_year = 100;
  when.tm_mday = 1;
  const std::string first = FreeBackupPath(dir, Serial("S1"), when, false);
  EXPECT_EQ(first, dir + "/S1_20000101-000000_SLU.pfl");
  std::ofstream(first) << "x";
  EXPECT_EQ(FreeBackupPath(dir, Serial("S1"), when, false), dir + "/S1_20000101-000000-2_SLU.pfl");
  std::string cmd = "rm -rf " + std::string(tmpl);
  ASSERT_EQ(std::system(cmd.c_str()), 0);
}

TEST(SendCore, ConnectionImageOnlyServesTheUnitItWasTakenFrom) {
  TSession session;
  TConnectionImages images;
  EXPECT_EQ(images.ForSlu(session), nullptr);
  session.Image = ClassicImage();
  images.Take(session);
  session.Image.Set(600, 1);  // edited afterwards
  const ConnectionImage* taken = images.ForSlu(session);
  ASSERT_NE(taken, nullptr);
  EXPECT_EQ(taken->Image.At(600), 600 & 0x7F);
  EXPECT_EQ(images.ForHub(session), nullptr);
  session.Image.Set(515, 'X');  // another unit's serial number
  EXPECT_EQ(images.ForSlu(session), nullptr);
}

}  // namespace
}  // namespace verdalo

namespace verdalo {
namespace {

// A profile or program file whose every byte SEND writes merges silently; a
// byte the unit's SEND never writes is named after the merge.
TEST(SendCore, FileBytesThatSendDoesNotWriteAreNamed) {
  struct Case {
    int model;
    bool hub;
    bool programs;
    FileArea area;
    int address;
    const char* named;  // "" when SEND writes the byte
  };
  const Case cases[] = {
      {20, false, false, FileArea::Overflow, 34440, ""},
      {20, false, false, FileArea::Slu, 600, ""},
      {72, false, false, FileArea::Overflow, 34440, "overflow table (address 34440)"},
      {71, false, false, FileArea::Overflow, 34432, "overflow table (address 34432)"},
      {72, false, true, FileArea::Slu, 34727, ""},
      {70, false, true, FileArea::Slu, 34784, "program table (address 34784)"},
      {10, true, false, FileArea::Hub, 64511, "polling table (address 64511)"},
      {10, true, true, FileArea::Hub, 64510, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.model) + " " + std::to_string(c.address));
    TSession s;
    for (int a = 512; a <= 715; ++a) s.Image.Set(a, 1);
    for (int a = 34300; a <= 34810; ++a) s.Image.Set(a, 1);
    for (int a = 34432; a <= 34463; ++a) s.Image.SetOverflow(a, 1);
    for (int a = 0; a <= 127; ++a) s.Image.SetHub(a, 1);
    for (int a = 64000; a <= 64511; ++a) s.Image.SetHub(a, 1);
    s.Image.Set(522, c.model);
    s.Image.SetHub(10, c.model);
    TSession edited = s;
    if (c.area == FileArea::Overflow) edited.Image.SetOverflow(c.address, 7);
    if (c.area == FileArea::Slu) edited.Image.Set(c.address, 7);
    if (c.area == FileArea::Hub) edited.Image.SetHub(c.address, 7);
    char tmpl[] = "/tmp/vd_unsent_XXXXXX";
    const std::string dir = mkdtemp(tmpl);
    const std::string path = dir + "/f";
    ASSERT_EQ(
        c.programs ? WriteProgramsTo(path, edited, c.hub) : WriteProfileTo(path, edited, c.hub),
        "");
    FileResult r;
    if (c.programs)
      r = c.hub ? LoadHcuPrograms(path, s) : LoadSluPrograms(path, s);
    else
      r = c.hub ? MergeHcuProfile(path, s) : MergeSluProfile(path, s);
    std::remove(path.c_str());
    ::rmdir(dir.c_str());
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.changed.size(), 1u);
    const std::string text = UnsentChangesText(r.changed, s, c.hub);
    if (*c.named == '\0') {
      EXPECT_EQ(text, "");
    } else {
      EXPECT_NE(text.find(c.named), std::string::npos) << text;
    }
  }
}

}  // namespace
}  // namespace verdalo
