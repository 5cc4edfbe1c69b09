/*
 * Tests the profile and program files for field units and hubs. Each format is saved from a filled
 * session, its lines and checksum are checked against an independent reference, and it is loaded
 * into a blank unit of the same kind and compared address by address. MakeSession fills every area
 * with values derived from the address, so a misplaced entry shows. Blank gives the unit to load
 * into, and Snapshot records every area, so a refusal can be shown to change nothing. Rewrite
 * edits a saved file and then restores a matching checksum, so that an edit gets past the checksum
 * check and reaches the later checks.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <functional>

#include "formats/AtomicFile.h"
#include "formats/ProfileFiles.h"
#include "formats/TempDir.h"

namespace verdalo {
namespace {

using testing::TempDir;
using testing::WithFileSizeLimit;

// A unit of the given model with every byte the files carry set to a value
// of its own, a few entries left unknown, and a descriptor.
TSession MakeSession(int model, int outputs = 8, std::int64_t txHigh = 4700000) {
  TSession s;
  // Address 592, for example, gets (592 * 7) & 0xFF = 4144 & 0xFF = 0x30; ClassicProfileLayout
  // expects that value as "30".
  for (int a = UnitImage::kConfigFirst; a <= UnitImage::kConfigLast; ++a)
    s.Image.Set(a, (a * 7) & 0xFF);
  // A different multiplier from the configuration range, so an entry copied across areas does not
  // match by chance.
  for (int a = 34464; a <= 34784; ++a) s.Image.Set(a, (a * 13) & 0xFF);
  for (int a = UnitImage::kOverflowFirst; a <= UnitImage::kOverflowLast; ++a) {
    s.Image.SetOverflow(a, (a * 3) & 0xFF);
  }
  // Written after the fill, so it replaces the pattern value at 522. In Formats, the values 6 and
  // 52 go with classic files and 63 and 70 with extended ones.
  s.Image.Set(522, model);
  // -1 marks an unknown entry; the classic layout writes it as "FFFFFFFF".
  s.Image.Set(600, -1);
  s.Image.Set(34500, -1);
  s.Image.SetOverflow(34440, -1);
  // These fields become the first eleven lines of an SLU profile, in this order, as
  // ClassicProfileLayout checks.
  s.Slu.ProductName = "812";
  s.Slu.DigitalInputs = 12;
  s.Slu.Totalizers = 12;
  s.Slu.FlowMeters = 12;
  s.Slu.Outputs = outputs;
  s.Slu.AnalogInputs = 2;
  s.Slu.AnalogResolution = 10;
  // A caller can give another value to build a unit of another band; RefusalsChangeNothing uses
  // 4700125.
  s.Slu.TxHigh = txHigh;
  s.Slu.TxLow = 4500000;
  s.Slu.RxHigh = 4700000;
  s.Slu.RxLow = 4500000;

  for (int a = 0; a <= UnitImage::kHubConfigLast; ++a) s.Image.SetHub(a, (a * 5 + 1) & 0xFF);
  for (int a = UnitImage::kHubPollingFirst; a <= UnitImage::kHubPollingLast; ++a) {
    s.Image.SetHub(a, (a * 11) & 0xFF);
  }
  // Unknown hub entries, one in the configuration range and one in the polling range.
  s.Image.SetHub(90, -1);
  s.Image.SetHub(64100, -1);
  s.Hcu.ModelName = "Verdalo HCU C48";
  s.Hcu.TxHigh = 4600000;
  s.Hcu.TxLow = 4550000;
  s.Hcu.RxHigh = 4600000;
  s.Hcu.RxLow = 4550000;
  return s;
}

// A unit of the same kind whose tables are all different, to merge into.
TSession Blank(const TSession& like) {
  // Only the descriptors and the model at 522 are copied, so size, resource and band checks see a
  // matching unit while every table entry must come from the file.
  TSession s;
  s.Slu = like.Slu;
  s.Hcu = like.Hcu;
  s.Image.Set(512, 0);
  s.Image.Set(522, like.Image.At(522));
  s.Image.SetHub(0, 0);
  return s;
}

// Every entry of every area, to see that nothing changed.
std::vector<int> Snapshot(const TSession& s) {
  // The areas are always pushed in the same order, so comparing two snapshots compares them entry
  // by entry.
  std::vector<int> v;
  for (int a = UnitImage::kConfigFirst; a <= UnitImage::kConfigLast; ++a)
    v.push_back(s.Image.At(a));
  for (int a = UnitImage::kProgramFirst; a <= UnitImage::kProgramLast; ++a)
    v.push_back(s.Image.At(a));
  for (int a = UnitImage::kOverflowFirst; a <= UnitImage::kOverflowLast; ++a) {
    v.push_back(s.Image.Overflow(a));
  }
  for (int a = 0; a <= UnitImage::kHubConfigLast; ++a) v.push_back(s.Image.Hub(a));
  for (int a = UnitImage::kHubPollingFirst; a <= UnitImage::kHubPollingLast; ++a) {
    v.push_back(s.Image.Hub(a));
  }
  return v;
}

// CRC-16/MODBUS bit by bit, written low byte first as the link sends it.
std::string ReferenceChecksum(const std::string& text) {
  // Starts at 0xFFFF and uses the reflected polynomial 0xA001, one bit at a time, as an
  // independent check on ChecksumLine.
  unsigned crc = 0xFFFF;
  for (unsigned char c : text) {
    crc ^= c;
    for (int i = 0; i < 8; ++i) crc = (crc & 1) ? (crc >> 1) ^ 0xA001 : crc >> 1;
  }
  char buf[16];
  // Low byte first: a CRC of 0x4B37 prints as "374B".
  std::snprintf(buf, sizeof buf, "%02X%02X", crc & 0xFF, crc >> 8);
  return buf;
}

// Rewrites a saved file through edit, with a checksum that matches again.
void Rewrite(const std::string& path, const std::function<void(std::vector<std::string>&)>& edit) {
  // The file's last line must be its checksum: pop_back drops it before edit sees the body.
  std::vector<std::string> lines = SplitLines(TempDir::Read(path));
  lines.pop_back();
  edit(lines);
  // Recomputed over the edited body, so the loader refuses the file for the edit and not for a
  // stale checksum.
  lines.push_back(ChecksumLine(lines));
  std::string text;
  // Saved files use CR LF, and the checksum covers those bytes, so the rewrite keeps them.
  for (const auto& l : lines) text += l + "\r\n";
  TempDir::Write(path, text);
}

// first and last are inclusive; area chooses the accessor that Entry reads through.
struct AddressRange {
  enum { Slu, Overflow, Hub } area;
  int first, last;
};

// lines counts every line of the saved file, the checksum line included; carried lists the ranges
// that must match after loading, and completed is the message a good load returns.
struct FormatCase {
  const char* name;
  int model;
  std::size_t lines;
  std::function<FileResult(const std::string&, const TSession&)> save;
  std::function<FileResult(const std::string&, TSession&)> load;
  std::vector<AddressRange> carried;
  const char* completed;
};

// Profiles and program files share their save and load functions and differ only in the unit
// model, which selects the classic or extended layout.
std::vector<FormatCase> Formats() {
  return {
      {"classic profile",
       6,
       357,
       SaveSluProfile,
       MergeSluProfile,
       {{AddressRange::Slu, 592, 637},
        {AddressRange::Slu, 34464, 34727},
        {AddressRange::Overflow, 34432, 34463}},
       kMergeCompleted},
      {"extended profile",
       63,
       448,
       SaveSluProfile,
       MergeSluProfile,
       {{AddressRange::Slu, 589, 701}, {AddressRange::Slu, 34464, 34784}},
       kMergeCompleted},
      {"hub profile",
       6,
       567,
       SaveHcuProfile,
       MergeHcuProfile,
       {{AddressRange::Hub, 80, 125}, {AddressRange::Hub, 64000, 64511}},
       kMergeCompleted},
      {"classic programs",
       52,
       266,
       SaveSluPrograms,
       LoadSluPrograms,
       {{AddressRange::Slu, 34464, 34727}},
       kLoadProgramsCompleted},
      {"extended programs",
       70,
       323,
       SaveSluPrograms,
       LoadSluPrograms,
       {{AddressRange::Slu, 34464, 34784}},
       kLoadProgramsCompleted},
      {"hub programs",
       6,
       514,
       SaveHcuPrograms,
       LoadHcuPrograms,
       {{AddressRange::Hub, 64000, 64511}},
       kLoadFramingCompleted},
  };
}

// Lets one loop compare SLU, overflow and hub ranges through the same code.
int Entry(const TSession& s, const AddressRange& r, int a) {
  switch (r.area) {
    case AddressRange::Slu:
      return s.Image.At(a);
    case AddressRange::Overflow:
      return s.Image.Overflow(a);
    case AddressRange::Hub:
      return s.Image.Hub(a);
  }
  return -2;
}

TEST(ProfileFiles, EveryFormatRoundTripsThroughItsFile) {
  // CRC-16/MODBUS of "123456789" is 0x4B37: the line carries its low byte
  // first, as the link sends it.
  ASSERT_EQ(ReferenceChecksum("123456789"), "374B");
  // The checksum of a body covers each line with its CR LF: one line "1234567" is summed as
  // "1234567\r\n".
  EXPECT_EQ(ChecksumLine({"1234567"}), ReferenceChecksum("1234567\r\n"));
  TempDir dir;
  for (const FormatCase& f : Formats()) {
    SCOPED_TRACE(f.name);
    const TSession source = MakeSession(f.model);
    // The file is read back from saved.path, because the name actually written carries the unit
    // kind (see UnitFileName).
    FileResult saved = f.save(dir / "farm1.pfl", source);
    ASSERT_TRUE(saved.ok) << saved.message;
    EXPECT_EQ(saved.message, kSaveCompleted);

    const std::string text = TempDir::Read(saved.path);
    bool crlf = false;
    std::vector<std::string> lines = SplitLines(text, &crlf);
    EXPECT_TRUE(crlf);
    EXPECT_EQ(lines.size(), f.lines);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Cutting off the four hex digits and CR LF leaves exactly the bytes the checksum covers, the
    // last body line's CR LF included.
    const std::size_t bodyEnd = text.size() - 6;  // four digits and CR LF
    EXPECT_EQ(lines.back(), ReferenceChecksum(text.substr(0, bodyEnd)));

    TSession target = Blank(source);
    FileResult loaded = f.load(saved.path, target);
    ASSERT_TRUE(loaded.ok) << loaded.message;
    EXPECT_EQ(loaded.message, f.completed);
    for (const AddressRange& r : f.carried) {
      for (int a = r.first; a <= r.last; ++a) {
        ASSERT_EQ(Entry(target, r, a), Entry(source, r, a)) << "address " << a;
      }
    }
  }
}

// 356 body lines: eleven descriptor lines and a blank at 11, configuration 592..637 at 12..57, a
// blank at 58, 34464..34727 at 59..322, a blank at 323, overflow 34432..34463 at 324..355.
TEST(ProfileFiles, ClassicProfileLayout) {
  TSession s = MakeSession(6);
  std::vector<std::string> lines = SluProfileLines(s, SluLayout::Classic);
  ASSERT_EQ(lines.size(), 356u);
  EXPECT_EQ(std::vector<std::string>(lines.begin(), lines.begin() + 12),
            (std::vector<std::string>{"812", "12", "12", "12", "8", "2", "10", "4700000", "4500000",
                                      "4700000", "4500000", ""}));
  char first[3];
  std::snprintf(first, sizeof first, "%02X", (592 * 7) & 0xFF);
  EXPECT_EQ(lines[12], first);                   // configuration 592
  // Index 12 + 8 = 20 holds address 600, which MakeSession set to -1.
  EXPECT_EQ(lines[12 + 600 - 592], "FFFFFFFF");  // an unknown entry
  EXPECT_EQ(lines[58], "");
  EXPECT_EQ(lines[323], "");
  // Index 324 + 8 = 332 holds overflow address 34440, set to -1.
  EXPECT_EQ(lines[324 + 34440 - 34432], "FFFFFFFF");  // from the overflow area
}

// The tag goes before the first point of the file name, not the last ("site.a.pfl" becomes
// "site_SLU.a.pfl"); points in folder names are ignored, and a name without a point gets the tag
// at its end.
TEST(ProfileFiles, UnitKindGoesBeforeTheFirstPointOfTheName) {
  struct Case {
    const char* chosen;
    UnitKind kind;
    const char* written;
  };
  const Case cases[] = {
      {"/p/Profiles/farm1.pfl", UnitKind::Slu, "/p/Profiles/farm1_SLU.pfl"},
      {"/p/Profiles/site.a.pfl", UnitKind::Slu, "/p/Profiles/site_SLU.a.pfl"},
      {"/p/my.folder/hub.pgm", UnitKind::Hcu, "/p/my.folder/hub_HCU.pgm"},
      {"/p/my.folder/noext", UnitKind::Hcu, "/p/my.folder/noext_HCU"},
      {"farm1.pfl", UnitKind::Hcu, "farm1_HCU.pfl"},
  };
  for (const Case& c : cases) EXPECT_EQ(UnitFileName(c.chosen, c.kind), c.written) << c.chosen;
}

// A new session gives no targets; a hub entry alone gives only the hub; a session with both areas
// lists the field unit first.
TEST(ProfileFiles, MenuTargetsFieldUnitFirst) {
  TSession none;
  EXPECT_TRUE(FileMenuTargets(none).empty());
  TSession both = MakeSession(6);
  EXPECT_EQ(FileMenuTargets(both), (std::vector<UnitKind>{UnitKind::Slu, UnitKind::Hcu}));
  TSession hubOnly;
  hubOnly.Image.SetHub(0, 1);
  EXPECT_EQ(FileMenuTargets(hubOnly), std::vector<UnitKind>{UnitKind::Hcu});
}

TEST(ProfileFiles, FewerOutputsRefuseAProfileMoreOutputsTakeIt) {
  TempDir dir;
  const TSession four = MakeSession(6, 4);
  const TSession eight = MakeSession(6, 8);
  // .path is kept, because the file written is named farm1_SLU-style, not as given.
  const std::string fromFour = SaveSluProfile(dir / "four.pfl", four).path;
  const std::string fromEight = SaveSluProfile(dir / "eight.pfl", eight).path;

  TSession target = Blank(eight);
  EXPECT_TRUE(MergeSluProfile(fromFour, target).ok);

  // A unit with 4 outputs must refuse a profile saved with 8, and its image must stay as Snapshot
  // recorded it.
  target = Blank(four);
  const std::vector<int> before = Snapshot(target);
  FileResult r = MergeSluProfile(fromEight, target);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, kMergeFewerResources);
  EXPECT_EQ(Snapshot(target), before);
}

// Every refusal leaves every image entry as it was.
TEST(ProfileFiles, RefusalsChangeNothing) {
  TempDir dir;
  const TSession classic = MakeSession(6);
  const std::string profile = SaveSluProfile(dir / "c.pfl", classic).path;
  const std::string extended = SaveSluProfile(dir / "e.pfl", MakeSession(63)).path;
  const std::string programs = SaveSluPrograms(dir / "c.pgm", classic).path;
  const std::string hubProfile = SaveHcuProfile(dir / "h.pfl", classic).path;
  const std::string hubPrograms = SaveHcuPrograms(dir / "h.pgm", classic).path;

  struct Case {
    const char* what;
    // A reference: the strings named above outlive the cases array.
    const std::string& file;
    std::function<void(std::vector<std::string>&)> rewrite;  // null: keep
    std::function<void(std::string&)> rawEdit;               // null: none
    std::function<FileResult(const std::string&, TSession&)> op;
    int unitModel;
    std::int64_t unitTxHigh;
    std::string message;  // "" when only the refusal itself is checked
  };
  // Rewrite has already removed the checksum line, so erasing end() - 2 removes the last body
  // line.
  auto dropLast = [](std::vector<std::string>& l) { l.erase(l.end() - 2); };
  // Cases with a raw edit change bytes after the checksum was made, so the loader refuses them as
  // corrupted; cases with a rewrite get a fresh checksum and fail on a later check.
  const Case cases[] = {
      {"classic profile into an extended unit", extended, nullptr, nullptr, MergeSluProfile, 6,
       4700000, kMergeWrongSize},
      {"extended profile into a classic unit", profile, nullptr, nullptr, MergeSluProfile, 63,
       4700000, kMergeWrongSize},
      {"name in line 1 changed", profile, nullptr, [](std::string& t) { t[0] = '9'; },
       MergeSluProfile, 6, 4700000, kMergeCorrupted},
      {"one byte line changed", profile, nullptr,
       [](std::string& t) { t[t.size() - 21] = t[t.size() - 21] == '0' ? '1' : '0'; },
       MergeSluProfile, 6, 4700000, kMergeCorrupted},
      {"another radio band", profile, nullptr, nullptr, MergeSluProfile, 6, 4700125, kMergeSluBand},
      {"hub of another band", hubProfile, [](auto& l) { l[3] = "4550001"; }, nullptr,
       MergeHcuProfile, 6, 4700000, kMergeHcuBand},
      {"hub profile one line short", hubProfile, dropLast, nullptr, MergeHcuProfile, 6, 4700000,
       kMergeWrongSize},
      {"hub profile changed", hubProfile, nullptr, [](std::string& t) { t[0] = 'X'; },
       MergeHcuProfile, 6, 4700000, kMergeCorrupted},
      {"program file one line short", programs, dropLast, nullptr, LoadSluPrograms, 6, 4700000,
       kLoadWrongSize},
      {"program file changed", programs, nullptr,
       [](std::string& t) { t[1] = t[1] == '0' ? '1' : '0'; }, LoadSluPrograms, 6, 4700000,
       kLoadCorrupted},
      {"hub program file one line short", hubPrograms, dropLast, nullptr, LoadHcuPrograms, 6,
       4700000, kLoadWrongSize},
      {"profile byte line not hexadecimal", profile, [](auto& l) { l[300] = "G1"; }, nullptr,
       MergeSluProfile, 6, 4700000, ""},
      {"profile byte line above 255", profile, [](auto& l) { l[340] = "1FF"; }, nullptr,
       MergeSluProfile, 6, 4700000, ""},
      {"program byte line not hexadecimal", programs, [](auto& l) { l[263] = "zz"; }, nullptr,
       LoadSluPrograms, 6, 4700000, ""},
      {"hub byte line empty", hubPrograms, [](auto& l) { l[511] = ""; }, nullptr, LoadHcuPrograms,
       6, 4700000, ""},
      {"resource count not a number", profile, [](auto& l) { l[4] = "eight"; }, nullptr,
       MergeSluProfile, 6, 4700000, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir / "edited";
    // Each case starts from a fresh copy of the saved file, so one case's edits never reach the
    // next.
    TempDir::Write(path, TempDir::Read(c.file));
    if (c.rewrite) Rewrite(path, c.rewrite);
    if (c.rawEdit) {
      std::string text = TempDir::Read(path);
      c.rawEdit(text);
      TempDir::Write(path, text);
    }
    // The unit is built with the case's model and band, so a matching file passes every check but
    // the one the case breaks.
    TSession unit = Blank(MakeSession(c.unitModel, 8, c.unitTxHigh));
    const std::vector<int> before = Snapshot(unit);
    FileResult r = c.op(path, unit);
    EXPECT_FALSE(r.ok);
    // An empty expected message means only the refusal, a non-empty message and the unchanged
    // image are checked.
    if (!c.message.empty()) {
      EXPECT_EQ(r.message, c.message);
    }
    EXPECT_FALSE(r.message.empty());
    EXPECT_EQ(Snapshot(unit), before);
  }
}

// The refusal message names the missing file, and the session is not touched.
TEST(ProfileFiles, MissingFileIsReported) {
  TempDir dir;
  TSession s = MakeSession(6);
  const std::vector<int> before = Snapshot(s);
  FileResult r = MergeSluProfile(dir / "none.pfl", s);
  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message.find("none.pfl"), std::string::npos);
  EXPECT_EQ(Snapshot(s), before);
}

TEST(ProfileFiles, FailedWriteLeavesTheEarlierFileIntact) {
  TempDir dir;
  const TSession s = MakeSession(6);
  const std::string path = dir / "farm1_SLU.pfl";
  TempDir::Write(path, "an earlier profile\r\n");

  FileResult r;
  // 512 bytes is far below the 357-line profile, so the save fails part-way; the earlier file is
  // the one whose name the save derives from farm1.pfl.
  ASSERT_TRUE(WithFileSizeLimit(512, [&] { r = SaveSluProfile(dir / "farm1.pfl", s); }));

  EXPECT_FALSE(r.ok);
  EXPECT_NE(r.message, kSaveCompleted);
  EXPECT_FALSE(r.message.empty());
  EXPECT_EQ(TempDir::Read(path), "an earlier profile\r\n");
  // Only the earlier file is left: the failed save leaves no temporary file in the folder.
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"farm1_SLU.pfl"});

  // A folder that cannot exist is an error too, not a silent success.
  TempDir::Write(dir / "plain", "x");
  // "plain" is a regular file, so a folder of that name cannot exist and the save must fail.
  EXPECT_FALSE(SaveHcuPrograms(dir / "plain/hub.pgm", s).ok);
}

}  // namespace
}  // namespace verdalo
