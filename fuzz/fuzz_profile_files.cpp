// Profile and program files of arbitrary contents merged or loaded into a
// session that holds a unit.
//
// Input: one control byte, then the file.
//   bits 0-1  0 merge field-unit profile, 1 merge hub profile,
//             2 load field-unit programs, 3 load hub programs
//   bit 2     replace the last line by the right checksum line, so that the
//             checks after the checksum get exercised too
//   bits 3-7  which model the session holds
//
// Besides the sanitizers, it checks that a refused file leaves the image as
// it was.
#include <fcntl.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "FuzzInput.h"
#include "formats/AtomicFile.h"
#include "formats/ProfileFiles.h"
#include "model/Descriptors.h"

using namespace verdalo;

namespace {

constexpr int kModels[] = {6, 20, 26, 27, 29, 33, 34, 48, 52, 53, 58, 63, 69, 70, 71, 72};
constexpr int kHubModels[] = {10, 44, 73};

const std::string& TempPath() {
  // Left to the system at exit: the file must outlive every static.
  static const std::string* path = [] {
    const char* dir = std::getenv("TMPDIR");
    auto* p =
        new std::string(std::string(dir && dir[0] == '/' ? dir : "/tmp") + "/verdalo-fuzz-XXXXXX");
    const int fd = ::mkstemp(p->data());
    if (fd < 0) std::abort();
    ::close(fd);
    std::atexit([] { ::unlink(TempPath().c_str()); });
    return p;
  }();
  return *path;
}

// A plain write: the suite's own writer syncs to disk, far too slow here.
void WriteAll(const std::string& path, const std::string& text) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
  if (fd < 0 || ::write(fd, text.data(), text.size()) != static_cast<ssize_t>(text.size()))
    std::abort();
  ::close(fd);
}

// A unit as the connection lists leave it: image read, descriptors built.
TSession MakeSession(int pick) {
  TSession s;
  const int model = kModels[pick % std::size(kModels)];
  const int hub = kHubModels[pick % std::size(kHubModels)];
  for (int a = UnitImage::kConfigFirst; a <= UnitImage::kConfigLast; ++a) s.Image.Set(a, a & 0xFF);
  for (int a = UnitImage::kProgramFirst; a <= UnitImage::kProgramLast; ++a) s.Image.Set(a, 0x11);
  s.Image.Set(522, model);
  s.Image.Set(524, 0x66);
  s.Image.Set(525, 0x08);
  s.Image.Set(523, 0xC4);
  BuildSlu(PathAfterStatus(model), s.Image, s.Slu);
  for (int a = 0; a <= UnitImage::kHubConfigLast; ++a) s.Image.SetHub(a, (a * 7) & 0xFF);
  s.Image.SetHub(10, hub);
  BuildHcu(s.Image, s.Hcu);
  s.StationAddress = 0x0501;
  return s;
}

// Every image line the four formats write.
std::vector<std::string> ImageLines(const TSession& s) {
  std::vector<std::string> all;
  for (SluLayout layout : {SluLayout::Classic, SluLayout::Extended}) {
    for (auto& l : SluProfileLines(s, layout)) all.push_back(l);
  }
  for (auto& l : HcuProfileLines(s)) all.push_back(l);
  return all;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Input in(data, size);
  const std::uint8_t control = in.Byte();
  std::string text = in.RestText();
  if (control & 4) {
    std::vector<std::string> lines = SplitLines(text);
    if (!lines.empty()) {
      lines.pop_back();
      lines.push_back(ChecksumLine(lines));
      text.clear();
      for (const std::string& l : lines) text += l + "\r\n";
    }
  }
  const std::string path = TempPath();
  WriteAll(path, text);

  // Sessions and their image lines are made once per model.
  struct Start {
    TSession session;
    std::vector<std::string> lines;
  };
  static std::vector<Start> starts;
  if (starts.empty()) {
    for (int pick = 0; pick < 32; ++pick) {
      TSession s = MakeSession(pick);
      starts.push_back({s, ImageLines(s)});
    }
  }
  const Start& start = starts[control >> 3];
  TSession session = start.session;
  const std::vector<std::string>& before = start.lines;
  FileResult r;
  switch (control & 3) {
    case 0:
      r = MergeSluProfile(path, session);
      break;
    case 1:
      r = MergeHcuProfile(path, session);
      break;
    case 2:
      r = LoadSluPrograms(path, session);
      break;
    default:
      r = LoadHcuPrograms(path, session);
      break;
  }
  if (r.message.empty()) std::abort();                       // every outcome has its text
  if (!r.ok && ImageLines(session) != before) std::abort();  // a refusal changed the image
  return 0;
}
