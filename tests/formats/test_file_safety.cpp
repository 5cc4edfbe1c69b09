// Files the user points the suite at, whatever they are: a huge file, an
// endless device, a FIFO with no writer or a binary file is refused at once
// with a short message; a bad line is quoted short and escaped; a save never
// replaces anything but a regular file, and a save through a symbolic link
// replaces the link's target.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "formats/AtomicFile.h"
#include "formats/ProfileFiles.h"
#include "formats/SettingsFile.h"
#include "formats/TempDir.h"
#include "workflows/SendCore.h"

namespace verdalo {
namespace {

using testing::TempDir;

TSession ClassicUnit() {
  TSession s;
  for (int a = UnitImage::kConfigFirst; a <= UnitImage::kConfigLast; ++a) s.Image.Set(a, a & 0xFF);
  for (int a = 34464; a <= 34784; ++a) s.Image.Set(a, 1);
  for (int a = UnitImage::kOverflowFirst; a <= UnitImage::kOverflowLast; ++a)
    s.Image.SetOverflow(a, 2);
  s.Image.Set(522, 20);
  s.Slu.ProductName = "812";
  s.Slu.DigitalInputs = s.Slu.Totalizers = s.Slu.FlowMeters = 4;
  s.Slu.Outputs = 8;
  s.Slu.AnalogInputs = 2;
  s.Slu.AnalogResolution = 10;
  s.Slu.TxHigh = s.Slu.RxHigh = 4700000;
  s.Slu.TxLow = s.Slu.RxLow = 4500000;
  return s;
}

TEST(FileSafety, FilesThatAreNoProfileAreRefusedAtOnceWithAShortMessage) {
  TempDir dir;
  // 100 MB without taking the disk space.
  const std::string huge = dir / "huge.pfl";
  const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0644);
  ASSERT_GE(fd, 0);
  ASSERT_EQ(::ftruncate(fd, 100L * 1024 * 1024), 0);
  ::close(fd);
  const std::string fifo = dir / "fifo.pfl";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  const std::string binary = dir / "binary.pfl";
  TempDir::Write(binary, std::string("\x7f"
                                     "ELF\x02\x01\x01\x00\x00\x00",
                                     10) +
                             "rest");

  struct Case {
    std::string path;
    const char* why;
  };
  for (const Case& c : {Case{huge, "larger than"}, Case{"/dev/zero", "not a regular file"},
                        Case{fifo, "not a regular file"}, Case{binary, "binary data"}}) {
    SCOPED_TRACE(c.path);
    TSession s = ClassicUnit();
    const FileResult merged = MergeSluProfile(c.path, s);
    EXPECT_FALSE(merged.ok);
    EXPECT_NE(merged.message.find(c.why), std::string::npos) << merged.message;
    EXPECT_LT(merged.message.size(), 300u);
    EXPECT_FALSE(LoadSluPrograms(c.path, s).ok);
    EXPECT_EQ(s.Image.At(600), 600 & 0xFF);  // nothing merged
    SettingsFile settings;
    EXPECT_FALSE(settings.Load(c.path).empty());
  }
}

TEST(FileSafety, ABadLineIsQuotedShortAndEscaped) {
  TempDir dir;
  TSession s = ClassicUnit();
  std::vector<std::string> lines = SluProfileLines(s, SluLayout::Classic);
  lines[12] = "\x1b]0;owned\x07" + std::string(100000, 'A');
  lines.push_back(ChecksumLine(lines));
  std::string text;
  for (const auto& l : lines) text += l + "\r\n";
  TempDir::Write(dir / "bad.pfl", text);

  const FileResult merged = MergeSluProfile(dir / "bad.pfl", s);
  EXPECT_FALSE(merged.ok);
  EXPECT_LT(merged.message.size(), 200u) << merged.message.size();
  EXPECT_EQ(merged.message.find('\x1b'), std::string::npos);
  EXPECT_NE(merged.message.find("\\x1B]0;owned\\x07AAA"), std::string::npos) << merged.message;
  EXPECT_NE(merged.message.find("Line 13"), std::string::npos);
}

TEST(FileSafety, SavingReplacesOnlyRegularFilesAndFollowsLinks) {
  TempDir dir;
  const TSession s = ClassicUnit();

  // Not regular files: a FIFO, a folder, and a link to a FIFO. Each is left
  // as it was, and no temporary file stays behind.
  const std::string fifo = dir / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  ::mkdir((dir / "folder").c_str(), 0755);
  ASSERT_EQ(::symlink("fifo", (dir / "to-fifo").c_str()), 0);
  // A device node of its own (the null device), where the system allows
  // making one; it is left as it was.
  std::vector<std::string> names = {"fifo", "folder", "to-fifo"};
  if (::mknod((dir / "null").c_str(), S_IFCHR | 0600, ::makedev(1, 3)) == 0)
    names.push_back("null");
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    const std::string error = WriteFileReplacing(dir / name, "text\r\n");
    EXPECT_NE(error.find("not a regular file"), std::string::npos) << error;
  }
  struct stat st {};
  ASSERT_EQ(::lstat(fifo.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  ASSERT_EQ(::lstat((dir / "to-fifo").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  if (names.size() == 4) {
    ASSERT_EQ(::lstat((dir / "null").c_str(), &st), 0);
    EXPECT_TRUE(S_ISCHR(st.st_mode));
  }
  EXPECT_EQ(dir.Names().size(), names.size());

  // A link (through a relative link to a link) is followed: the target gets
  // the new profile, the links stay links.
  ::mkdir((dir / "real").c_str(), 0755);
  TempDir::Write(dir / "real/site.pfl", "old\r\n");
  ASSERT_EQ(::symlink("real/site.pfl", (dir / "hop.pfl").c_str()), 0);
  ASSERT_EQ(::symlink((dir / "hop.pfl").c_str(), (dir / "link.pfl").c_str()), 0);
  ASSERT_EQ(WriteProfileTo(dir / "link.pfl", s, false), "");
  for (const char* link : {"hop.pfl", "link.pfl"}) {
    ASSERT_EQ(::lstat((dir / link).c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode)) << link;
  }
  TSession check = ClassicUnit();
  check.Image.Set(600, 0);
  const FileResult merged = MergeSluProfile(dir / "real/site.pfl", check);
  ASSERT_TRUE(merged.ok) << merged.message;
  EXPECT_EQ(check.Image.At(600), 600 & 0xFF);
}

}  // namespace
}  // namespace verdalo
