/*
 * Tests the settings file: which line feeds each value, where parsing stops and what it keeps, the
 * optional terminal line, saving one changed line with every other byte kept, failed saves, the
 * monitor section flags, the port line check, and the choice of shipped and user data folders.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "formats/SettingsFile.h"
#include "formats/TempDir.h"

namespace verdalo {
namespace {

using testing::TempDir;

// A good file whose every read line holds a value of its own, so that a value
// taken from the wrong line shows.
std::vector<std::string> GoodLines() {
  return {"comment 0",   "3  19200 8 E 1 800",
          "comment 2",   "1A2B",
          "kept 4",      "  kept 5  ",
          "x",           "107",
          "x",           "109",
          "x",           "111",
          "x",           "113",
          "x",           "115",
          "x",           "117",
          "x",           "119",
          "x",           "121",
          "x",           "600",
          "x",           "N",
          "x",           "127",
          "x",           "129",
          "x",           "6",
          "x",           " Y ",
          "x",           " 10100000 ",
          "terminal is", " S "};
}

// Every line, the last included, ends with eol, so a saved file can be compared byte for byte.
std::string Join(const std::vector<std::string>& lines, const char* eol = "\n") {
  std::string text;
  for (const auto& l : lines) text += l + eol;
  return text;
}

TEST(SettingsFile, GoodFileGivesEveryValueFromItsLine) {
  TempDir dir;
  TempDir::Write(dir / "Config.ini", Join(GoodLines()));
  SettingsFile file;
  SettingsLoadResult r = LoadSettings(dir / "Config.ini", file);
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.failedLine, -1);
  const SettingsValues& v = r.values;
  // The port line is kept as written, double space included.
  EXPECT_EQ(v.portSettings, "3  19200 8 E 1 800");
  EXPECT_EQ(v.stationAddress, 0x1A2B);
  EXPECT_EQ(v.overhead, 107);
  EXPECT_EQ(v.perUnit, 109);
  EXPECT_EQ(v.stepDelay, 111);
  EXPECT_EQ(v.orderDelay, 113);
  EXPECT_EQ(v.modbusOverhead, 115);
  EXPECT_EQ(v.modbusPerUnit, 117);
  EXPECT_EQ(v.modbusStepDelay, 119);
  EXPECT_EQ(v.modbusSpare, 121);
  EXPECT_EQ(v.hubOrderDelay, 127);
  EXPECT_EQ(v.historyFrameSize, 129);
  EXPECT_EQ(v.historyLogSize, 6);
  // Surrounding spaces are trimmed: " Y " reads as true and " 10100000 " as "10100000".
  EXPECT_EQ(v.confirmations, true);
  EXPECT_EQ(v.monitorSections, "10100000");
  EXPECT_TRUE(v.terminalEnabled);
  EXPECT_EQ(file.IntLine(settings_line::kMonitorHeight), 600);
  EXPECT_EQ(file.Line(settings_line::kFrequencyCheck), "N");
}

TEST(SettingsFile, ShippedFileLoadsCleanly) {
  SettingsFile file;
  SettingsLoadResult r = LoadSettings(std::string(VERDALO_SOURCE_DIR) + "/Data/Config.ini", file);
  EXPECT_EQ(r.error, "");
  EXPECT_TRUE(r.values.historyFrameSize.has_value());
  EXPECT_EQ(r.values.monitorSections, "11111111");
  EXPECT_TRUE(r.values.terminalEnabled);  // a new user can open the terminal
  EXPECT_TRUE(PortSettingsLineValid(*r.values.portSettings));
}

TEST(SettingsFile, FirstFailureStopsAndKeepsWhatWasReadBefore) {
  TempDir dir;
  std::vector<std::string> lines = GoodLines();
  lines[11] = "fifty";
  TempDir::Write(dir / "Config.ini", Join(lines));
  SettingsFile file;
  SettingsLoadResult r = LoadSettings(dir / "Config.ini", file);
  EXPECT_EQ(r.error, "Error : Unable to process initialization file !!!");
  EXPECT_EQ(r.failedLine, 11);
  EXPECT_EQ(r.values.portSettings, "3  19200 8 E 1 800");
  EXPECT_EQ(r.values.stationAddress, 0x1A2B);
  EXPECT_EQ(r.values.perUnit, 109);
  EXPECT_FALSE(r.values.stepDelay.has_value());
  EXPECT_FALSE(r.values.orderDelay.has_value());
  EXPECT_FALSE(r.values.monitorSections.has_value());
  EXPECT_FALSE(r.values.terminalEnabled);
  // The list still holds the whole file, so saving it loses nothing.
  EXPECT_EQ(file.Count(), static_cast<int>(lines.size()));
}

TEST(SettingsFile, BadOrMissingLinesStopWhereTheyAre) {
  struct Case {
    const char* what;
    int line;
    const char* text;  // nullptr: cut the file before this line
    int failedLine;
  };
  const Case cases[] = {
      {"baud not a number", 1, "3 fast 8 N 1 800", 1},
      {"timeout missing", 1, "3 19200 8 E 1", 1},
      {"station not hex", 3, "12G", 3},
      {"station empty", 3, "", 3},
      {"negative delay is a number", 13, "-5", -1},
      {"file ends after line 20", 21, nullptr, 21},
      {"file ends after line 34", 35, nullptr, 35},
      {"history frame size blank", 29, "   ", 29},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> lines = GoodLines();
    if (c.text == nullptr) {
      lines.resize(static_cast<std::size_t>(c.line));
    } else {
      lines[static_cast<std::size_t>(c.line)] = c.text;
    }
    SettingsFile file;
    file.SetLines(lines);
    SettingsLoadResult r = ParseSettings(file);
    EXPECT_EQ(r.failedLine, c.failedLine);
    // The error is empty exactly when no line failed.
    EXPECT_EQ(r.error.empty(), c.failedLine == -1);
  }
}

TEST(SettingsFile, MissingFileSetsNothing) {
  TempDir dir;
  SettingsFile file;
  SettingsLoadResult r = LoadSettings(dir / "nothing.ini", file);
  EXPECT_EQ(r.error, kSettingsError);
  EXPECT_FALSE(r.values.portSettings.has_value());
  EXPECT_FALSE(r.values.stationAddress.has_value());
  EXPECT_EQ(file.Count(), 0);
}

TEST(SettingsFile, TerminalNeedsLine37HoldingS) {
  struct Case {
    std::size_t count;
    const char* line37;
    bool enabled;
  };
  const Case cases[] = {{36, "", false},     {37, "", false},  {38, "S", true},
                        {38, "  S\t", true}, {38, "s", false}, {38, "SS", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    std::vector<std::string> lines = GoodLines();
    lines.resize(c.count);
    if (c.count > 37) lines[37] = c.line37;
    SettingsFile file;
    file.SetLines(lines);
    SettingsLoadResult r = ParseSettings(file);
    EXPECT_EQ(r.error, "");
    EXPECT_EQ(r.values.terminalEnabled, c.enabled);
  }
}

TEST(SettingsFile, SaveRewritesLine35AndKeepsEverythingElse) {
  TempDir dir;
  std::vector<std::string> lines = GoodLines();
  lines.push_back("a line after 37 that only a newer suite reads");
  for (const char* eol : {"\n", "\r\n"}) {
    SCOPED_TRACE(eol[0] == '\r' ? "CR LF" : "LF");
    TempDir::Write(dir / "Config.ini", Join(lines, eol));
    SettingsFile file;
    ASSERT_EQ(LoadSettings(dir / "Config.ini", file).error, "");
    MonitorSectionFlags flags = MonitorSectionsFromText("10100000");
    // Setting section 7 turns "10100000" into "10100001", the only change expected in the saved
    // text.
    flags[7] = true;
    file.SetLine(settings_line::kMonitorSections, MonitorSectionsText(flags));
    ASSERT_EQ(file.Save(dir / "Config.ini"), "");

    std::vector<std::string> expected = lines;
    expected[35] = "10100001";
    EXPECT_EQ(TempDir::Read(dir / "Config.ini"), Join(expected, eol));
    // The file is replaced in place, with no temporary file left behind.
    EXPECT_EQ(dir.Names(), std::vector<std::string>{"Config.ini"});
  }
}

TEST(SettingsFile, SaveIntoAFolderThatCannotExistReportsIt) {
  TempDir dir;
  // A regular file where a folder is needed, so the path under it cannot be created.
  TempDir::Write(dir / "plainfile", "x");
  SettingsFile file;
  file.SetLines(GoodLines());
  EXPECT_NE(file.Save(dir / "plainfile/Data/Config.ini"), "");
}

// A write that fails half-way (here: the file size limit, which holds for
// root too) must leave the earlier file whole and no temporary file behind.
TEST(SettingsFile, FailedWriteLeavesTheOldFileIntact) {
  TempDir dir;
  const std::string old = Join(GoodLines());
  TempDir::Write(dir / "Config.ini", old);

  SettingsFile file;
  std::vector<std::string> big = GoodLines();
  // A 64 KiB line against a 4096-byte limit makes the save fail part-way.
  big.push_back(std::string(64 * 1024, 'x'));
  file.SetLines(big);

  std::string err;
  ASSERT_TRUE(testing::WithFileSizeLimit(4096, [&] { err = file.Save(dir / "Config.ini"); }));

  EXPECT_NE(err, "");
  EXPECT_EQ(TempDir::Read(dir / "Config.ini"), old);
  EXPECT_EQ(dir.Names(), std::vector<std::string>{"Config.ini"});
}

TEST(SettingsFile, MonitorSectionFlags) {
  EXPECT_EQ(MonitorSectionsFromText("10100000"),
            (MonitorSectionFlags{true, false, true, false, false, false, false, false}));
  // Only "0" hides; a short text leaves the missing sections shown.
  EXPECT_EQ(MonitorSectionsFromText("0x"),
            (MonitorSectionFlags{false, true, true, true, true, true, true, true}));
  // Text to flags and back gives the same eight characters.
  EXPECT_EQ(MonitorSectionsText(MonitorSectionsFromText("01011010")), "01011010");
}

TEST(PortSettingsLine, Validity) {
  struct Case {
    const char* line;
    bool valid;
  };
  // The port may be a number or a device path; a name like "COM3", a non-numeric field, a missing
  // timeout or an empty line is refused.
  const Case cases[] = {{"3  9600 8 N 1 500", true},    {"/dev/ttyUSB0 115200 8 E 1 800", true},
                        {"COM3 9600 8 N 1 500", false}, {"3 9600 8 N one 500", false},
                        {"3 9600 8 N 1", false},        {"", false}};
  for (const Case& c : cases) EXPECT_EQ(PortSettingsLineValid(c.line), c.valid) << c.line;
}

TEST(SuiteFolders, ExeDirAndUserDataDir) {
  // DirOfPath keeps the trailing slash, and the process's own folder ends with one too.
  EXPECT_EQ(DirOfPath("/opt/verdalo/bin/Verdalo_Suite"), "/opt/verdalo/bin/");
  EXPECT_EQ(ExeDirOfProcess().back(), '/');
  EXPECT_EQ(UserDataDir("/xdg", "/home/ana"), "/xdg/verdalo/");
  // A relative first argument is ignored in favour of the home folder, and a trailing slash on the
  // home path is not doubled.
  EXPECT_EQ(UserDataDir("relative", "/home/ana/"), "/home/ana/.local/share/verdalo/");
  EXPECT_EQ(UserDataDir(nullptr, "/home/ana"), "/home/ana/.local/share/verdalo/");
  EXPECT_EQ(UserDataDir(nullptr, nullptr), "");
}

TEST(SuiteFolders, WritableExeDirIsUsedAsItIs) {
  TempDir exe;
  ::mkdir((exe / "Data").c_str(), 0755);
  TempDir::Write(exe / "Data/Config.ini", "shipped\n");
  TempDir user;
  // With Data present under the program's folder and writable, that folder is the base and nothing
  // is copied to the user folder.
  EXPECT_EQ(WritableBaseDir(exe.path(), user / "verdalo/"), exe.path());
  EXPECT_TRUE(user.Names().empty());
}

TEST(SuiteFolders, ReadOnlyExeDirMovesToTheUserFolderAndCopiesOnce) {
  TempDir exe;
  ::mkdir((exe / "Data").c_str(), 0755);
  TempDir::Write(exe / "Data/Config.ini", "shipped\n");
  ::chmod((exe / "Data").c_str(), 0555);
  // Root can write a 0555 folder, which would defeat the test, so it is skipped.
  if (::access((exe / "Data").c_str(), W_OK) == 0) {
    GTEST_SKIP() << "this user can write a read-only folder";
  }
  TempDir user;
  const std::string base = user / "verdalo/";
  std::string note;
  // The user base is used, note stays empty, and the shipped file is copied there.
  EXPECT_EQ(WritableBaseDir(exe.path(), base, &note), base);
  EXPECT_EQ(note, "");
  EXPECT_EQ(TempDir::Read(base + "Data/Config.ini"), "shipped\n");
  // The user's copy, once changed, is never replaced by the shipped one.
  TempDir::Write(base + "Data/Config.ini", "mine\n");
  EXPECT_EQ(WritableBaseDir(exe.path(), base), base);
  EXPECT_EQ(TempDir::Read(base + "Data/Config.ini"), "mine\n");
}

// An installed suite: the programs in <prefix>/bin, the shipped files in
// <prefix>/share/verdalo. It finds the shipped settings there and keeps the
// user's copy in the user's folder.
TEST(SuiteFolders, InstalledSuiteFindsItsSharedFilesAndCopiesThemForTheUser) {
  TempDir prefix;
  ::mkdir((prefix / "bin").c_str(), 0755);
  ::mkdir((prefix / "share").c_str(), 0755);
  ::mkdir((prefix / "share/verdalo").c_str(), 0755);
  ::mkdir((prefix / "share/verdalo/Data").c_str(), 0755);
  TempDir::Write(prefix / "share/verdalo/Data/Config.ini", "shipped\n");
  const std::string bin = prefix / "bin/";
  const std::string share = prefix / "share/verdalo/";
  // From <prefix>/bin/ the shared folder is found at <prefix>/share/verdalo/.
  EXPECT_EQ(SharedDataDir(bin), share);

  TempDir user;
  const std::string base = user / "verdalo/";
  // bin has no Data of its own yet, so the settings are copied from the shared folder into the
  // user base.
  EXPECT_EQ(WritableBaseDir(bin, base), base);
  EXPECT_EQ(TempDir::Read(base + "Data/Config.ini"), "shipped\n");

  // Beside the program (a build tree), the program's own folder wins.
  ::mkdir((prefix / "bin/Data").c_str(), 0755);
  TempDir::Write(prefix / "bin/Data/Config.ini", "beside\n");
  // Once Data exists beside the program, that folder is chosen over the shared one.
  EXPECT_EQ(SharedDataDir(bin), bin);
  // Neither: the program's folder, where the suite then reports the missing file.
  TempDir bare;
  EXPECT_EQ(SharedDataDir(bare.path()), bare.path());
}

}  // namespace
}  // namespace verdalo
